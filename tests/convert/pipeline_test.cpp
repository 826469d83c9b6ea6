// The options a build pipeline uses: palettes for PNGs read and written, the
// 8x16 order, tile ranges, placing tiles into a set, and --info. Every
// expectation is worked out here: images are read back with libpng, tile
// pixels and flips come from the bytes by hand.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <sstream>

#include "cli_fixture.h"
#include "png_fixtures.h"

namespace {

// A pixel's colour from the bytes: low plane 2y, high plane 2y + 1, bit 7 - x.
int ColourAt(const CharSet& set, int tile, int x, int y) {
  // A tile is 16 bytes, two to a row. For tile 7, row 0, these are bytes 112 and 113; with 0x00
  // and 0x81 there, pixels 0 and 7 are colour 2 and the rest colour 0.
  const uint8_t low = set.bytes[16 * tile + 2 * y];
  const uint8_t high = set.bytes[16 * tile + 2 * y + 1];
  return ((low >> (7 - x)) & 1) | (((high >> (7 - x)) & 1) << 1);
}

// Parses strings of the form RRGGBB into red, green and blue bytes. Nothing is checked here, so
// the strings must be six hex digits without a leading #.
std::array<std::array<uint8_t, 3>, 4> ColoursOf(const std::array<const char*, 4>& hex) {
  std::array<std::array<uint8_t, 3>, 4> colours{};
  for (std::size_t k = 0; k < 4; ++k) {
    const unsigned long value = std::strtoul(hex[k], nullptr, 16);
    // The casts keep the low eight bits, which drops the digits to the left: for e0f8cf, the shift
    // by 8 leaves 0xe0f8 and the cast 0xf8.
    colours[k] = {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                  static_cast<uint8_t>(value)};
  }
  return colours;
}

// The position in the array is the colour number, 0 to 3, here from light to dark. ColourAt's
// result indexes it directly, so the order matters.
constexpr std::array<const char*, 4> kGbStudioHex = {"e0f8cf", "86c06c", "306850", "071821"};
constexpr std::array<const char*, 4> kGreyHex = {"ffffff", "aaaaaa", "555555", "000000"};

// An image as tightly packed RGB bytes, rows from top to bottom with no padding between them. At
// does no bounds check, so callers compare sizes first, and its pointer lasts only as long as the
// vector is not resized.
struct RgbPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const {
    // With a width of 128, pixel (3, 2) starts at byte 3 * (2 * 128 + 3) = 777.
    return rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x);
  }
};

// libpng's own reader, as 8-bit RGB, whatever the file's kind.
RgbPixels ReadRgb(const std::string& path) {
  // Faults are recorded with EXPECT and ADD_FAILURE, since gtest's ASSERT macros cannot return
  // from a function that has a value. If the header cannot be read, the caller gets a 0 by 0
  // image, which then fails its size check.
  RgbPixels pixels;
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
  png_image image{};
  // libpng's simplified reader needs the struct zeroed and the version set before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    ADD_FAILURE() << path << ": " << image.message;
    return pixels;
  }
  // This has to come after the begin call, which fills in the file's own format, and before
  // PNG_IMAGE_SIZE, which works out the buffer from the format chosen.
  image.format = PNG_FORMAT_RGB;
  pixels.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for rows packed with no gap, the layout that RgbPixels::At counts on.
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.rgb.data(), 0, nullptr))
      << image.message;
  pixels.width = static_cast<int>(image.width);
  pixels.height = static_cast<int>(image.height);
  return pixels;
}

// Where tile k of an image has its top left pixel: in rows of `columns`
// tiles, or in pairs, tile 2n above 2n + 1, `columns` pairs a row.
void Origin(int k, int columns, bool pairs, int& left, int& top) {
  // With 2 columns, tile 5 in pairs belongs to pair 2, which opens the second row: left 0, top 16
  // + 8 = 24. Without pairs the same tile is at left 8, top 16.
  if (pairs) {
    left = 8 * ((k / 2) % columns);
    top = 16 * ((k / 2) / columns) + 8 * (k % 2);
  } else {
    left = 8 * (k % columns);
    top = 8 * (k / columns);
  }
}

// The image the tiles first..first+count-1 make, every other pixel colour 0.
RgbPixels ExpectedImage(const CharSet& set, int first, int count, int columns, bool pairs,
                        const std::array<const char*, 4>& hex) {
  const auto colours = ColoursOf(hex);
  RgbPixels image;
  image.width = 8 * columns;
  // An odd count still takes a whole pair. 21 tiles make 11 pairs, and at 4 a row (11 + 3) / 4 = 3
  // rows, 48 pixels high; unpaired at 8 a row they make 3 rows, 24 pixels high.
  const int units = pairs ? (count + 1) / 2 : count;
  image.height = (pairs ? 16 : 8) * ((units + columns - 1) / columns);
  image.rgb.resize(3 * static_cast<std::size_t>(image.width) * image.height);
  // Colour 0 goes everywhere first, so places that no tile reaches keep it: 21 tiles at 8 a row
  // leave three such places in the last row.
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    std::copy(colours[0].begin(), colours[0].end(), image.rgb.begin() + i);
  }
  for (int k = 0; k < count; ++k) {
    int left = 0;
    int top = 0;
    // The place depends on k, counted from the start of the range, and not on the tile's number in
    // the set. A range from tile 5 in pairs therefore has tile 5 on top and tile 6 below it.
    Origin(k, columns, pairs, left, top);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const auto& colour = colours[ColourAt(set, first + k, x, y)];
        std::copy(
            colour.begin(), colour.end(),
            image.rgb.begin() + 3 * ((top + y) * static_cast<std::size_t>(image.width) + left + x));
      }
    }
  }
  return image;
}

::testing::AssertionResult SameImage(const RgbPixels& got, const RgbPixels& expected) {
  // The sizes must agree before the loop below, which uses one pair of bounds for both images and
  // would otherwise read past the smaller one.
  if (got.width != expected.width || got.height != expected.height) {
    return ::testing::AssertionFailure() << got.width << " by " << got.height << ", not "
                                         << expected.width << " by " << expected.height;
  }
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      if (!std::equal(got.At(x, y), got.At(x, y) + 3, expected.At(x, y))) {
        // Stops at the first difference in reading order, which is enough to locate a misplaced
        // tile without flooding the log.
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Puts a space before each argument, so two lists can be joined end to end in a trace and an empty
// list adds nothing.
std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& arg : args) joined += " " + arg;
  return joined;
}

// Each case is a command line that must be refused as a usage error: exit code 2, one message that
// points to --help, nothing on standard output and no new file. Faults in the files themselves
// give exit code 1 and are tested further down.
TEST_F(Cli, PipelineOptionsRefuseWhatTheyCannotDo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Several limits depend on each other. 256 columns is too many here because 256 tiles make 128
  // pairs, while the round trip test below accepts 256 for single tiles. The files in.c and in.dat
  // are never created, so their refusal has to come from the name alone.
  const Case cases[] = {
      {{"in.qnl", "out.png", "--order", "16x8"}, "--order: '16x8' is not an order (8x8 or 8x16)"},
      {{"in.qnl", "out.2bpp", "--order", "8x16"}, "--order is only for a PNG input or output"},
      {{"in.qnl", "out.png", "--order=8x16", "--columns", "256"},
       "--columns: 8x16 pairs stand 1 to 128 a row; a set has 128 of them"},
      {{"in.qnl", "out.png", "--palette", "gameboy"},
       "--palette: 'gameboy' is not grey, gbstudio or four colours RRGGBB in hex, separated by "
       "commas"},
      {{"in.qnl", "out.c", "--palette", "grey"}, "--palette is only for a PNG input or output"},
      {{"in.qnl", "out.2bpp", "--tiles", "5"},
       "--tiles: '5' is not FIRST-LAST, two tile numbers in decimal or 0x hex"},
      {{"in.qnl", "out.2bpp", "--tiles", "0x-3"},
       "--tiles: '0x-3' is not FIRST-LAST, two tile numbers in decimal or 0x hex"},
      {{"in.qnl", "out.2bpp", "--tiles", "1-2-3"},
       "--tiles: '1-2-3' is not FIRST-LAST, two tile numbers in decimal or 0x hex"},
      {{"in.qnl", "out.2bpp", "--tiles", "0xg0-0xff"},
       "--tiles: '0xg0-0xff' is not FIRST-LAST, two tile numbers in decimal or 0x hex"},
      {{"in.qnl", "out.2bpp", "--tiles", "0-256"}, "--tiles: '0-256' goes past tile 255"},
      {{"in.qnl", "out.2bpp", "--tiles", "0x80-0x100"}, "--tiles: '0x80-0x100' goes past tile 255"},
      {{"in.qnl", "out.asm", "--tiles", "300-301"}, "--tiles: '300-301' goes past tile 255"},
      {{"in.qnl", "out.2bpp", "--tiles", "9-3"}, "--tiles: '9-3' ends before it starts"},
      {{"in.qnl", "out.qnl", "--tiles", "0-3"},
       "--tiles is not for a set file, which holds the whole set"},
      {{"in.qnl", "out.inc", "--tiles", "0-3"},
       "--tiles is not for an include file, which holds the whole set"},
      {{"in.qnl", "out.qnl", "--at", "4"}, "--at is only for placing tiles read --into a set"},
      {{"in.qnl", "out.qnl", "--into", "in.qnl", "--at", "256"},
       "--at: '256' is not a tile number from 0 to 255 (decimal or 0x hex)"},
      {{"in.qnl", "out.qnl", "--into", "in.qnl", "--at", "-1"},
       "--at: '-1' is not a tile number from 0 to 255 (decimal or 0x hex)"},
      {{"--info"}, "--info takes one file name, IN"},
      {{"--info", "in.qnl", "out.qnl"}, "--info takes one file name, IN"},
      {{"--info", "in.qnl", "--to", "png"}, "--to is not for --info"},
      {{"--info", "in.qnl", "--tiles", "0-1"}, "--tiles is not for --info"},
      {{"--info", "in.qnl", "--into", "in.qnl"}, "--into is not for --info"},
      {{"--info", "in.qnl", "--columns", "8"}, "--columns is not for --info"},
      {{"--info", "in.qnl", "--order", "8x16"}, "--order is only for a PNG input or output"},
      {{"--info", "in.c"}, "'in.c': a C source can only be written, not read"},
      {{"--info", "in.dat"}, "cannot tell the form of 'in.dat' from its ending; give --from"},
  };
  // The input is a good set file, so a refusal cannot be put down to a missing or damaged one.
  Put("in.qnl", SetFileBytes(RandomSet(30)));
  for (const Case& c : cases) {
    SCOPED_TRACE("arguments:" + Joined(c.args));
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err,
              std::string("quarnel-convert: ") + c.message + " (see quarnel-convert --help)\n");
    EXPECT_EQ(outcome.out, "");
    // The cases share one directory, so a file left behind by one of them also fails those that
    // follow.
    EXPECT_EQ(DirEntries("."), std::vector<std::string>{"in.qnl"});
  }
}

// Writes a set as a PNG and reads it back for 4 palettes times 6 layouts, 24 combinations. A
// random set is used so that a swapped tile, row, plane or colour shows up in the final byte
// comparison.
TEST_F(Cli, PngRoundTripIsExactForEachPaletteAndOrder) {
  // The empty list is the default. The last palette mixes upper and lower case, has a leading #
  // and does not run from light to dark, so matching colours by brightness would break the round
  // trip.
  const std::vector<std::vector<std::string>> palettes = {
      {},
      {"--palette", "grey"},
      {"--palette", "gbstudio"},
      {"--palette=#123456,abcdef,FEDCBA,654321"}};
  // The column counts include both extremes: 1 pair a row, and 128 pairs or 256 tiles, which put
  // the whole set in a single row.
  const std::vector<std::vector<std::string>> orders = {{},
                                                        {"--order", "8x8"},
                                                        {"--order", "8x16"},
                                                        {"--order=8x16", "--columns", "1"},
                                                        {"--order", "8x16", "--columns", "128"},
                                                        {"--columns", "256"}};
  Put("set.qnl", SetFileBytes(RandomSet(31)));
  for (const auto& palette : palettes) {
    for (const auto& order : orders) {
      SCOPED_TRACE("options:" + Joined(palette) + Joined(order));
      std::vector<std::string> write = {"set.qnl", "tiles.png"};
      write.insert(write.end(), palette.begin(), palette.end());
      write.insert(write.end(), order.begin(), order.end());
      const Outcome written = Run(write);
      // This must stop the test: tiles.png may still be there from the previous combination, and
      // reading that would give a misleading result.
      ASSERT_EQ(written.exitCode, 0) << written.err;
      // --columns is for writing only; the width of the image tells it.
      std::vector<std::string> read = {"tiles.png", "back.qnl"};
      read.insert(read.end(), palette.begin(), palette.end());
      // Copies the options except --columns and its value; the extra ++k skips the value. This
      // works only for the two-argument spelling, so the table above must not use --columns=N.
      for (std::size_t k = 0; k < order.size(); ++k) {
        if (order[k] == "--columns") {
          ++k;
        } else {
          read.push_back(order[k]);
        }
      }
      const Outcome back = Run(read);
      ASSERT_EQ(back.exitCode, 0) << back.err;
      EXPECT_EQ(back.out, "tiles.png: read 256 tiles\n");
      // Whole files are compared, so the header has to come back the same as well as the tiles.
      EXPECT_TRUE(FileHolds(PathOf("back.qnl"), FileBytes(PathOf("set.qnl"))));
    }
  }
}

// Compares the image written with one built by ExpectedImage from the set's bytes, so an error
// that writing and reading share, which a round trip would hide, is caught here.
TEST_F(Cli, PngWrittenIsThePalettesColoursPixelForPixel) {
  struct Case {
    std::vector<std::string> options;
    std::array<const char*, 4> hex;
    // These fields restate the options as numbers, so the expectation does not lean on the option
    // parser. Ranges include both ends: 5-25 is first 5, count 25 - 5 + 1 = 21. Where no --columns
    // is given, 16 is expected.
    int first;
    int count;
    int columns;
    bool pairs;
  };
  const Case cases[] = {
      {{"--palette", "gbstudio"}, kGbStudioHex, 0, 256, 16, false},
      {{"--palette", "gbstudio", "--columns", "32"}, kGbStudioHex, 0, 256, 32, false},
      {{"--palette", "gbstudio", "--order", "8x16"}, kGbStudioHex, 0, 256, 16, true},
      {{"--palette", "gbstudio", "--tiles", "0x80-0xff"}, kGbStudioHex, 128, 128, 16, false},
      // The last row filled out with colour 0, and an odd tile's pair too.
      {{"--palette", "gbstudio", "--tiles", "5-25", "--columns", "8"},
       kGbStudioHex,
       5,
       21,
       8,
       false},
      {{"--palette", "gbstudio", "--tiles", "5-25", "--columns", "4", "--order", "8x16"},
       kGbStudioHex,
       5,
       21,
       4,
       true},
      {{"--tiles", "200-200", "--columns", "1"}, kGreyHex, 200, 1, 1, false},
      {{}, kGreyHex, 0, 256, 16, false},
      {{"--palette", "grey"}, kGreyHex, 0, 256, 16, false},
      {{"--palette", "102030,405060,708090,A0B0C0", "--columns", "2"},
       {"102030", "405060", "708090", "a0b0c0"},
       0,
       256,
       2,
       false},
  };
  const CharSet set = RandomSet(32);
  Put("set.qnl", SetFileBytes(set));
  for (const Case& c : cases) {
    SCOPED_TRACE("options:" + Joined(c.options));
    std::vector<std::string> args = {"set.qnl", "out.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome outcome = Run(args);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // Reading through libpng to RGB compares the colours seen, whatever way the file stores them.
    EXPECT_TRUE(SameImage(ReadRgb(PathOf("out.png")),
                          ExpectedImage(set, c.first, c.count, c.columns, c.pairs, c.hex)));
  }
  // rgbgfx's greys named are the file written without a palette.
  ASSERT_EQ(Run({"set.qnl", "plain.png"}).exitCode, 0);
  ASSERT_EQ(Run({"set.qnl", "grey.png", "--palette", "grey"}).exitCode, 0);
  // A comparison of bytes, stricter than one of pixels: naming the greys may not even change how
  // the PNG is encoded.
  EXPECT_TRUE(FileHolds(PathOf("grey.png"), FileBytes(PathOf("plain.png"))));
}

// Tile t holds its own number in every row of both planes, so a tile read
// anywhere in the image tells which it is.
CharSet NumberedSet() {
  // Equal bytes in both planes mean that a pixel is either colour 0 or colour 3, white or black in
  // the default greys. Tile 5 is 00000101 in binary, so pixels 5 and 7 of each row are black.
  CharSet set;
  for (int t = 0; t < kCharCount; ++t) {
    std::fill(set.bytes + 16 * t, set.bytes + 16 * (t + 1), static_cast<uint8_t>(t));
  }
  return set;
}

// The number a tile shows at (left, top): a dark pixel is a set bit.
int NumberShownAt(const RgbPixels& image, int left, int top) {
  // The top row is read as a binary number, leftmost pixel first, from the red channel alone,
  // which is enough for greys.
  int number = 0;
  for (int x = 0; x < 8; ++x) {
    number = (number << 1) | (image.At(left + x, top)[0] < 128 ? 1 : 0);
  }
  for (int y = 1; y < 8; ++y) {
    int row = 0;
    for (int x = 0; x < 8; ++x) row = (row << 1) | (image.At(left + x, top + y)[0] < 128 ? 1 : 0);
    // All eight rows must show the same number. If the image is shifted by some rows, two tiles
    // meet in this square and the result is -1, which matches no tile.
    if (row != number) return -1;
  }
  return number;
}

// Checks the pairing by identity instead of by pixels: with NumberedSet each square of the sheet
// tells which tile it holds, so a failure names the pair and the half that went wrong.
TEST_F(Cli, EightBySixteenStandsTileTwoNAboveTwoNPlusOne) {
  struct Case {
    std::vector<std::string> options;
    int columns;
  };
  const Case cases[] = {
      {{}, 16}, {{"--columns", "1"}, 1}, {{"--columns", "4"}, 4}, {{"--columns", "128"}, 128}};
  Put("set.qnl", SetFileBytes(NumberedSet()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    std::vector<std::string> args = {"set.qnl", "sprites.png", "--order", "8x16"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome outcome = Run(args);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const RgbPixels image = ReadRgb(PathOf("sprites.png"));
    ASSERT_EQ(image.width, 8 * c.columns);
    // The division is exact because each column count in the table divides 128. With 4 pairs a row
    // the sheet is 32 by 512 pixels. The sizes are asserted because NumberShownAt reads without a
    // bounds check.
    ASSERT_EQ(image.height, 16 * (128 / c.columns));
    for (int n = 0; n < 128; ++n) {
      const int left = 8 * (n % c.columns);
      const int top = 16 * (n / c.columns);
      // For pair 5 at 4 a row, left is 8 and top is 16; tile 10 must be there and tile 11 eight
      // pixels below.
      ASSERT_EQ(NumberShownAt(image, left, top), 2 * n) << "pair " << n << ", top";
      ASSERT_EQ(NumberShownAt(image, left, top + 8), 2 * n + 1) << "pair " << n << ", bottom";
    }
  }
}

// An image of `rows` 8-pixel rows of 2 tiles, all colour 0 of the palette.
std::string PlainPng(int rows, const std::array<const char*, 4>& hex) {
  const auto colours = ColoursOf(hex);
  return MakeRgbaPng(16, 8 * rows,
                     FilledRgba(16, 8 * rows, {colours[0][0], colours[0][1], colours[0][2]}));
}

// These command lines are well formed but the image does not suit them, so the exit code is 1, the
// message names the file and out.qnl must not appear.
TEST_F(Cli, ReadingRefusesColoursNotInThePaletteAndOddPairs) {
  struct Case {
    const char* what;
    std::string png;
    std::vector<std::string> options;
    const char* fault;
  };
  // The stray pixel is 071822, one step of blue away from the palette's 071821, so a
  // nearest-colour match would wrongly accept it. 24 pixels is a whole number of tiles but not of
  // 8x16 pairs.
  std::vector<uint8_t> near = FilledRgba(16, 24, {0xe0, 0xf8, 0xcf});
  PutRgba(near, 16, 13, 21, {0x07, 0x18, 0x22});
  std::vector<uint8_t> offGrey = FilledRgba(16, 16, {0xff, 0xff, 0xff});
  PutRgba(offGrey, 16, 9, 2, {0xaa, 0xaa, 0xab});
  // Black is one of the default greys but not of the palette given with this image, so it shows
  // that a named palette replaces the greys.
  std::vector<uint8_t> hexStray = FilledRgba(8, 8, {0x11, 0x22, 0x33});
  PutRgba(hexStray, 8, 0, 7, {0, 0, 0});
  // The image `near` has two faults when read as 8x16, a stray colour and a bad height, and the
  // height is the one expected in the message. The image of 16 rows has a good height, so there
  // the colour is reported.
  const Case cases[] = {
      {"gbstudio",
       MakeRgbaPng(16, 24, near),
       {"--palette", "gbstudio"},
       "pixel (13, 21) is 071822, which is not one of the palette's four colours"},
      {"gbstudio-8x16",
       MakeRgbaPng(16, 24, near),
       {"--palette", "gbstudio", "--order", "8x16"},
       "is 24 pixels high, which is not a multiple of 16, as 8x16 tiles need"},
      {"grey",
       MakeRgbaPng(16, 16, offGrey),
       {"--palette", "grey"},
       "pixel (9, 2) is AAAAAB, which is not one of the palette's four colours"},
      {"grey-8x16",
       MakeRgbaPng(16, 16, offGrey),
       {"--palette", "grey", "--order", "8x16"},
       "pixel (9, 2) is AAAAAB, which is not one of the palette's four colours"},
      {"hex",
       MakeRgbaPng(8, 8, hexStray),
       {"--palette", "112233,445566,778899,aabbcc"},
       "pixel (0, 7) is 000000, which is not one of the palette's four colours"},
      {"greys-without-palette",
       PlainPng(1, kGreyHex),
       {"--order", "8x16"},
       "is 8 pixels high, which is not a multiple of 16, as 8x16 tiles need"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Overwrites the image of the case before, which keeps in.png the one file expected in the
    // directory.
    Put("in.png", c.png);
    std::vector<std::string> args = {"in.png", "out.qnl"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, std::string("quarnel-convert: in.png: ") + c.fault + "\n");
    EXPECT_EQ(DirEntries("."), std::vector<std::string>{"in.png"});
  }

  // Transparency is colour 0 with a palette, as without one.
  std::vector<uint8_t> sprite = FilledRgba(8, 16, {0x07, 0x18, 0x21});
  // The pixel's colour, 123456, is not in the palette. With alpha 0 it must still be accepted and
  // read as colour 0.
  PutRgba(sprite, 8, 3, 12, {0x12, 0x34, 0x56}, 0);
  Put("sprite.png", MakeRgbaPng(8, 16, sprite));
  const Outcome read =
      Run({"sprite.png", "sprite.2bpp", "--palette", "gbstudio", "--order", "8x16"});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(PathOf("sprite.2bpp"), bytes));
  // The rest of the sprite is 071821, colour 3, which sets each bit in both planes: 32 bytes of
  // 0xff for its two tiles.
  std::string expected(32, '\xff');
  // Pixel (3, 12) is in row 4 of the lower tile, bytes 24 and 25. Its bit is 0x80 >> 3 = 0x10, so
  // both bytes become 0xef.
  expected[16 + 2 * 4] = expected[16 + 2 * 4 + 1] = static_cast<char>(0xff & ~(0x80 >> 3));
  // The output holds a whole set of 4096 bytes although two tiles were read; the other 254 are
  // zero.
  expected += std::string(4096 - 32, '\0');
  EXPECT_EQ(bytes, expected);
}

// The hex bytes of the lines that hold `marker`, in order.
std::vector<int> HexBytesOfLines(const std::string& text, const std::string& marker,
                                 const std::string& prefix) {
  // Lets the C and assembly outputs be checked as data. Lines without the marker, such as
  // declarations, are passed over.
  std::vector<int> bytes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(marker) == std::string::npos) continue;
    for (std::size_t at = line.find(prefix); at != std::string::npos;
         at = line.find(prefix, at + 1)) {
      // Takes exactly two digits after the prefix, so 0x3c gives 60. Tile numbers in the comments
      // are decimal and carry no prefix, so they are not picked up.
      bytes.push_back(
          static_cast<int>(std::strtol(line.substr(at + prefix.size(), 2).c_str(), nullptr, 16)));
    }
  }
  return bytes;
}

// Collects the text between `open` and `close` from each line that has `open`, at most one per
// line.
std::vector<std::string> TileComments(const std::string& text, const char* open,
                                      const char* close) {
  std::vector<std::string> comments;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t at = line.find(open);
    if (at == std::string::npos) continue;
    // If `close` is not on the line, find gives npos and the length comes out larger than what is
    // left, so substr takes the rest of the line. The assembly check relies on this: it passes a
    // newline, which getline has already removed.
    comments.push_back(line.substr(at + std::string(open).size(),
                                   line.find(close, at) - at - std::string(open).size()));
  }
  return comments;
}

// Writes one range in three forms, raw, C and assembly, and expects the same bytes in each. The
// text forms must also label the tiles with their numbers in the whole set.
TEST_F(Cli, TilesWritesOnlyTheRangeWithTheirNumbersInTheSet) {
  struct Case {
    const char* range;
    int first;
    int count;
  };
  // Both ends belong to the range, so 0-0 is one tile and 7-200 is 200 - 7 + 1 = 194. An upper
  // case 0X prefix is accepted too.
  const Case cases[] = {{"128-255", 128, 128},
                        {"0x80-0x82", 128, 3},
                        {"0-0", 0, 1},
                        {"0XFF-0xff", 255, 1},
                        {"7-200", 7, 194}};
  const CharSet set = RandomSet(33);
  Put("set.qnl", SetFileBytes(set));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    // Held as int so that it compares directly with what HexBytesOfLines returns.
    std::vector<int> expectedBytes(set.bytes + 16 * c.first, set.bytes + 16 * (c.first + c.count));
    std::vector<std::string> expectedNumbers;
    // Labels start at the range's first tile, not at 0: the range 0x80-0x82 is labelled 128, 129
    // and 130.
    for (int t = c.first; t < c.first + c.count; ++t) expectedNumbers.push_back(std::to_string(t));

    ASSERT_EQ(Run({"set.qnl", "part.2bpp", "--tiles", c.range}).exitCode, 0);
    EXPECT_TRUE(
        FileHolds(PathOf("part.2bpp"), std::string(expectedBytes.begin(), expectedBytes.end())));

    // One run for part.c also writes part.h, and both take the name of the array from the file
    // name.
    const Outcome source = Run({"set.qnl", "part.c", "--tiles", c.range});
    ASSERT_EQ(source.exitCode, 0) << source.err;
    const std::string header = FileBytes(PathOf("part.h"));
    const std::string text = FileBytes(PathOf("part.c"));
    // The newline in the search text ends the number, so a count of 1 is not satisfied by a line
    // that says 128.
    EXPECT_NE(header.find("#define part_TILE_COUNT " + std::to_string(c.count) + "\n"),
              std::string::npos)
        << header;
    // The array size is in bytes, 16 a tile: three tiles give part[48].
    const std::string size = "part[" + std::to_string(16 * c.count) + "]";
    EXPECT_NE(header.find("extern const unsigned char " + size + ";"), std::string::npos);
    EXPECT_NE(text.find("const unsigned char " + size + " = {"), std::string::npos);
    EXPECT_EQ(HexBytesOfLines(text, "/* tile", "0x"), expectedBytes);
    EXPECT_EQ(TileComments(text, "/* tile ", " */"), expectedNumbers);

    ASSERT_EQ(Run({"set.qnl", "part.asm", "--tiles", c.range}).exitCode, 0);
    const std::string assembly = FileBytes(PathOf("part.asm"));
    EXPECT_EQ(HexBytesOfLines(assembly, "\tdb ", "$"), expectedBytes);
    EXPECT_EQ(TileComments(assembly, "; tile ", "\n"), expectedNumbers);
  }
}

// Tiles come from one random set and go into another, so a tile in the wrong place or a neighbour
// overwritten shows up against the expected set built by hand.
TEST_F(Cli, IntoPlacesTheTilesReadInACopyOfTheSet) {
  const CharSet base = RandomSet(34);
  const CharSet other = RandomSet(35);
  Put("base.qnl", SetFileBytes(base));
  Put("three.2bpp", std::string(reinterpret_cast<const char*>(other.bytes), 48));
  CharSet expected = base;
  // Tile 0x10 is 16, so the three tiles fill bytes 256 to 303 and the rest stays as in the base
  // set.
  std::copy(other.bytes, other.bytes + 48, expected.bytes + 16 * 0x10);

  const Outcome placed = Run({"three.2bpp", "out.qnl", "--into", "base.qnl", "--at", "0x10"});
  ASSERT_EQ(placed.exitCode, 0) << placed.err;
  EXPECT_EQ(placed.out, "three.2bpp: read 3 tiles, placed as tiles 16 to 18 of base.qnl\n");
  EXPECT_TRUE(FileHolds(PathOf("out.qnl"), SetFileBytes(expected)));
  EXPECT_TRUE(FileHolds(PathOf("base.qnl"), SetFileBytes(base))) << "the set given changed";

  // The last places, to the set itself, in another form.
  CharSet atEnd = base;
  // 253 + 3 = 256, so the last tile lands exactly on number 255, the furthest start at which three
  // tiles fit.
  std::copy(other.bytes, other.bytes + 48, atEnd.bytes + 16 * 253);
  const Outcome last = Run({"three.2bpp", "out.2bpp", "--into=base.qnl", "--at=253"});
  ASSERT_EQ(last.exitCode, 0) << last.err;
  EXPECT_TRUE(FileHolds(PathOf("out.2bpp"), SetBytes(atEnd)));
  // The set is both source and output here. It has to be read in full before it is written, or the
  // tiles not replaced would be lost.
  const Outcome itself = Run({"three.2bpp", "base.qnl", "--into", "base.qnl", "--at", "253"});
  ASSERT_EQ(itself.exitCode, 0) << itself.err;
  EXPECT_TRUE(FileHolds(PathOf("base.qnl"), SetFileBytes(atEnd)));

  // Sprites read from an 8x16 sheet into the upper half.
  Put("base.qnl", SetFileBytes(base));
  // The base set was just put back because the run above wrote over it. The 128 tiles make 64
  // pairs, the first being 128 and 129. Placed again from 128 on, they must give the base set
  // unchanged, which holds only if reading undoes the pair order.
  ASSERT_EQ(Run({"base.qnl", "upper.png", "--tiles", "128-255", "--order", "8x16"}).exitCode, 0);
  const Outcome sprites =
      Run({"upper.png", "again.qnl", "--order", "8x16", "--into", "base.qnl", "--at", "128"});
  ASSERT_EQ(sprites.exitCode, 0) << sprites.err;
  EXPECT_TRUE(FileHolds(PathOf("again.qnl"), SetFileBytes(base)));
}

// The options are valid here, so the exit code is 1. The message names the file at fault, which is
// the --into file when that one cannot be opened or is no set file.
TEST_F(Cli, IntoRefusesWhatDoesNotFitOrCannotBeRead) {
  struct Case {
    const char* in;
    std::vector<std::string> options;
    const char* message;
  };
  // Three tiles from 254 would need 257 places, and so would a whole set from tile 1: both go one
  // past the end, the closest possible misses.
  const Case cases[] = {
      {"three.2bpp",
       {"--into", "base.qnl", "--at", "254"},
       "three.2bpp: holds 3 tiles, and from tile 254 on the set has 2 places left"},
      {"base.qnl",
       {"--into", "base.qnl", "--at", "1"},
       "base.qnl: holds 256 tiles, and from tile 1 on the set has 255 places left"},
      {"three.2bpp",
       {"--into", "missing.qnl"},
       "missing.qnl: cannot be opened: No such file or directory"},
      {"three.2bpp",
       {"--into", "three.2bpp"},
       "three.2bpp: is not a set file: its first 42 bytes are not the set file header"},
  };
  Put("base.qnl", SetFileBytes(RandomSet(36)));
  // 48 bytes are three whole tiles, so the file is good as input, and more than the 42 bytes that
  // the header message speaks of.
  Put("three.2bpp", std::string(48, '\x5a'));
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.options));
    std::vector<std::string> args = {c.in, "out.qnl"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, std::string("quarnel-convert: ") + c.message + "\n");
    EXPECT_EQ(DirEntries("."), (std::vector<std::string>{"base.qnl", "three.2bpp"}));
  }
}

// --- --info --------------------------------------------------------------

using Grid = std::array<std::array<int, 8>, 8>;  // [y][x]

Grid GridOf(const CharSet& set, int tile) {
  Grid grid{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) grid[y][x] = ColourAt(set, tile, x, y);
  }
  return grid;
}

// The grid as text, one digit a pixel: a key for a set of tiles.
std::string Key(const Grid& grid) {
  // Gives 64 digits, row by row. Each colour is a single digit from 0 to 3, so two keys are equal
  // exactly when the tiles are.
  std::string key;
  for (const auto& row : grid) {
    for (const int colour : row) key += static_cast<char>('0' + colour);
  }
  return key;
}

// acrossX swaps left and right, acrossY top and bottom, and both together make a half turn. Doing
// the same flip twice gives the tile back.
Grid Mirrored(const Grid& grid, bool acrossX, bool acrossY) {
  Grid out{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) out[y][x] = grid[acrossY ? 7 - y : y][acrossX ? 7 - x : x];
  }
  return out;
}

// Counts by a plain route of its own, one tile at a time through GridOf and Key, and returns the
// full text that --info should print, so the comparison covers the wording and order of lines too.
std::string ExpectedInfo(const CharSet& set) {
  std::set<std::string> unique;
  std::set<std::string> upToFlips;
  std::set<int> colours;
  int used = 0;
  int first = -1;
  int last = -1;
  for (int t = 0; t < kCharCount; ++t) {
    const Grid grid = GridOf(set, t);
    unique.insert(Key(grid));
    // The tile and its flips stand for one another: the set keeps the one
    // whose key sorts first.
    std::string least = Key(grid);
    // With the tile itself this covers all four orientations. Flipping any of the four leads to
    // the same four, so each has the same least key and the group adds one entry.
    for (const auto& [x, y] : {std::pair{true, false}, {false, true}, {true, true}}) {
      least = std::min(least, Key(Mirrored(grid, x, y)));
    }
    upToFlips.insert(least);
    bool blank = true;
    for (const auto& row : grid) {
      for (const int colour : row) {
        colours.insert(colour);
        blank = blank && colour == 0;
      }
    }
    if (!blank) {
      ++used;
      // The first number is set once while last moves on with each tile that is not blank. In a
      // blank set both stay -1, which is printed as none.
      if (first < 0) first = t;
      last = t;
    }
  }
  std::string colourList;
  // std::set iterates in ascending order, so colours 2 and 0 are listed as 0 2 whatever order the
  // tiles show them in.
  for (const int colour : colours) colourList += " " + std::to_string(colour);
  const auto number = [](int t) { return t < 0 ? std::string("none") : std::to_string(t); };
  // The blank tile counts as a unique one, so a blank set has 1 unique tile and 0 used. The 192
  // limit is held against the exact count, not the one up to flips.
  return "tiles used: " + std::to_string(used) +
         "\nunique tiles: " + std::to_string(unique.size()) +
         "\nunique tiles up to flips: " + std::to_string(upToFlips.size()) +
         "\ncolours used:" + colourList + "\nfirst tile used: " + number(first) +
         "\nlast tile used: " + number(last) +
         "\nfits 192 unique tiles: " + (unique.size() <= 192 ? "yes" : "no") + "\n";
}

// The inverse of GridOf: it writes all 16 bytes of the tile, so whatever was there is gone.
void PutGrid(CharSet& set, int tile, const Grid& grid) {
  for (int y = 0; y < 8; ++y) {
    uint8_t low = 0;
    uint8_t high = 0;
    for (int x = 0; x < 8; ++x) {
      // The colour's low bit goes to the first plane and its high bit to the second. Colour 2 at x
      // = 0 leaves low alone and sets 0x80 in high.
      low = static_cast<uint8_t>(low | ((grid[y][x] & 1) << (7 - x)));
      high = static_cast<uint8_t>(high | (((grid[y][x] >> 1) & 1) << (7 - x)));
    }
    set.bytes[16 * tile + 2 * y] = low;
    set.bytes[16 * tile + 2 * y + 1] = high;
  }
}

// Tiles 10..39 random, then copies and flips of them: each line of the
// table says which tile becomes which flip of which.
CharSet FlippedCopiesSet() {
  CharSet set;
  const CharSet random = RandomSet(37);
  for (int t = 10; t < 40; ++t)
    std::copy(random.bytes + 16 * t, random.bytes + 16 * (t + 1), set.bytes + 16 * t);
  struct Copy {
    int to;
    int from;
    bool x;
    bool y;
  };
  // The sources are tiles 10 to 39 and no target falls among them, so the copies do not build on
  // one another and the order of the lines does not matter.
  const Copy copies[] = {{50, 10, false, false}, {51, 10, true, false}, {52, 11, false, true},
                         {53, 12, true, true},   {54, 12, true, true},  {200, 13, true, false},
                         {201, 14, false, true}, {202, 10, true, true}, {240, 39, false, false}};
  for (const Copy& c : copies) PutGrid(set, c.to, Mirrored(GridOf(set, c.from), c.x, c.y));
  // A tile equal to its own X flip, and one equal to its Y flip.
  Grid symmetric{};
  // Fills the left half and mirrors it into the right: row 0 is 0 1 2 3 3 2 1 0. Row 7 starts 3 0
  // 1 2, so the tile equals its X flip but not its Y flip.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) symmetric[y][x] = symmetric[y][7 - x] = (x + y) % 4;
  }
  PutGrid(set, 60, symmetric);
  // Tile 61 is tile 60 turned upside down: two different tiles by exact count, one up to flips.
  PutGrid(set, 61, Mirrored(symmetric, false, true));
  return set;
}

// The first `unique` tiles differ (each holds its own number); the rest
// repeat tile 1.
CharSet UniqueSet(int unique) {
  CharSet set;
  for (int t = 0; t < kCharCount; ++t) {
    // Tile 1 has to be among the unique ones for the repeats to add nothing, so `unique` must be
    // at least 2.
    const int shown = t < unique ? t : 1;
    // The number goes in the low plane of row 0. Some of these tiles are flips of each other, such
    // as 1 and 128, so the count up to flips is below `unique` when both are in.
    set.bytes[16 * t] = static_cast<uint8_t>(shown);
    set.bytes[16 * t + 3] = static_cast<uint8_t>(shown >> 8);
  }
  return set;
}

// Compares --info with a fixed text where the answer is easy to see and with ExpectedInfo
// elsewhere. The sets with 192 and 193 unique tiles stand on either side of the limit.
TEST_F(Cli, InfoCountsWhatTheSetHolds) {
  struct Case {
    const char* what;
    CharSet set;
    const char* expected;  // spelled out where the case is simple
  };
  CharSet twoColours;
  twoColours.bytes[16 * 7 + 1] = 0x81;  // colour 2, in tile 7 only
  // Offset 9 is odd, so this is the high plane of row 4, and 0x10 is pixel 3, again colour 2. With
  // the blank tile that makes three unique tiles, and no flip turns two pixels into one.
  twoColours.bytes[16 * 9 + 9] = 0x10;
  const Case cases[] = {
      {"blank", CharSet{},
       "tiles used: 0\nunique tiles: 1\nunique tiles up to flips: 1\ncolours used: 0\n"
       "first tile used: none\nlast tile used: none\nfits 192 unique tiles: yes\n"},
      {"all colour 3", FilledSet(0xff),
       "tiles used: 256\nunique tiles: 1\nunique tiles up to flips: 1\ncolours used: 3\n"
       "first tile used: 0\nlast tile used: 255\nfits 192 unique tiles: yes\n"},
      {"colour 2 in two tiles", twoColours,
       "tiles used: 2\nunique tiles: 3\nunique tiles up to flips: 3\ncolours used: 0 2\n"
       "first tile used: 7\nlast tile used: 9\nfits 192 unique tiles: yes\n"},
      {"flipped copies", FlippedCopiesSet(), nullptr},
      {"random", RandomSet(38), nullptr},
      {"start-up", StartUpSet(), nullptr},
      {"192 unique", UniqueSet(192), nullptr},
      {"193 unique", UniqueSet(193), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string expected = c.expected ? c.expected : ExpectedInfo(c.set);
    // Where the text is spelled out, this holds ExpectedInfo to it, which gives grounds for using
    // its count in the cases without a text.
    EXPECT_EQ(ExpectedInfo(c.set), expected) << "the test's own count";
    Put("set.qnl", SetFileBytes(c.set));
    Put("set.chr", SetBytes(c.set));
    // The same set goes in with and without the set file header, and the report must not differ.
    for (const char* in : {"set.qnl", "set.chr"}) {
      const Outcome outcome = Run({"--info", in});
      EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
      EXPECT_EQ(outcome.out, expected) << in;
      EXPECT_EQ(outcome.err, "");
    }
  }
  // The known counts of the flipped copies: 30 random tiles and the blank;
  // 50 and 240 repeat tiles exactly, 53 and 54 are one tile, and the flips
  // fold into their originals; 60 and 61 are a tile and its Y flip.
  const std::string known = "tiles used: 41\nunique tiles: 39\nunique tiles up to flips: 32\n";
  // Used: 30 random, 9 copies and 2 symmetric tiles, 41. Unique: 30 and the blank, then 51, 52,
  // 53, 200, 201 and 202, then 60 and 61, 39. Up to flips: 31 and one for the symmetric pair, 32.
  // Just these first three lines are compared.
  EXPECT_EQ(ExpectedInfo(FlippedCopiesSet()).substr(0, known.size()), known);
}

TEST_F(Cli, InfoReadsAnyReadableFormAndRefusesABadOne) {
  const CharSet set = RandomSet(39);
  Put("set.qnl", SetFileBytes(set));
  ASSERT_EQ(Run({"set.qnl", "sheet.png", "--order", "8x16", "--palette", "gbstudio"}).exitCode, 0);
  // For a PNG, --info needs the order and palette it was written with, since both decide which
  // tiles are read from it.
  const Outcome png = Run({"--info", "sheet.png", "--order", "8x16", "--palette", "gbstudio"});
  EXPECT_EQ(png.exitCode, 0) << png.err;
  EXPECT_EQ(png.out, ExpectedInfo(set));

  // Five tiles read leave 251 blank ones, which count as one.
  Put("five", SetBytes(set).substr(0, 80));
  // The name has no ending to tell the form, so --from must give it.
  const Outcome raw = Run({"--info", "--from", "2bpp", "five"});
  EXPECT_EQ(raw.exitCode, 0) << raw.err;
  CharSet firstFive;
  // 80 bytes are five tiles of 16; the expected set has them at the start and blanks after.
  std::copy(set.bytes, set.bytes + 80, firstFive.bytes);
  EXPECT_EQ(raw.out, ExpectedInfo(firstFive));

  // One tile and one byte over, the smallest excess that is not a whole tile.
  Put("odd.2bpp", std::string(17, '\1'));
  const Outcome bad = Run({"--info", "odd.2bpp"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err,
            "quarnel-convert: odd.2bpp: holds 17 bytes, not a whole number of 16-byte tiles\n");
  EXPECT_EQ(bad.out, "");
  // The sheet is in the gbstudio colours, none of which is a grey of this palette, so reading must
  // fail on a pixel.
  const Outcome stray = Run({"--info", "sheet.png", "--palette", "grey"});
  EXPECT_EQ(stray.exitCode, 1);
  // rfind from position 0 tests that the message starts with this text. The coordinates are left
  // open, as they depend on the random tiles and the order of the scan.
  EXPECT_EQ(stray.err.rfind("quarnel-convert: sheet.png: pixel (", 0), 0u) << stray.err;
}

TEST_F(Cli, HelpNamesEveryPipelineOption) {
  const Outcome help = Run({"--help"});
  ASSERT_EQ(help.exitCode, 0);
  // Looks only for the words, so the help text can be reworded freely as long as each option and
  // value is still mentioned.
  for (const char* option : {"--palette", "grey", "gbstudio", "--order", "8x16", "--tiles",
                             "FIRST-LAST", "--into", "--at", "--info"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
