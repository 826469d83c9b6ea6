// The one escaping of outside text for messages: stderr lines of both
// programs and the editor's window title.
#include "base/message_text.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr char32_t kNoCharacter = 0xFFFFFFFF;

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The character of the well-formed UTF-8 sequence at `at`, and its length in
// `length`; kNoCharacter when the bytes there are not one. The ranges of the
// second byte are those of the Unicode standard's table of well-formed
// sequences, which leave out overlong forms, surrogates and code points past
// U+10FFFF.
char32_t DecodeAt(std::string_view bytes, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<uint8_t>(bytes[at]);
  uint8_t secondLow = 0x80;
  uint8_t secondHigh = 0xBF;
  char32_t character = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0F;
    if (lead == 0xE0) secondLow = 0xA0;   // below: overlong
    if (lead == 0xED) secondHigh = 0x9F;  // above: surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07;
    if (lead == 0xF0) secondLow = 0x90;   // below: overlong
    if (lead == 0xF4) secondHigh = 0x8F;  // above: past U+10FFFF
  } else {
    return kNoCharacter;
  }
  if (bytes.size() - at < length) {
    return kNoCharacter;
  }
  const auto second = static_cast<uint8_t>(bytes[at + 1]);
  if (second < secondLow || second > secondHigh) {
    return kNoCharacter;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(bytes[at + i]);
    if (!IsContinuation(next)) {
      return kNoCharacter;
    }
    character = (character << 6) | (next & 0x3F);
  }
  return character;
}

// Characters a terminal may act on, or that end a line, though well-formed.
bool IsHiddenControl(char32_t character) {
  return (character >= 0x80 && character <= 0x9F) || character == 0x2028 || character == 0x2029;
}

// `prefix` and then `value` in `digits` lower-case hex digits.
void AppendEscape(std::string& shown, const char* prefix, uint32_t value, int digits) {
  constexpr const char* kHexDigits = "0123456789abcdef";
  shown += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    shown += kHexDigits[(value >> shift) & 0xF];
  }
}

}  // namespace

std::string PrintableText(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const char ch = bytes[at];
    const auto byte = static_cast<uint8_t>(ch);
    if (byte < 0x80) {
      if (ch == '\\') {
        shown += "\\\\";
      } else if (ch == '\n') {
        shown += "\\n";
      } else if (ch == '\t') {
        shown += "\\t";
      } else if (byte < 0x20 || byte == 0x7F) {
        AppendEscape(shown, "\\x", byte, 2);
      } else {
        shown += ch;
      }
      ++at;
      continue;
    }
    std::size_t length = 0;
    const char32_t character = DecodeAt(bytes, at, length);
    if (character == kNoCharacter) {
      // Only this byte: what follows it is looked at afresh, so a broken
      // sequence never swallows the good text after it.
      AppendEscape(shown, "\\x", byte, 2);
      ++at;
    } else if (IsHiddenControl(character)) {
      AppendEscape(shown, "\\u", static_cast<uint32_t>(character), 4);
      at += length;
    } else {
      shown.append(bytes.substr(at, length));
      at += length;
    }
  }
  return shown;
}
