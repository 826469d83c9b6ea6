// The include file through the real Game Boy toolchain: SDCC's assembler
// (sdasgb) and linker (sdldgb) must turn it into exactly the bytes of the set,
// under the label "charset". The include file holds only the label and the
// data, so a small source file gives it an area to live in; the linker places
// that area at a fixed address and writes Intel hex, which is read back here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "files/export.h"
#include "support/editor_fixture.h"
#include "support/file_test_support.h"

namespace {

constexpr unsigned kBase = 0x4000;

const char kWrapper[] =
    "; Gives the exported set an area of its own.\n"
    "\t.area\tTILES\n"
    "\t.include\t\"charset.inc\"\n";

bool ToolFound(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command with its output into `log`; true when it exited with 0.
bool Run(const std::string& command, const std::string& log) {
  return std::system((command + " >" + log + " 2>&1 </dev/null").c_str()) == 0;
}

int Hex(const std::string& text, std::size_t at, std::size_t digits, bool& ok) {
  if (at + digits > text.size()) {
    ok = false;
    return 0;
  }
  int value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    const char ch = text[i];
    int digit = -1;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    if (digit < 0) ok = false;
    value = 16 * value + (digit < 0 ? 0 : digit);
  }
  return value;
}

// The bytes of an Intel hex file by address; an error text, or "".
std::string ReadIntelHex(const std::string& path, std::map<unsigned, uint8_t>& memory) {
  std::ifstream in(path);
  if (!in) return "cannot read " + path;
  std::string line;
  unsigned upper = 0;
  bool ended = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    bool ok = line[0] == ':';
    const int count = Hex(line, 1, 2, ok);
    const int address = Hex(line, 3, 4, ok);
    const int type = Hex(line, 7, 2, ok);
    int sum = count + (address >> 8) + (address & 0xFF) + type;
    for (int i = 0; i <= count; ++i) sum += Hex(line, 9 + 2 * i, 2, ok);
    if (!ok || line.size() != 11 + 2 * static_cast<std::size_t>(count)) {
      return "not an Intel hex record: " + line;
    }
    if ((sum & 0xFF) != 0) return "bad checksum: " + line;
    if (type == 0) {
      for (int i = 0; i < count; ++i) {
        const unsigned at = upper + static_cast<unsigned>(address + i);
        if (!memory.emplace(at, static_cast<uint8_t>(Hex(line, 9 + 2 * i, 2, ok))).second) {
          return "address written twice: " + std::to_string(at);
        }
      }
    } else if (type == 1) {
      ended = true;
    } else if (type == 4 && count == 2) {
      upper = static_cast<unsigned>(Hex(line, 9, 4, ok)) << 16;
    } else {
      return "unexpected record: " + line;
    }
  }
  return ended ? "" : "no end-of-file record";
}

// The value the map file gives the global symbol `name`, or -1.
long SymbolValue(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  std::string word;
  std::string previous;
  while (in >> word) {
    if (word == name) {
      return std::strtol(previous.c_str(), nullptr, 16);
    }
    previous = word;
  }
  return -1;
}

std::string LogText(const std::string& log) { return FileBytes(log); }

// Exports `set`, assembles and links it, and compares the linked image.
void CheckThroughToolchain(const CharSet& set, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(WriteIncludeFile("charset.inc", set));
  ASSERT_TRUE(WriteWholeFile("tiles.s", kWrapper));
  // -a makes the label global, so that the linker's map lists it.
  ASSERT_TRUE(Run("sdasgb -a -o tiles.rel tiles.s", "as.log")) << LogText("as.log");
  EXPECT_EQ(LogText("as.log"), "") << "the assembler complained";
  ASSERT_TRUE(Run("sdldgb -n -m -i -b TILES=0x4000 tiles.ihx tiles.rel", "ld.log"))
      << LogText("ld.log");

  std::map<unsigned, uint8_t> memory;
  ASSERT_EQ(ReadIntelHex("tiles.ihx", memory), "");
  ASSERT_EQ(memory.size(), kCharSetBytes) << "the image holds more or less than the set";
  for (std::size_t i = 0; i < kCharSetBytes; ++i) {
    const auto it = memory.find(kBase + static_cast<unsigned>(i));
    ASSERT_NE(it, memory.end()) << "nothing at " << kBase + i;
    ASSERT_EQ(it->second, set.bytes[i]) << "byte " << i << " (char " << i / 16 << ")";
  }
  EXPECT_EQ(SymbolValue("tiles.map", "charset"), static_cast<long>(kBase))
      << "the label is not at the start of the set";
}

class IncludeFileToolchain : public InTempDir<EditorFixture> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ToolFound("sdasgb") && ToolFound("sdldgb"))
        << "sdasgb and sdldgb (Debian package sdcc) are needed: run scripts/install-deps";
    InTempDir<EditorFixture>::SetUp();
  }
};

TEST_F(IncludeFileToolchain, TheStartUpSetLinksToItsBytes) {
  CheckThroughToolchain(*gEditor.charSet, "the start-up set");
}

TEST_F(IncludeFileToolchain, ARandomSetLinksToItsBytes) {
  CharSet set = RandomSet(41);
  for (int k = 0; k < 16; ++k) {
    set.bytes[k] = 0;
    set.bytes[16 * 255 + k] = 255;
  }
  CheckThroughToolchain(set, "a random set");
}

}  // namespace
