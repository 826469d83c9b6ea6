// The escaping of outside text for messages, byte by byte: what stays, what
// is escaped and how, with every expected line written out.
#include "base/message_text.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Case {
  const char* what;
  std::string bytes;
  const char* shown;
};

TEST(MessageText, EscapesWhatATerminalWouldActOnAndKeepsText) {
  const Case cases[] = {
      {"empty", "", ""},
      {"plain ASCII", "FONT.QNL", "FONT.QNL"},
      {"every printable ASCII byte but the backslash", " !~09AZaz_-.'\"[]{}/",
       " !~09AZaz_-.'\"[]{}/"},
      // The C0 escapes, unchanged.
      {"backslash", "a\\b", "a\\\\b"},
      {"newline", "two\nlines", "two\\nlines"},
      {"tab", "a\tb", "a\\tb"},
      {"carriage return", "a\rb", "a\\x0db"},
      {"NUL", std::string("a\0b", 3), "a\\x00b"},
      {"escape sequence", "\x1b[2J", "\\x1b[2J"},
      {"last C0 byte", "\x1f", "\\x1f"},
      {"DEL", "\x7f", "\\x7f"},
      {"names of both", "bad\nname\x1b[31m\\.qnl", "bad\\nname\\x1b[31m\\\\.qnl"},
      // Raw C1 bytes, which an 8-bit terminal takes as controls.
      {"raw 0x80", "\x80", "\\x80"},
      {"raw NEL 0x85",
       "a\x85"
       "b",
       "a\\x85b"},
      {"raw CSI 0x9b",
       "\x9b"
       "2J",
       "\\x9b2J"},
      {"raw 0x9f", "\x9f", "\\x9f"},
      {"raw bytes 0x80 to 0x9f in a row", "\x80\x8a\x90\x9f", "\\x80\\x8a\\x90\\x9f"},
      // Other bytes that cannot begin a character.
      {"Latin-1 e acute on its own", "caf\xe9", "caf\\xe9"},
      {"0xfe and 0xff", "\xfe\xff", "\\xfe\\xff"},
      {"stray continuation bytes", "\xa0\xbf", "\\xa0\\xbf"},
      // C1 controls as UTF-8, and the two separators.
      {"U+0080", "\xc2\x80", "\\u0080"},
      {"U+0085 NEL", "one\xc2\x85two", "one\\u0085two"},
      {"U+009B CSI",
       "\xc2\x9b"
       "2J",
       "\\u009b2J"},
      {"U+009F", "\xc2\x9f", "\\u009f"},
      {"U+2028 line separator",
       "a\xe2\x80\xa8"
       "b",
       "a\\u2028b"},
      {"U+2029 paragraph separator",
       "a\xe2\x80\xa9"
       "b",
       "a\\u2029b"},
      // Well-formed UTF-8 around them stays.
      {"U+00A0, just past C1", "\xc2\xa0", "\xc2\xa0"},
      {"U+00FF", "\xc3\xbf", "\xc3\xbf"},
      {"two-byte text", "caf\xc3\xa9.qnl", "caf\xc3\xa9.qnl"},
      {"three-byte text", "\xe6\x97\xa5\xe6\x9c\xac.png", "\xe6\x97\xa5\xe6\x9c\xac.png"},
      {"U+2027 and U+202A beside the separators", "\xe2\x80\xa7\xe2\x80\xaa",
       "\xe2\x80\xa7\xe2\x80\xaa"},
      {"U+0800, the first three-byte character", "\xe0\xa0\x80", "\xe0\xa0\x80"},
      {"U+D7FF, just below the surrogates", "\xed\x9f\xbf", "\xed\x9f\xbf"},
      {"U+E000, just above the surrogates", "\xee\x80\x80", "\xee\x80\x80"},
      {"U+FFFD", "\xef\xbf\xbd", "\xef\xbf\xbd"},
      {"U+10000, the first four-byte character", "\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},
      {"an emoji", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"U+10FFFF, the last character", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      // Overlong forms: every byte escaped.
      {"overlong slash C0 AF", "\xc0\xaf", "\\xc0\\xaf"},
      {"overlong NUL C0 80", "\xc0\x80", "\\xc0\\x80"},
      {"overlong C1 BF", "\xc1\xbf", "\\xc1\\xbf"},
      {"overlong three bytes E0 80 AF", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"overlong three bytes E0 9F BF", "\xe0\x9f\xbf", "\\xe0\\x9f\\xbf"},
      {"overlong NEL in three bytes", "\xe0\x82\x85", "\\xe0\\x82\\x85"},
      {"overlong four bytes F0 8F BF BF", "\xf0\x8f\xbf\xbf", "\\xf0\\x8f\\xbf\\xbf"},
      // Surrogates.
      {"first high surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"last low surrogate", "\xed\xbf\xbf", "\\xed\\xbf\\xbf"},
      {"a surrogate pair", "\xed\xa0\xbd\xed\xb8\x80", "\\xed\\xa0\\xbd\\xed\\xb8\\x80"},
      // Past U+10FFFF.
      {"U+110000", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"lead byte F5", "\xf5\x80\x80\x80", "\\xf5\\x80\\x80\\x80"},
      {"five-byte form", "\xf8\x88\x80\x80\x80", "\\xf8\\x88\\x80\\x80\\x80"},
      // Cut short.
      {"two-byte lead at the end", "a\xc3", "a\\xc3"},
      {"three bytes cut after two", "a\xe2\x80", "a\\xe2\\x80"},
      {"four bytes cut after three", "\xf0\x9f\x98", "\\xf0\\x9f\\x98"},
      {"cut short before ASCII, which stays", "\xe2\x80z.qnl", "\\xe2\\x80z.qnl"},
      {"cut short before a whole character, which stays", "\xe2\xc3\xa9", "\\xe2\xc3\xa9"},
      {"cut short before NEL, which is escaped as one", "\xe2\xc2\x85", "\\xe2\\u0085"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintableText(c.bytes), c.shown) << c.what;
  }
}

// A view that ends inside a character is cut short there, whatever bytes
// follow it in memory.
TEST(MessageText, AViewEndsWhereItsLengthSays) {
  const std::string whole =
      "a\xe2\x80\xa8"
      "b\xf0\x9f\x98\x80";
  EXPECT_EQ(PrintableText(std::string_view(whole).substr(0, 3)), "a\\xe2\\x80");
  EXPECT_EQ(PrintableText(std::string_view(whole).substr(1, 2)), "\\xe2\\x80");
  EXPECT_EQ(PrintableText(std::string_view(whole).substr(5, 3)), "\\xf0\\x9f\\x98");
  EXPECT_EQ(PrintableText(std::string_view(whole).substr(4)), "b\xf0\x9f\x98\x80");
}

// The C library's UTF-8 decoder, an independent reading: the characters of
// `bytes`, or false where they are not well-formed. glibc refuses overlong
// forms and surrogates but takes code points past U+10FFFF, which Unicode
// does not, so those are refused here.
bool DecodeWithTheCLibrary(const std::string& bytes, std::vector<char32_t>& characters) {
  characters.clear();
  std::mbstate_t state{};
  std::size_t at = 0;
  while (at < bytes.size()) {
    wchar_t character = 0;
    const std::size_t length =
        std::mbrtowc(&character, bytes.data() + at, bytes.size() - at, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
      return false;
    }
    if (static_cast<char32_t>(character) > 0x10FFFF) return false;
    characters.push_back(static_cast<char32_t>(character));
    at += length == 0 ? 1 : length;
  }
  return true;
}

bool IsControlOrSeparator(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character <= 0x9F) || character == 0x2028 ||
         character == 0x2029;
}

// Text with no character a message must escape.
bool IsPlainText(const std::vector<char32_t>& characters) {
  for (const char32_t character : characters) {
    if (IsControlOrSeparator(character) || character == '\\') return false;
  }
  return true;
}

// Every two bytes, every three-byte and four-byte lead with continuations,
// each with a dot after it: the result is well-formed text with no control
// character and no separator, and text that needed nothing is kept whole.
TEST(MessageText, AnyBytesGiveOneLineOfWellFormedText) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  ASSERT_NE(utf8, static_cast<locale_t>(nullptr));
  const locale_t before = uselocale(utf8);
  std::vector<std::string> inputs;
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      inputs.push_back({static_cast<char>(first), static_cast<char>(second), '.'});
    }
  }
  const int kEdges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                        0xA0, 0xA8, 0xA9, 0xBF, 0xC0, 0xFF};
  for (int lead = 0xE0; lead <= 0xF7; ++lead) {
    for (int second = 0x80; second <= 0xBF; ++second) {
      for (const int third : kEdges) {
        inputs.push_back(
            {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third), '.'});
        for (const int fourth : kEdges) {
          inputs.push_back({static_cast<char>(lead), static_cast<char>(second),
                            static_cast<char>(third), static_cast<char>(fourth), '.'});
        }
      }
    }
  }
  std::vector<char32_t> characters;
  for (const std::string& bytes : inputs) {
    const std::string shown = PrintableText(bytes);
    const auto said = [&] {
      return ::testing::PrintToString(bytes) + " shown as " + ::testing::PrintToString(shown);
    };
    ASSERT_TRUE(DecodeWithTheCLibrary(shown, characters)) << said();
    for (const char32_t character : characters) {
      ASSERT_FALSE(IsControlOrSeparator(character))
          << said() << ": U+" << std::hex << static_cast<uint32_t>(character);
    }
    if (DecodeWithTheCLibrary(bytes, characters) && IsPlainText(characters)) {
      ASSERT_EQ(shown, bytes) << said();
    } else {
      ASSERT_NE(shown, bytes) << said();
    }
  }
  uselocale(before);
  freelocale(utf8);
}

}  // namespace
