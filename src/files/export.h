// The assembler include export: 514 lines of ".byte" data under "charset:".
#pragma once

#include <string>
#include <string_view>

#include "charset/charset.h"

// The include file's length, the same for every set: the two header lines
// (53 and 10 bytes with their CR LF), then for each of the 256 characters its
// two .byte lines (41 bytes, and 47 besides the character's number), and the
// digits of the numbers 0..255 (10 + 2 * 90 + 3 * 156 = 658).
constexpr std::size_t kIncludeFileBytes = 53 + 10 + 256 * (41 + 47) + 658;  // 23,249

// The whole include file, CR LF line ends, for `set`.
std::string FormatIncludeFile(const CharSet& set);
bool WriteIncludeFile(std::string_view name, const CharSet& set);
