// The program as a user runs it: what it refuses, with which line on stderr
// and which exit code, and that a refusal leaves no file behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "cli_fixture.h"
#include "png_fixtures.h"
#include "support/file_test_support.h"

namespace {

// The black fill and four single pixels make five colours, one past a tile's four. Red, green and
// blue are there so that the message's "not all of them grey" holds.
std::string FiveColourPng() {
  std::vector<uint8_t> rgba = FilledRgba(16, 16, {0, 0, 0});
  PutRgba(rgba, 16, 1, 0, {255, 0, 0});
  PutRgba(rgba, 16, 2, 0, {0, 255, 0});
  PutRgba(rgba, 16, 3, 0, {0, 0, 255});
  PutRgba(rgba, 16, 4, 0, {255, 255, 255});
  return MakeRgbaPng(16, 16, rgba);
}

// Black, white and two greys are the four colours a tile can hold, so these alone would pass. The
// one pixel with alpha 0 makes the image fail, since transparency takes one of the four places.
// Its own colour is black again and adds no fifth.
std::string FourColoursAndTransparency() {
  std::vector<uint8_t> rgba = FilledRgba(8, 8, {0, 0, 0});
  PutRgba(rgba, 8, 1, 0, {255, 255, 255});
  PutRgba(rgba, 8, 2, 0, {170, 170, 170});
  PutRgba(rgba, 8, 3, 0, {85, 85, 85});
  PutRgba(rgba, 8, 4, 0, {0, 0, 0}, 0);
  return MakeRgbaPng(8, 8, rgba);
}

// Every case is one input file and one output name. The refusal must be the whole of stderr, so a
// second line or a differently worded reason fails the test too.
TEST_F(Cli, BadInputIsOneLineNamingTheFileAndNoOutput) {
  struct Case {
    const char* in;
    std::string bytes;
    const char* out;
    const char* fault;
  };
  // The text is 38 characters long and takes the place of the first 38 bytes, so the file keeps
  // its full length. The refusal can then come from the header's content and not from a file that
  // is too short.
  const std::string badHeader =
      "Game Boy 8x8 character set image file!" + SetFileBytes({}).substr(38);
  // The sizes sit just past a limit: 9 pixels is one over a tile's width, 8 * 257 rows make 257
  // tiles where 256 fit, and 17 bytes are one tile and a byte. The cut set file keeps 4137 bytes,
  // which less the 42 of the header leaves 4095 of 4096.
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
      {"empty.qnl", "", "out.png",
       "is too short for a set file: 0 bytes, and the header alone takes 42"},
      {"cut.qnl", SetFileBytes({}).substr(0, 4137), "out.2bpp",
       "is cut short: 4095 of the set's 4096 bytes follow the header"},
      {"junk.png", "GIF89a and then some", "out.asm", "not a readable PNG image (Not a PNG file)"},
      {"sprite.png", FourColoursAndTransparency(), "out.qnl",
       "has 4 colours besides its transparent pixels; with transparency a tile has at most 3"},
      {"crc.png", PaletteCheckerPng(8, 2, 1, WithBadCrc(PngChunk("tRNS", std::string(1, '\0')))),
       "out.qnl", "a damaged PNG image (tRNS: CRC error)"},
      {"index.png", PaletteCheckerPng(8, 2, 2), "out.2bpp",
       "a damaged PNG image (palette index 2 is past the end of PLTE, which holds 2 colours)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Put(c.in, c.bytes);
    const Outcome outcome = Run({c.in, c.out});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, std::string("quarnel-convert: ") + c.in + ": " + c.fault + "\n");
    EXPECT_EQ(outcome.out, "");
    // The input must be the sole entry, so an output left empty or half written, or a temporary
    // file, would show here.
    EXPECT_EQ(DirEntries("."), std::vector<std::string>{c.in}) << "something was written";
    // The next case's listing expects its own input alone, so this one has to go first.
    std::remove(PathOf(c.in).c_str());
  }
}

// A fault of the command line exits with 2, where a fault in a file exits with 1. The message
// comes with a pointer to the help, which the test adds to every case's text.
TEST_F(Cli, UsageErrorsExitWithTwoAndTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Options are given both as two arguments and joined by '='. The file in.png is never made, yet
  // its case expects the palette's message and exit code 2, so the palette must be checked before
  // the input is opened. In that palette ffffff and FFFFFF count as one colour, at places 0 and 2
  // counted from zero. The backslash in ?\?! keeps the three characters from being read as a
  // trigraph in this source itself.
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
      {{"in.qnl", "out.2bpp", "--palette", "ffffff"},
       "--palette is only for a PNG input or output"},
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
      {{"in.qnl", "out.c", "--label", "_Bool"}, "--label: '_Bool' is a C keyword"},
      {{"in.qnl", "out.c", "--label=static_assert"}, "--label: 'static_assert' is a C keyword"},
      {{"in.qnl", "out.asm", "--label", "while"}, "--label: 'while' is a C keyword"},
      {{"in.qnl", "out.c", "--label", "__at"},
       "--label: '__at' starts with two underscores, which C leaves to the compiler"},
      {{"in.qnl", "out.c", "--label", "_"},
       "--label: '_' starts with '_', which C reserves for names at file scope"},
      {{"in.qnl", "out.c", "--label", "_tiles"},
       "--label: '_tiles' starts with '_', which C reserves for names at file scope"},
      {{"in.qnl", "out.c", "--label", "linux"},
       "--label: 'linux' is a macro that the C compiler predefines"},
      {{"in.qnl", "out.c", "--label=unix"},
       "--label: 'unix' is a macro that the C compiler predefines"},
      {{"in.qnl", "out.asm", "--label", "db"},
       "--label: 'db' is a keyword of the RGBDS assembler, in any letter case"},
      {{"in.qnl", "out.asm", "--label", "ld"},
       "--label: 'ld' is a keyword of the RGBDS assembler, in any letter case"},
      {{"in.qnl", "out.asm", "--label", "a"},
       "--label: 'a' is a keyword of the RGBDS assembler, in any letter case"},
      {{"in.qnl", "out.asm", "--label", "hl"},
       "--label: 'hl' is a keyword of the RGBDS assembler, in any letter case"},
      {{"in.qnl", "out.asm", "--label", "nz"},
       "--label: 'nz' is a keyword of the RGBDS assembler, in any letter case"},
      {{"in.qnl", "out.asm", "--label", "SECTION"},
       "--label: 'SECTION' is a keyword of the RGBDS assembler, in any letter case"},
      {{"in.qnl", "out.z80", "--label", "Bank"},
       "--label: 'Bank' is a keyword of the RGBDS assembler, in any letter case"},
      {{"in.qnl", "out.txt", "--to", "asm", "--label=StrFmt"},
       "--label: 'StrFmt' is a keyword of the RGBDS assembler, in any letter case"},
      {{"in.qnl", "a\"b.c"},
       "'a\"b.c': the header's name 'a\"b.h' cannot stand in #include \"...\": a header's name "
       "may hold no \", ', \\, control character or trigraph"},
      {{"in.qnl", "dir/back\\slash.c"},
       // Names are shown escaped, so a message stays one line.
       "'dir/back\\\\slash.c': the header's name 'back\\\\slash.h' cannot stand in #include "
       "\"...\": a header's name may hold no \", ', \\, control character or trigraph"},
      {{"in.qnl", "two\nlines", "--to", "c"},
       "'two\\nlines': the header's name 'two\\nlines.h' cannot stand in #include \"...\": a "
       "header's name may hold no \", ', \\, control character or trigraph"},
      {{"in.qnl", "Bob's.c"},
       "'Bob's.c': the header's name 'Bob's.h' cannot stand in #include \"...\": a header's "
       "name may hold no \", ', \\, control character or trigraph"},
      {{"in.qnl", "what?\?!.c"},
       "'what?\?!.c': the header's name 'what?\?!.h' cannot stand in #include \"...\": a "
       "header's name may hold no \", ', \\, control character or trigraph"},
  };
  // A good set file stands ready for the cases that name it, so that their refusal comes from the
  // arguments and not from a missing or damaged input.
  Put("in.qnl", SetFileBytes(RandomSet(20)));
  for (const Case& c : cases) {
    // The arguments are joined for the trace alone; the program gets them one by one, each quoted
    // by Run.
    std::string joined;
    for (const std::string& arg : c.args) joined += " " + arg;
    SCOPED_TRACE("arguments:" + joined);
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err,
              std::string("quarnel-convert: ") + c.message + " (see quarnel-convert --help)\n");
    // The input stays for all the cases, so it is the one entry expected after every run.
    EXPECT_EQ(DirEntries("."), std::vector<std::string>{"in.qnl"});
  }
}

// The names differ, but the file system makes them one file: a fault of the
// files, not of the command line, so exit 1; and nothing is touched.
TEST_F(Cli, OneFileForSourceAndHeaderIsRefused) {
  // A plain function pointer is enough for setUp, because the lambdas below capture nothing. The
  // path they are given already ends in a slash.
  struct Case {
    const char* what;
    void (*setUp)(const std::string& at);
  };
  // The two names become one file in four ways: a link from either side, a link whose target does
  // not exist yet, and a hard link. Comparing the names finds none of them. With the missing
  // target there is no source to compare with either, and writing through the header's link would
  // create it.
  const Case cases[] = {
      {"header-links-to-source",
       [](const std::string& at) {
         WriteWholeFile(at + "t.c", "old source\n");
         // A symbolic link's target is read from the link's own directory, so the bare name is
         // right here, while the link itself needs the full path.
         EXPECT_EQ(symlink("t.c", (at + "t.h").c_str()), 0);
       }},
      {"source-links-to-header",
       [](const std::string& at) {
         WriteWholeFile(at + "t.h", "old header\n");
         EXPECT_EQ(symlink("t.h", (at + "t.c").c_str()), 0);
       }},
      {"header-links-to-missing-source",
       [](const std::string& at) { EXPECT_EQ(symlink("./t.c", (at + "t.h").c_str()), 0); }},
      {"hard-links",
       [](const std::string& at) {
         WriteWholeFile(at + "t.c", "old source\n");
         // Unlike a symbolic link's text, both arguments of link are paths from the current
         // directory, so both carry the prefix.
         EXPECT_EQ(link((at + "t.c").c_str(), (at + "t.h").c_str()), 0);
       }},
  };
  Put("in.qnl", SetFileBytes(RandomSet(21)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a directory of its own, because its files stay there and would get in the way
    // of the next case's t.c and t.h.
    ASSERT_EQ(mkdir(PathOf(c.what).c_str(), 0755), 0);
    c.setUp(PathOf(c.what) + "/");
    // Taken after the set-up and before the run, so that the comparison at the end shows what the
    // program changed and not what the case prepared.
    const std::string before = DescribeEntries(PathOf(c.what));
    const HeldFiles held(PathOf(c.what));
    const std::string source = std::string(c.what) + "/t.c";
    const Outcome outcome = Run({"in.qnl", source});
    EXPECT_EQ(outcome.exitCode, 1);
    // The header was not on the command line: its name is made from the source's, t.c giving t.h,
    // and the message names both.
    EXPECT_EQ(outcome.err, "quarnel-convert: " + std::string(c.what) +
                               "/t.h: is the same file as " + source +
                               "; a C source and its header must be two files\n");
    EXPECT_EQ(DescribeEntries(PathOf(c.what)), before);
  }
}

TEST_F(Cli, HelpAndVersionExitWithZero) {
  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Searching backwards from position 0 can match only at the very start, so this checks a prefix.
  // The rest of the help, and the version's number below, may change without failing the test.
  EXPECT_EQ(help.out.rfind("Usage: quarnel-convert IN OUT [options]\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("quarnel-convert (Quarnel) ", 0), 0u) << version.out;
  EXPECT_EQ(version.err, "");
}

TEST_F(Cli, ConvertsAndSaysHowManyTilesItRead) {
  // At 16 bytes a tile, 32 bytes are tiles 0 and 1, so the report must call 2 to 255 blank.
  Put("two.chr", std::string(32, '\x7e'));
  const Outcome partial = Run({"two.chr", "set.qnl"});
  EXPECT_EQ(partial.exitCode, 0) << partial.err;
  EXPECT_EQ(partial.out, "two.chr: read 2 tiles; tiles 2 to 255 are blank\n");
  EXPECT_EQ(partial.err, "");
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(PathOf("set.qnl"), bytes));
  // The tiles start after the 42-byte header. The 33 bytes compared are the two tiles read and the
  // first byte of tile 2, which must be zero as part of the blank rest.
  EXPECT_EQ(bytes.substr(42, 33), std::string(32, '\x7e') + '\0');

  // Forms given by option where the endings say nothing.
  const Outcome byOption = Run({"set.qnl", "tiles.dat", "--to=chr"});
  EXPECT_EQ(byOption.exitCode, 0) << byOption.err;
  EXPECT_EQ(byOption.out, "");
  // The file written just before holds a full set, 4096 bytes, so the report names 256 tiles and
  // no blank ones. Options stand before and after the file names here, so both orders must work.
  const Outcome back = Run({"--from", "bin", "tiles.dat", "wide.png", "--columns", "256"});
  EXPECT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(back.out, "tiles.dat: read 256 tiles\n");
  ASSERT_TRUE(ReadWholeFile(PathOf("wide.png"), bytes));
  // A PNG opens with an 8-byte signature, then the first chunk's length and type at 4 bytes each,
  // so width and height start at byte 16, high byte first. 00 00 08 00 is 2048, which is 256
  // columns of 8 pixels. The string's length is given because its text holds zero bytes.
  EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x08\0\0\0\0\x08", 8)) << "not 2048 by 8";

  // One C output writes two files, and the header is the one read back. The space in the name
  // cannot stand in an identifier and becomes '_', and the array's 4096 bytes are 256 tiles of 16.
  const Outcome source = Run({"set.qnl", "My Tiles.c"});
  EXPECT_EQ(source.exitCode, 0) << source.err;
  ASSERT_TRUE(ReadWholeFile(PathOf("My Tiles.h"), bytes));
  EXPECT_NE(bytes.find("extern const unsigned char My_Tiles[4096];"), std::string::npos);
}

// A crafted name reaches the terminal only escaped, in every kind of line:
// a file that cannot be read, a usage error and the report of what was read.
// An 8-bit terminal takes raw 0x80..0x9f as controls (0x9b starts a command,
// 0x85 a new line), and any terminal takes them as UTF-8.
TEST_F(Cli, NamesInMessagesCannotDriveATerminal) {
  // For a case that exits with 2, err leaves out the help pointer and the line's end, which the
  // check at the bottom adds.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    const char* out;
    const char* err;
  };
  const char* kUsage = " (see quarnel-convert --help)\n";
  const Case cases[] = {
      {"raw CSI clearing the screen",
       {"\x9b"
        "2J"
        "\x9b"
        "Hfake.qnl",
        "out.2bpp"},
       1,
       "",
       "quarnel-convert: \\x9b2J\\x9bHfake.qnl: cannot be opened: No such file or directory\n"},
      {"raw NEL",
       {"one\x85two.qnl", "out.2bpp"},
       1,
       "",
       "quarnel-convert: one\\x85two.qnl: cannot be opened: No such file or directory\n"},
      {"NEL as UTF-8",
       {"one\xc2\x85two.qnl", "out.2bpp"},
       1,
       "",
       "quarnel-convert: one\\u0085two.qnl: cannot be opened: No such file or directory\n"},
      {"CSI as UTF-8",
       {"\xc2\x9b"
        "2J.qnl",
        "out.2bpp"},
       1,
       "",
       "quarnel-convert: \\u009b2J.qnl: cannot be opened: No such file or directory\n"},
      {"a surrogate",
       {"\xed\xa0\x80.qnl", "out.2bpp"},
       1,
       "",
       "quarnel-convert: \\xed\\xa0\\x80.qnl: cannot be opened: No such file or directory\n"},
      {"UTF-8 text, kept",
       {"caf\xc3\xa9.qnl", "out.2bpp"},
       1,
       "",
       "quarnel-convert: caf\xc3\xa9.qnl: cannot be opened: No such file or directory\n"},
      {"an output with no ending",
       {"in.2bpp", "out\xe2\x80\xa8.dat"},
       2,
       "",
       "quarnel-convert: cannot tell the form of 'out\\u2028.dat' from its ending; give --to"},
      {"an option's value",
       {"in.2bpp", "out.png", "--to", "png\xc2\x85"},
       2,
       "",
       "quarnel-convert: --to: 'png\\u0085' is not a form (qnl, inc, 2bpp, chr, bin, raw, png, c, "
       "asm, z80)"},
      {"the report of what was read",
       {"in\xe2\x80\xa9.2bpp", "out.qnl"},
       0,
       "in\\u2029.2bpp: read 1 tile; tiles 1 to 255 are blank\n",
       ""},
  };
  // One tile under each of two names: a plain input for the usage cases, and a name with U+2029 in
  // it for the report of a successful read.
  Put("in.2bpp", std::string(16, '\x3c'));
  Put("in\xe2\x80\xa9.2bpp", std::string(16, '\x3c'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.exitCode == 2 ? std::string(c.err) + kUsage : std::string(c.err));
  }
}

// Which label each output gets, given or made from the file's name: the
// words one form refuses are labels to the other, and a name made from a file
// is one that the form takes.
TEST_F(Cli, EachFormGetsALabelItTakes) {
  // The file named is the one read back, which for a C source is its header and not the output on
  // the command line.
  struct Case {
    std::vector<std::string> args;
    const char* file;  // the header of a C source, or the assembler source
    const char* line;  // in it
  };
  // A name made from a file is mended where C would refuse it: _Bool loses its underscore, linux
  // gains one at the end, 2bpp gets tiles_ in front, and '_' alone, with nothing left, becomes
  // tiles. The double underscore in unix__TILE_COUNT is the mended unix_ followed by _TILE_COUNT.
  // The assembler output db.asm gets the label charset, not one from its name. The label dbx shows
  // that keywords are matched as whole words.
  const Case cases[] = {
      {{"set.qnl", "_Bool.c"}, "_Bool.h", "#define Bool_TILE_COUNT 256\n"},
      {{"set.qnl", "_.c"}, "_.h", "#define tiles_TILE_COUNT 256\n"},
      {{"set.qnl", "__x.c"}, "__x.h", "extern const unsigned char x[4096];\n"},
      {{"set.qnl", "linux.c"}, "linux.h", "extern const unsigned char linux_[4096];\n"},
      {{"set.qnl", "unix.c"}, "unix.h", "#define unix__TILE_COUNT 256\n"},
      {{"set.qnl", "2bpp.c"}, "2bpp.h", "#define tiles_2bpp_TILE_COUNT 256\n"},
      {{"set.qnl", "db.c"}, "db.h", "extern const unsigned char db[4096];\n"},
      {{"set.qnl", "given.c", "--label", "SECTION"}, "given.h", "#define SECTION_TILE_COUNT 256\n"},
      {{"set.qnl", "out.asm", "--label", "linux"}, "out.asm", "\nlinux:\n"},
      {{"set.qnl", "under.asm", "--label", "_x"}, "under.asm", "\n_x:\n"},
      {{"set.qnl", "near.asm", "--label", "dbx"}, "near.asm", "\ndbx:\n"},
      {{"set.qnl", "db.asm"}, "db.asm", "\ncharset:\n"},
  };
  Put("set.qnl", SetFileBytes(RandomSet(21)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    std::string text;
    ASSERT_TRUE(ReadWholeFile(PathOf(c.file), text));
    // The assembler lines begin with a line break, so the label must start its line and cannot be
    // found as the tail of a longer one.
    EXPECT_NE(text.find(c.line), std::string::npos) << text.substr(0, 400);
    // C reserves names that start with two underscores, so no macro may be defined with one, even
    // for files named _.c or __x.c.
    EXPECT_EQ(text.find("#define __"), std::string::npos) << text.substr(0, 400);
  }
}

}  // namespace
