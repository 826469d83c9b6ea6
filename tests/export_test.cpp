// The include file as it lands on disk: its line structure and size, the
// number formats, and the worked examples. The lines are parsed back into
// bytes rather than compared with a second formatter.
#include "files/export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_test_support.h"
#include "support/include_examples.h"

namespace {

using IncludeFile = TempDirTest;

// The lines without their CR LF; false when a line end is anything else or
// something follows the last one.
bool SplitCrLfLines(const std::string& text, std::vector<std::string>& lines) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      return false;  // an unterminated last line
    }
    lines.push_back(text.substr(at, end - at));
    if (lines.back().find_first_of("\r\n") != std::string::npos) {
      return false;
    }
    at = end + 2;
  }
  return true;
}

// "  .byte " and eight right-aligned three-column values joined by commas;
// the values, or an empty vector when the line is not of that form. `rest`
// gets what follows the eighth value.
std::vector<int> ParseByteLine(const std::string& line, std::string& rest) {
  if (line.compare(0, 8, "  .byte ") != 0 || line.size() < 8 + 8 * 4 - 1) {
    return {};
  }
  std::vector<int> values;
  for (int k = 0; k < 8; ++k) {
    const std::string field = line.substr(8 + 4 * k, 3);
    const std::size_t digits = field.find_first_not_of(' ');
    if (digits == std::string::npos ||
        field.find_first_not_of("0123456789", digits) != std::string::npos) {
      return {};
    }
    if (field[digits] == '0' && digits != 2) {
      return {};  // a leading zero
    }
    values.push_back(std::stoi(field.substr(digits)));
    if (k < 7 && line[8 + 4 * k + 3] != ',') {
      return {};
    }
  }
  rest = line.substr(8 + 8 * 4 - 1);
  return values;
}

TEST_F(IncludeFile, HoldsEveryByteOfTheSetInItsLines) {
  const CharSet set = RandomSet(11);
  ASSERT_TRUE(WriteIncludeFile("FONT.INC", set));
  const std::string text = FileBytes("FONT.INC");
  EXPECT_EQ(text.size(), 23249u);
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLfLines(text, lines)) << "every line, the last too, ends in CR LF";
  ASSERT_EQ(lines.size(), 514u);
  EXPECT_EQ(lines[0], "; Game Boy Character Set Made With Quarnel by Morva");
  EXPECT_EQ(lines[1], "charset:");
  for (int c = 0; c < 256; ++c) {
    std::string rest;
    const std::vector<int> first = ParseByteLine(lines[2 + 2 * c], rest);
    ASSERT_EQ(first.size(), 8u) << "line " << 3 + 2 * c << ": " << lines[2 + 2 * c];
    EXPECT_EQ(rest, "") << "line " << 3 + 2 * c;
    const std::vector<int> second = ParseByteLine(lines[3 + 2 * c], rest);
    ASSERT_EQ(second.size(), 8u) << "line " << 4 + 2 * c << ": " << lines[3 + 2 * c];
    EXPECT_EQ(rest, "   ; #" + std::to_string(c)) << "line " << 4 + 2 * c;
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(first[k], set.bytes[16 * c + k]) << "char " << c << " byte " << k;
      EXPECT_EQ(second[k], set.bytes[16 * c + 8 + k]) << "char " << c << " byte " << 8 + k;
    }
  }
  EXPECT_EQ(text.substr(text.size() - 11), "   ; #255\r\n");
}

// Among random neighbours, so that a line taken from the wrong character
// shows.
TEST_F(IncludeFile, WorkedExamples) {
  ASSERT_TRUE(WriteIncludeFile("FONT.INC", WithIncludeExamples(RandomSet(12))));
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLfLines(FileBytes("FONT.INC"), lines));
  ASSERT_EQ(lines.size(), 514u);
  for (const IncludeExample& example : kIncludeExamples) {
    EXPECT_EQ(lines[2 + 2 * example.tile], example.firstLine) << "char " << example.tile;
    EXPECT_EQ(lines[3 + 2 * example.tile], example.secondLine) << "char " << example.tile;
  }
}

TEST_F(IncludeFile, ValuesAreRightAlignedInThreeColumns) {
  CharSet set;
  const uint8_t values[8] = {0, 9, 10, 99, 100, 255, 1, 200};
  for (int k = 0; k < 8; ++k) {
    set.bytes[16 * 99 + k] = values[k];
    set.bytes[16 * 99 + 8 + k] = values[7 - k];
  }
  const std::string text = FormatIncludeFile(set);
  EXPECT_NE(text.find("\r\n  .byte   0,  9, 10, 99,100,255,  1,200\r\n"
                      "  .byte 200,  1,255,100, 99, 10,  9,  0   ; #99\r\n"),
            std::string::npos);
}

}  // namespace
