// The icon files the build renders, and those committed for the page: each
// size present, square, in exactly the picture's four shades, every pixel of
// the 8x8 picture a square of whole pixels; the SVG the same squares. The
// picture and its colours are written out here rather than taken from the
// program.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <regex>
#include <set>
#include <string>

#include "convert/png_io.h"
#include "support/file_test_support.h"

namespace {

constexpr const char* kArt[8] = {"01111110", "12222221", "12322321", "12222221",
                                 "12322321", "12233221", "12222221", "01111110"};
// The four shades as 8-bit RGB, lightest first.
constexpr std::array<std::array<uint8_t, 3>, 4> kShades = {
    {{0x8E, 0xAA, 0x00}, {0x65, 0x8E, 0x18}, {0x41, 0x79, 0x30}, {0x2C, 0x59, 0x51}}};

std::string IconPath(int size) {
  return std::string(QUARNEL_ICON_DIR) + "/quarnel-" + std::to_string(size) + ".png";
}

TEST(Icons, EverySizeIsThePictureInWholePixels) {
  for (const int size : {16, 24, 32, 48, 64, 128, 192, 256, 512}) {
    SCOPED_TRACE(size);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(IconPath(size), bytes)) << "no " << IconPath(size);
    RgbaImage image;
    std::string fault;
    ASSERT_TRUE(
        DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, fault))
        << fault;
    ASSERT_EQ(image.width, size);
    ASSERT_EQ(image.height, size);
    std::set<std::array<uint8_t, 4>> colours;
    int wrong = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const uint8_t* p = &image.pixels[4 * (static_cast<std::size_t>(y) * size + x)];
        colours.insert({p[0], p[1], p[2], p[3]});
        const auto& want = kShades[kArt[y * 8 / size][x * 8 / size] - '0'];
        if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || p[3] != 255) ++wrong;
      }
    }
    EXPECT_EQ(colours.size(), 4U) << "colours in the icon";
    EXPECT_EQ(wrong, 0) << "pixels that are not the picture's";
  }
}

TEST(Icons, TheSvgIsThePicturesSquares) {
  std::string svg;
  ASSERT_TRUE(ReadWholeFile(std::string(QUARNEL_ICON_DIR) + "/quarnel.svg", svg));
  EXPECT_NE(svg.find("viewBox=\"0 0 8 8\""), std::string::npos);
  EXPECT_NE(svg.find("shape-rendering=\"crispEdges\""), std::string::npos);
  const std::regex rect(
      "<rect x=\"(\\d)\" y=\"(\\d)\" width=\"1\" height=\"1\" fill=\"#([0-9a-f]{6})\"/>");
  std::set<std::pair<int, int>> seen;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator();
       ++it) {
    const int x = std::stoi((*it)[1]);
    const int y = std::stoi((*it)[2]);
    const auto& want = kShades[kArt[y][x] - '0'];
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", want[0], want[1], want[2]);
    EXPECT_EQ((*it)[3].str(), hex) << "the square at " << x << "," << y;
    EXPECT_TRUE(seen.insert({x, y}).second) << "two squares at " << x << "," << y;
  }
  EXPECT_EQ(seen.size(), 64U);
  EXPECT_EQ(svg.find("<image"), std::string::npos) << "a bitmap in the SVG";
}

// The page's build runs no program: its icons are committed, and must be
// what the desktop build renders.
TEST(Icons, ThePagesIconsAreTheRenderedOnes) {
  const std::pair<const char*, int> committed[] = {
      {"quarnel.png", 32}, {"quarnel-192.png", 192}, {"quarnel-512.png", 512}};
  for (const auto& [name, size] : committed) {
    SCOPED_TRACE(name);
    std::string rendered;
    ASSERT_TRUE(ReadWholeFile(IconPath(size), rendered));
    EXPECT_TRUE(FileHolds(std::string(QUARNEL_WEB_DIR) + "/" + name, rendered))
        << "copy " << IconPath(size) << " there";
  }
}

}  // namespace
