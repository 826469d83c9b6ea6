// Formats the include file in memory and writes it in one go, so the export
// shares the save's guarantee that a failure leaves the old file whole.
#include "files/export.h"

#include <cstdio>

#include "files/host_file.h"

namespace {

// Eight byte values, each right-aligned in three columns, joined by commas.
void AppendByteLine(std::string& out, const uint8_t* bytes) {
  char field[8];
  out += "  .byte ";
  for (int k = 0; k < 8; ++k) {
    std::snprintf(field, sizeof field, k < 7 ? "%3u," : "%3u", static_cast<unsigned>(bytes[k]));
    out += field;
  }
}

}  // namespace

std::string FormatIncludeFile(const CharSet& set) {
  std::string out;
  out.reserve(kIncludeFileBytes);
  out += "; Game Boy Character Set Made With Quarnel by Morva\r\n";
  out += "charset:\r\n";
  for (int c = 0; c < kCharCount; ++c) {
    const uint8_t* data = set.bytes + kCharBytes * c;
    AppendByteLine(out, data);
    out += "\r\n";
    AppendByteLine(out, data + 8);
    out += "   ; #" + std::to_string(c) + "\r\n";
  }
  return out;
}

bool WriteIncludeFile(std::string_view name, const CharSet& set) {
  const std::string text = FormatIncludeFile(set);
  return WriteFileAtomically(name, text.data(), text.size());
}
