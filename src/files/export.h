// The assembler include export: 514 lines of ".byte" data under "charset:".
#pragma once

#include <string>
#include <string_view>

#include "charset/charset.h"

constexpr std::size_t kIncludeFileBytes = 23249;

// The whole include file, CR LF line ends, for `set`.
std::string FormatIncludeFile(const CharSet& set);
bool WriteIncludeFile(std::string_view name, const CharSet& set);
