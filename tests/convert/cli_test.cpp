// The program as a user runs it: what it refuses, with which line on stderr
// and which exit code, and that a refusal leaves no file behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "convert_support.h"

#ifndef QUARNEL_CONVERT_BIN
#error "QUARNEL_CONVERT_BIN must name the program under test"
#endif

namespace {

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) {
    quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  }
  return quoted + "'";
}

class Cli : public ScratchDirTest {
 protected:
  void TearDown() override {
    std::remove((dir + ".out").c_str());
    std::remove((dir + ".err").c_str());
    ScratchDirTest::TearDown();
  }

  // Runs the program in the scratch directory.
  Outcome Run(const std::vector<std::string>& args) {
    std::string command = "cd " + ShellQuoted(dir) + " && " + ShellQuoted(QUARNEL_CONVERT_BIN);
    for (const std::string& arg : args) {
      command += " " + ShellQuoted(arg);
    }
    command += " >" + ShellQuoted(dir + ".out") + " 2>" + ShellQuoted(dir + ".err") + " </dev/null";
    const int status = std::system(command.c_str());
    Outcome outcome;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    ReadBytes(dir + ".out", outcome.out);
    ReadBytes(dir + ".err", outcome.err);
    return outcome;
  }

  void Put(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(WriteBytesTo(PathOf(name), bytes));
  }
};

std::string SetFile(const CharSet& set) {
  return std::string("Game Boy 8x8 character set image file.\r\n\x1a", 42) +
         std::string(reinterpret_cast<const char*>(set.bytes), 4096);
}

std::string FiveColourPng() {
  std::vector<uint8_t> rgba = FilledRgba(16, 16, {0, 0, 0});
  PutRgba(rgba, 16, 1, 0, {255, 0, 0});
  PutRgba(rgba, 16, 2, 0, {0, 255, 0});
  PutRgba(rgba, 16, 3, 0, {0, 0, 255});
  PutRgba(rgba, 16, 4, 0, {255, 255, 255});
  return MakeRgbaPng(16, 16, rgba);
}

std::string FourColoursAndTransparency() {
  std::vector<uint8_t> rgba = FilledRgba(8, 8, {0, 0, 0});
  PutRgba(rgba, 8, 1, 0, {255, 255, 255});
  PutRgba(rgba, 8, 2, 0, {170, 170, 170});
  PutRgba(rgba, 8, 3, 0, {85, 85, 85});
  PutRgba(rgba, 8, 4, 0, {0, 0, 0}, 0);
  return MakeRgbaPng(8, 8, rgba);
}

TEST_F(Cli, BadInputIsOneLineNamingTheFileAndNoOutput) {
  struct Case {
    const char* in;
    std::string bytes;
    const char* out;
    const char* fault;
  };
  const std::string badHeader = "Game Boy 8x8 character set image file!" + SetFile({}).substr(38);
  const Case cases[] = {
      {"five.png", FiveColourPng(), "out.qnl",
       "has 5 colours, not all of them grey; a tile has at most 4"},
      {"nine.png", MakeRgbaPng(9, 8, FilledRgba(9, 8, {0, 0, 0})), "out.2bpp",
       "is 9 pixels wide, which is not a multiple of 8"},
      {"tall.png", MakeRgbaPng(8, 8 * 257, FilledRgba(8, 8 * 257, {0, 0, 0})), "out.qnl",
       "holds 257 tiles (1 by 257); a set has at most 256"},
      {"odd.2bpp", std::string(17, '\x01'), "out.png",
       "holds 17 bytes, not a whole number of 16-byte tiles"},
      {"bad.qnl", badHeader, "out.c",
       "is not a set file: its first 42 bytes are not the set file header"},
      {"junk.png", "GIF89a and then some", "out.asm", "not a readable PNG image (Not a PNG file)"},
      {"sprite.png", FourColoursAndTransparency(), "out.qnl",
       "has 4 colours besides its transparent pixels; with transparency a tile has at most 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Put(c.in, c.bytes);
    const Outcome outcome = Run({c.in, c.out});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, std::string("quarnel-convert: ") + c.in + ": " + c.fault + "\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(Entries(), std::vector<std::string>{c.in}) << "something was written";
    std::remove(PathOf(c.in).c_str());
  }
}

TEST_F(Cli, UsageErrorsExitWithTwoAndTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "needs two file names, IN and OUT"},
      {{"in.qnl"}, "needs two file names, IN and OUT"},
      {{"in.qnl", "a.png", "b.png"}, "takes two file names, IN and OUT, and no more"},
      {{"in.qnl", "out.png", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"in.qnl", "out.png", "--columns"}, "--columns needs a value"},
      {{"in.qnl", "out.png", "--columns", "3"},
       "--columns: '3' is not one of 1, 2, 4, 8, 16, 32, 64, 128, 256"},
      {{"in.qnl", "out.2bpp", "--columns=8"}, "--columns is only for a PNG output"},
      {{"in.qnl", "out.png", "--label", "x"}, "--label is only for a C or assembler output"},
      {{"in.qnl", "out.c", "--label", "9lives"},
       "--label: '9lives' is not a name (letters, digits and '_', not starting with a digit)"},
      {{"in.qnl", "out.png", "--palette", "ffffff"}, "--palette is only for a PNG input"},
      {{"in.png", "out.qnl", "--palette", "ffffff,aaaaaa,FFFFFF,000000"},
       "--palette: 'ffffff,aaaaaa,FFFFFF,000000' gives the colour #FFFFFF twice, as colours 0 "
       "and 2"},
      {{"in.qnl", "out.dat"}, "cannot tell the form of 'out.dat' from its ending; give --to"},
      {{"in.qnl", "out.png", "--to", "gif"},
       "--to: 'gif' is not a form (qnl, inc, 2bpp, chr, bin, raw, png, c, asm, z80)"},
      {{"in.qnl", "out.png", "--from", "inc"},
       "'in.qnl': an include file can only be written, not read"},
      {{"in.qnl", "font.h", "--to", "c"},
       "'font.h': a C source cannot take the name of its own header"},
  };
  Put("in.qnl", SetFile(RandomSet(20)));
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += " " + arg;
    SCOPED_TRACE("arguments:" + joined);
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err,
              std::string("quarnel-convert: ") + c.message + " (see quarnel-convert --help)\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"in.qnl"});
  }
}

TEST_F(Cli, HelpAndVersionExitWithZero) {
  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: quarnel-convert IN OUT [options]\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("quarnel-convert (Quarnel) ", 0), 0u) << version.out;
  EXPECT_EQ(version.err, "");
}

TEST_F(Cli, ConvertsAndSaysHowManyTilesItRead) {
  Put("two.chr", std::string(32, '\x7e'));
  const Outcome partial = Run({"two.chr", "set.qnl"});
  EXPECT_EQ(partial.exitCode, 0) << partial.err;
  EXPECT_EQ(partial.out, "two.chr: read 2 tiles; tiles 2 to 255 are blank\n");
  EXPECT_EQ(partial.err, "");
  std::string bytes;
  ASSERT_TRUE(ReadBytes(PathOf("set.qnl"), bytes));
  EXPECT_EQ(bytes.substr(42, 33), std::string(32, '\x7e') + '\0');

  // Forms given by option where the endings say nothing.
  const Outcome byOption = Run({"set.qnl", "tiles.dat", "--to=chr"});
  EXPECT_EQ(byOption.exitCode, 0) << byOption.err;
  EXPECT_EQ(byOption.out, "");
  const Outcome back = Run({"--from", "bin", "tiles.dat", "wide.png", "--columns", "256"});
  EXPECT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(back.out, "tiles.dat: read 256 tiles\n");
  ASSERT_TRUE(ReadBytes(PathOf("wide.png"), bytes));
  EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x08\0\0\0\0\x08", 8)) << "not 2048 by 8";

  const Outcome source = Run({"set.qnl", "My Tiles.c"});
  EXPECT_EQ(source.exitCode, 0) << source.err;
  ASSERT_TRUE(ReadBytes(PathOf("My Tiles.h"), bytes));
  EXPECT_NE(bytes.find("extern const unsigned char My_Tiles[4096];"), std::string::npos);
}

}  // namespace
