// The image rules: where each tile sits in a picture, and which of the four
// colours each pixel of an image is.
#include "convert/images.h"

#include <algorithm>
#include <cstdio>

#include "base/ascii.h"

namespace {

// Pixel (x, y) of the image as one number, for sorting and look-up.
uint32_t PackRgb(const uint8_t* pixel) {
  return (uint32_t{pixel[0]} << 16) | (uint32_t{pixel[1]} << 8) | pixel[2];
}

uint32_t PackRgb(const Rgb& c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

Rgb UnpackRgb(uint32_t packed) {
  return {static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 8),
          static_cast<uint8_t>(packed)};
}

bool IsGrey(uint32_t packed) {
  const Rgb c = UnpackRgb(packed);
  return c.r == c.g && c.g == c.b;
}

// ITU-R BT.601 weights, the usual measure of how light a colour looks.
int Luminance(uint32_t packed) {
  const Rgb c = UnpackRgb(packed);
  return 299 * c.r + 587 * c.g + 114 * c.b;
}

std::string HexColour(uint32_t packed) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(packed));
  return text;
}

// A pixel at least half opaque shows its colour, one more than half
// transparent shows what is behind it: taken so, the tiles look as the image
// does in a paint program. Game Boy tiles have nothing in between.
constexpr uint8_t kOpaqueAlphaMin = 128;

bool IsOpaque(const uint8_t* pixel) { return pixel[3] >= kOpaqueAlphaMin; }

// The number of distinct opaque colours, for the message that refuses an
// image with too many.
std::size_t CountColours(const RgbaImage& image) {
  std::vector<uint32_t> colours;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    if (IsOpaque(image.pixels.data() + i)) {
      colours.push_back(PackRgb(image.pixels.data() + i));
    }
  }
  std::sort(colours.begin(), colours.end());
  return static_cast<std::size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

}  // namespace

namespace {

// Where tile `k` of an image (counted from the image's first) has its top
// left pixel.
void TileOrigin(const TileLayout& layout, int k, int& left, int& top) {
  if (layout.order == TileOrder::kRows) {
    left = 8 * (k % layout.columns);
    top = 8 * (k / layout.columns);
  } else {
    const int pair = k / 2;
    left = 8 * (pair % layout.columns);
    top = 16 * (pair / layout.columns) + 8 * (k % 2);
  }
}

}  // namespace

GreyImage ImageFromSet(const CharSet& set, int columns) {
  return ImageFromTiles(set, {TileOrder::kRows, columns}, {});
}

GreyImage ImageFromTiles(const CharSet& set, const TileLayout& layout, const TileRange& range) {
  GreyImage image;
  image.width = 8 * layout.columns;
  if (layout.order == TileOrder::kRows) {
    image.height = 8 * ((range.count + layout.columns - 1) / layout.columns);
  } else {
    const int pairs = (range.count + 1) / 2;
    image.height = 16 * ((pairs + layout.columns - 1) / layout.columns);
  }
  // Level 3 is colour 0, which fills what no tile covers.
  image.levels.assign(static_cast<std::size_t>(image.width) * image.height, 3);
  for (int k = 0; k < range.count; ++k) {
    const int c = range.first + k;
    int left = 0;
    int top = 0;
    TileOrigin(layout, k, left, top);
    for (int y = 0; y < 8; ++y) {
      uint8_t* row = image.levels.data() + static_cast<std::size_t>(top + y) * image.width + left;
      for (int x = 0; x < 8; ++x) {
        row[x] = static_cast<uint8_t>(3 - GetPixel(set, c, x, y));
      }
    }
  }
  return image;
}

std::vector<uint8_t> RgbFromImage(const GreyImage& image, const std::array<Rgb, 4>& palette) {
  std::vector<uint8_t> rgb(3 * image.levels.size());
  for (std::size_t i = 0; i < image.levels.size(); ++i) {
    const Rgb& colour = palette[3 - image.levels[i]];
    rgb[3 * i] = colour.r;
    rgb[3 * i + 1] = colour.g;
    rgb[3 * i + 2] = colour.b;
  }
  return rgb;
}

bool CheckImageSize(int width, int height, std::string& fault, TileOrder order) {
  if (width % 8 != 0) {
    fault = "is " + std::to_string(width) + " pixels wide, which is not a multiple of 8";
    return false;
  }
  if (height % 8 != 0) {
    fault = "is " + std::to_string(height) + " pixels high, which is not a multiple of 8";
    return false;
  }
  if (order == TileOrder::kPairs && height % 16 != 0) {
    fault = "is " + std::to_string(height) +
            " pixels high, which is not a multiple of 16, as 8x16 tiles need";
    return false;
  }
  const long tiles = static_cast<long>(width / 8) * (height / 8);
  if (tiles > kCharCount) {
    fault = "holds " + std::to_string(tiles) + " tiles (" + std::to_string(width / 8) + " by " +
            std::to_string(height / 8) + "); a set has at most 256";
    return false;
  }
  return true;
}

namespace {

// Which rule gives the colours: the palette; with transparency, the opaque
// colours lightest first from colour 1, as for a sprite; the grey bins; or
// (as soon as one colour is not a grey) the image's own colours, lightest
// first. Only five distinct colours are kept: one more than any rule allows.
enum class Rule { kPalette, kGreys, kLightestFirst };

struct ColourRule {
  Rule rule = Rule::kGreys;
  std::array<uint32_t, 5> seen{};
  std::size_t seenCount = 0;
  PixelColor firstColour = 0;
};

// At most four: an insertion sort, lightest first, ties by value.
void SortLightestFirst(ColourRule& rule) {
  const auto lighter = [](uint32_t a, uint32_t b) {
    const int la = Luminance(a);
    const int lb = Luminance(b);
    return la != lb ? la > lb : a > b;
  };
  for (std::size_t k = 1; k < rule.seenCount; ++k) {
    for (std::size_t m = k; m > 0 && lighter(rule.seen[m], rule.seen[m - 1]); --m) {
      std::swap(rule.seen[m], rule.seen[m - 1]);
    }
  }
}

// The rule an image without a palette follows, from its own colours.
bool RuleFromImage(const RgbaImage& image, ColourRule& rule, std::string& fault) {
  const std::size_t pixelCount = static_cast<std::size_t>(image.width) * image.height;
  const uint8_t* pixels = image.pixels.data();
  bool transparent = false;
  bool any = false;
  uint32_t last = 0;
  for (std::size_t i = 0; i < pixelCount; ++i) {
    const uint8_t* pixel = pixels + 4 * i;
    if (!IsOpaque(pixel)) {
      transparent = true;
      continue;
    }
    if (any && PackRgb(pixel) == last) {
      continue;
    }
    any = true;
    last = PackRgb(pixel);
    if (!IsGrey(last)) {
      rule.rule = Rule::kLightestFirst;
    }
    const auto seenEnd = rule.seen.begin() + static_cast<std::ptrdiff_t>(rule.seenCount);
    if (rule.seenCount < rule.seen.size() &&
        std::find(rule.seen.begin(), seenEnd, last) == seenEnd) {
      rule.seen[rule.seenCount++] = last;
    }
  }
  if (transparent) {
    rule.rule = Rule::kLightestFirst;
    rule.firstColour = 1;
    if (rule.seenCount > 3) {
      fault = "has " + std::to_string(CountColours(image)) +
              " colours besides its transparent pixels; with transparency a tile has at most 3";
      return false;
    }
  } else if (rule.rule == Rule::kLightestFirst && rule.seenCount > 4) {
    fault = "has " + std::to_string(CountColours(image)) +
            " colours, not all of them grey; a tile has at most 4";
    return false;
  }
  SortLightestFirst(rule);
  return true;
}

ColourRule RuleFromPalette(const std::array<Rgb, 4>& palette) {
  ColourRule rule;
  rule.rule = Rule::kPalette;
  for (std::size_t k = 0; k < 4; ++k) {
    rule.seen[k] = PackRgb(palette[k]);
  }
  rule.seenCount = 4;
  return rule;
}

// Every opaque pixel's colour by the rule; transparent pixels stay colour 0.
bool ApplyRule(const RgbaImage& image, const ColourRule& rule, TileOrder order, CharSet& set,
               int& tileCount, std::string& fault) {
  const uint8_t* pixels = image.pixels.data();
  CharSet result;
  const TileLayout layout = {order, image.width / 8};
  tileCount = layout.columns * (image.height / 8);
  uint32_t lastPacked = 0;
  PixelColor lastColour = -1;
  const auto seenEnd = rule.seen.begin() + static_cast<std::ptrdiff_t>(rule.seenCount);
  for (int c = 0; c < tileCount; ++c) {
    int left = 0;
    int top = 0;
    TileOrigin(layout, c, left, top);
    for (int y = 0; y < 8; ++y) {
      const uint8_t* row = pixels + 4 * (static_cast<std::size_t>(top + y) * image.width + left);
      for (int x = 0; x < 8; ++x) {
        const uint8_t* pixel = row + 4 * x;
        if (!IsOpaque(pixel)) {
          continue;
        }
        const uint32_t packed = PackRgb(pixel);
        if (lastColour < 0 || packed != lastPacked) {
          if (rule.rule == Rule::kGreys) {
            lastColour = 3 - pixel[0] / 64;
          } else {
            const auto at = std::find(rule.seen.begin(), seenEnd, packed);
            if (at == seenEnd) {
              fault = "pixel (" + std::to_string(left + x) + ", " + std::to_string(top + y) +
                      ") is " + HexColour(packed).substr(1) +
                      ", which is not one of the palette's four colours";
              return false;
            }
            lastColour = static_cast<PixelColor>(rule.firstColour + (at - rule.seen.begin()));
          }
          lastPacked = packed;
        }
        if (lastColour != 0) {
          SetPixel(result, c, x, y, lastColour);
        }
      }
    }
  }
  set = result;
  return true;
}

}  // namespace

bool SetFromImage(const RgbaImage& image, const std::optional<std::array<Rgb, 4>>& palette,
                  CharSet& set, int& tileCount, std::string& fault, TileOrder order) {
  if (!CheckImageSize(image.width, image.height, fault, order)) {
    return false;
  }
  ColourRule rule;
  if (palette) {
    rule = RuleFromPalette(*palette);
  } else if (!RuleFromImage(image, rule, fault)) {
    return false;
  }
  return ApplyRule(image, rule, order, set, tileCount, fault);
}

bool CheckPaletteColoursDiffer(const std::array<Rgb, 4>& palette, std::string& fault) {
  for (std::size_t k = 1; k < palette.size(); ++k) {
    for (std::size_t m = 0; m < k; ++m) {
      if (palette[k] == palette[m]) {
        fault = "gives the colour " + HexColour(PackRgb(palette[k])) + " twice, as colours " +
                std::to_string(m) + " and " + std::to_string(k);
        return false;
      }
    }
  }
  return true;
}

bool ParsePalette(std::string_view text, std::array<Rgb, 4>& palette) {
  if (text == "grey") {
    palette = kGreyPalette;
    return true;
  }
  if (text == "gbstudio") {
    palette = kGbStudioPalette;
    return true;
  }
  for (int k = 0; k < 4; ++k) {
    if (k > 0) {
      if (text.empty() || text[0] != ',') return false;
      text.remove_prefix(1);
    }
    if (!text.empty() && text[0] == '#') {
      text.remove_prefix(1);
    }
    if (text.size() < 6) return false;
    uint32_t packed = 0;
    for (int d = 0; d < 6; ++d) {
      const int digit = HexDigitValue(text[d]);
      if (digit < 0) return false;
      packed = (packed << 4) | static_cast<uint32_t>(digit);
    }
    palette[k] = UnpackRgb(packed);
    text.remove_prefix(6);
  }
  return text.empty();
}
