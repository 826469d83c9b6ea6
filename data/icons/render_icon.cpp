// Renders the program's icons from its one 8x8 picture (src/pc/app_icon.h):
// a PNG for each size, every pixel of the picture a square of whole pixels,
// and a scalable SVG of the same squares. Built and run at build time, so
// the files always show the picture the window's icon shows.
//
// Usage: quarnel_render_icon OUTDIR [--screen FILE]
//   writes OUTDIR/quarnel-SIZE.png for each size and OUTDIR/quarnel.svg;
//   --screen also writes the editor's whole 320x200 start-up screen, drawn
//   on a display that exists only in memory.
#include <cstdio>
#include <string>
#include <vector>

#include "convert/png_io.h"
#include "files/host_file.h"
#include "pc/app_icon.h"
#include "pc/headless/pc_headless.h"
#include "pc/pc.h"
#include "pc/vga_palette.h"
#include "shell/editor.h"

namespace {

// The desktop's hicolor sizes, and the page's 192 and 512 for a phone's
// home screen.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 192, 256, 512};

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

bool WriteFile(const std::string& path, const std::string& bytes) {
  if (!WriteFileAtomically(path, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "quarnel_render_icon: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  std::string png;
  std::string fault;
  if (!EncodeRgbPng(width, height, rgb.data(), png, fault)) {
    std::fprintf(stderr, "quarnel_render_icon: cannot encode %s: %s\n", path.c_str(),
                 fault.c_str());
    return false;
  }
  return WriteFile(path, png);
}

// One square a pixel, drawn edge to edge without smoothing.
std::string Svg() {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 8 8\""
      " shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < kAppIconArtSize; ++y) {
    for (int x = 0; x < kAppIconArtSize; ++x) {
      const std::array<uint8_t, 3> c = AppIconColor(AppIconShade(x, y));
      char rect[96];
      std::snprintf(rect, sizeof rect,
                    "  <rect x=\"%d\" y=\"%d\" width=\"1\" height=\"1\" fill=\"#%02x%02x%02x\"/>\n",
                    x, y, c[0], c[1], c[2]);
      svg += rect;
    }
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--screen")) {
    std::fputs("usage: quarnel_render_icon OUTDIR [--screen FILE]\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  for (const int size : kIconSizes) {
    ok =
        WritePng(dir + "/quarnel-" + std::to_string(size) + ".png", size, size, AppIconRgb(size)) &&
        ok;
  }
  ok = WriteFile(dir + "/quarnel.svg", Svg()) && ok;
  if (argc == 4) {
    int exitCode = 0;
    if (!StartUp(exitCode)) {
      return exitCode;
    }
    ok = WritePng(argv[3], kScreenWidth, kScreenHeight, ScreenRgb(PcFramebuffer())) && ok;
  }
  return ok ? 0 : 1;
}
