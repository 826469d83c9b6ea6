// Renders the editor's icons from its own start-up screen: the editor starts
// on a display that exists only in memory, and a square of that picture is
// scaled up into each icon size. Built and run at build time, so the icons
// always show the screen the editor really draws.
//
// Usage: quarnel_render_icon OUTDIR [--screen FILE]
//   writes OUTDIR/quarnel-64.png and OUTDIR/quarnel-256.png; --screen also
//   writes the whole 320x200 screen.
#include <cstdio>
#include <string>
#include <vector>

#include "convert/png_io.h"
#include "files/host_file.h"
#include "pc/headless/pc_headless.h"
#include "pc/pc.h"
#include "pc/vga_palette.h"
#include "screen/strip.h"
#include "shell/editor.h"

namespace {

// The part of the screen the icons show: the slot of the zoomed strip just
// right of the current character, which at start-up holds character 1, the
// font's smiling face, enlarged four times with the gaps between its dots.
// Its 32 pixels scale to both icon sizes by whole numbers.
constexpr int kCropLeft = kStripSlotLeft[5];
constexpr int kCropTop = kStripTop;
constexpr int kCropSize = 32;

struct IconSize {
  int pixels;
  const char* fileName;
};

constexpr IconSize kIconSizes[] = {{64, "quarnel-64.png"}, {256, "quarnel-256.png"}};

// The screen as 8-bit RGB, through the palette the editor loaded.
std::vector<uint8_t> ScreenRgb(const uint8_t* screen) {
  const std::array<ShadeEntry, 256>& palette = HeadlessPalette();
  std::vector<uint8_t> rgb(3 * kScreenBytes);
  for (int i = 0; i < kScreenBytes; ++i) {
    const ShadeEntry& entry = palette[screen[i]];
    rgb[3 * i] = Dac6To8(entry.red);
    rgb[3 * i + 1] = Dac6To8(entry.green);
    rgb[3 * i + 2] = Dac6To8(entry.blue);
  }
  return rgb;
}

// The crop scaled to `size` by the nearest pixel, so the pixels stay sharp.
std::vector<uint8_t> Crop(const std::vector<uint8_t>& rgb, int size) {
  std::vector<uint8_t> icon(3 * static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int sx = kCropLeft + x * kCropSize / size;
      const int sy = kCropTop + y * kCropSize / size;
      for (int k = 0; k < 3; ++k) {
        icon[3 * (static_cast<std::size_t>(y) * size + x) + k] =
            rgb[3 * (static_cast<std::size_t>(sy) * kScreenWidth + sx) + k];
      }
    }
  }
  return icon;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  std::string png;
  std::string fault;
  if (!EncodeRgbPng(width, height, rgb.data(), png, fault) ||
      !WriteFileAtomically(path, png.data(), png.size())) {
    std::fprintf(stderr, "quarnel_render_icon: cannot write %s %s\n", path.c_str(), fault.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--screen")) {
    std::fputs("usage: quarnel_render_icon OUTDIR [--screen FILE]\n", stderr);
    return 2;
  }
  int exitCode = 0;
  if (!StartUp(exitCode)) {
    return exitCode;
  }
  const std::vector<uint8_t> rgb = ScreenRgb(PcFramebuffer());
  bool ok = true;
  for (const IconSize& size : kIconSizes) {
    ok = WritePng(std::string(argv[1]) + "/" + size.fileName, size.pixels, size.pixels,
                  Crop(rgb, size.pixels)) &&
         ok;
  }
  if (argc == 4) {
    ok = WritePng(argv[3], kScreenWidth, kScreenHeight, rgb) && ok;
  }
  return ok ? 0 : 1;
}
