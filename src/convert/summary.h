// What a set holds, as --info tells it: how many tiles are used and unique,
// with and without flips, which colours occur, and whether it fits GB
// Studio's budget for a background.
#pragma once

#include <string>

#include "charset/charset.h"

// GB Studio takes at most this many unique tiles in a background.
constexpr int kGbStudioBackgroundTiles = 192;

// Seven lines, each "what: value\n", about all 256 tiles of the set.
std::string DescribeSet(const CharSet& set);
