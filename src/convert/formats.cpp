// The converter's own forms of a set. Everything here works on bytes in
// memory, so the command line, the tests and the benchmarks share one path
// and only the final write touches the disk.
#include "convert/formats.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "base/ascii.h"

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The ending of the base name, from its last dot on; "" when it has none.
std::string_view Ending(std::string_view path) {
  const std::string_view base = BaseName(path);
  const std::size_t dot = base.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : base.substr(dot);
}

struct FormatWord {
  const char* word;
  Format format;
};

constexpr FormatWord kFormatWords[] = {
    {"qnl", Format::kSet}, {"inc", Format::kInclude}, {"2bpp", Format::kRaw}, {"chr", Format::kRaw},
    {"bin", Format::kRaw}, {"raw", Format::kRaw},     {"png", Format::kPng},  {"c", Format::kC},
    {"asm", Format::kAsm}, {"z80", Format::kAsm},
};

// C23's keywords include C89's; any of them would make the source unusable.
constexpr const char* kCKeywords[] = {
    "alignas",      "alignof",  "auto",          "bool",      "break",
    "case",         "char",     "const",         "constexpr", "continue",
    "default",      "do",       "double",        "else",      "enum",
    "extern",       "false",    "float",         "for",       "goto",
    "if",           "inline",   "int",           "long",      "nullptr",
    "register",     "restrict", "return",        "short",     "signed",
    "sizeof",       "static",   "static_assert", "struct",    "switch",
    "thread_local", "true",     "typedef",       "typeof",    "typeof_unqual",
    "union",        "unsigned", "void",          "volatile",  "while",
};

// The keywords that C99, C11 and C23 spell with '_' and a capital: such
// names are reserved in every version of C, so a compiler may know them in
// any mode. And two words of the same effect that are no keywords of the
// standard: _Pragma, an operator of every C99 preprocessor, and asm, a
// keyword of GNU C, which a plain `cc` speaks.
constexpr const char* kMoreCKeywords[] = {
    "_Alignas",    "_Alignof",       "_Atomic",       "_BitInt",  "_Bool",      "_Complex",
    "_Decimal128", "_Decimal32",     "_Decimal64",    "_Generic", "_Imaginary", "_Noreturn",
    "_Pragma",     "_Static_assert", "_Thread_local", "asm",
};

bool IsIdentifierStart(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
}

bool IsIdentifierChar(char ch) { return IsIdentifierStart(ch) || (ch >= '0' && ch <= '9'); }

bool IsCKeyword(std::string_view text) {
  const auto is = [text](const char* keyword) { return text == keyword; };
  return std::any_of(std::begin(kCKeywords), std::end(kCKeywords), is) ||
         std::any_of(std::begin(kMoreCKeywords), std::end(kMoreCKeywords), is);
}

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

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  ch = AsciiLower(ch);
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

void AppendHexByte(std::string& out, std::string_view prefix, uint8_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out += prefix;
  out += kDigits[value >> 4];
  out += kDigits[value & 15];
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

std::optional<Format> FormatFromFileName(std::string_view path) {
  const std::string_view ending = Ending(path);
  if (ending.size() < 2) {
    return std::nullopt;
  }
  const std::string_view word = ending.substr(1);
  // "raw" is only a word for --from and --to: as an ending it says too little.
  if (EqualsIgnoringCase(word, "raw")) {
    return std::nullopt;
  }
  for (const FormatWord& entry : kFormatWords) {
    if (EqualsIgnoringCase(word, entry.word)) {
      return entry.format;
    }
  }
  return std::nullopt;
}

std::optional<Format> FormatFromWord(std::string_view word) {
  for (const FormatWord& entry : kFormatWords) {
    if (EqualsIgnoringCase(word, entry.word)) {
      return entry.format;
    }
  }
  return std::nullopt;
}

const char* FormatTitle(Format format) {
  switch (format) {
    case Format::kSet:
      return "a set file";
    case Format::kInclude:
      return "an include file";
    case Format::kRaw:
      return "a raw tile file";
    case Format::kPng:
      return "a PNG image";
    case Format::kC:
      return "a C source";
    case Format::kAsm:
      return "an assembler source";
  }
  return "a file";
}

bool CanRead(Format format) {
  return format == Format::kSet || format == Format::kRaw || format == Format::kPng;
}

bool ParseRawTiles(const uint8_t* data, std::size_t size, CharSet& set, int& tileCount,
                   std::string& fault) {
  if (size == 0) {
    fault = "is empty: it holds no tiles";
    return false;
  }
  if (size % kCharBytes != 0) {
    fault = "holds " + std::to_string(size) + " bytes, not a whole number of 16-byte tiles";
    return false;
  }
  if (size > kCharSetBytes) {
    fault = "holds " + std::to_string(size / kCharBytes) + " tiles; a set has at most 256";
    return false;
  }
  set = CharSet{};
  std::copy(data, data + size, set.bytes);
  tileCount = static_cast<int>(size / kCharBytes);
  return true;
}

std::string FormatRawTiles(const CharSet& set) {
  return std::string(reinterpret_cast<const char*>(set.bytes), kCharSetBytes);
}

CLabelFault CheckCLabel(std::string_view text) {
  if (text.empty() || !IsIdentifierStart(text[0]) ||
      !std::all_of(text.begin(), text.end(), IsIdentifierChar)) {
    return CLabelFault::kNotAName;
  }
  if (IsCKeyword(text)) {
    return CLabelFault::kKeyword;
  }
  // C leaves every name that starts so to the compiler: sdcc's __at and
  // __banked, GNU C's __attribute__, the predefined __LINE__ and the like.
  if (text.size() >= 2 && text[0] == '_' && text[1] == '_') {
    return CLabelFault::kCompilersOwn;
  }
  return CLabelFault::kNone;
}

bool IsCIdentifier(std::string_view text) { return CheckCLabel(text) == CLabelFault::kNone; }

std::string CIdentifierFromPath(std::string_view path) {
  std::string_view base = BaseName(path);
  base.remove_suffix(Ending(path).size());
  std::string name;
  for (const char ch : base) {
    name += IsIdentifierChar(ch) ? ch : '_';
  }
  // Underscores alone say nothing, and "_" would make the header's
  // _TILE_COUNT macro a name of the compiler's.
  const std::size_t letters = name.find_first_not_of('_');
  if (letters == std::string::npos) {
    return "tiles";
  }
  if (!IsIdentifierStart(name[0])) {
    name.insert(0, "_");
  }
  // Two leading underscores make a name the compiler's, one does not: the
  // rest of the name is kept as it is.
  if (letters > 1) {
    name.erase(0, letters - 1);
  }
  if (IsCKeyword(name)) {
    name += '_';
  }
  return name;
}

std::string FormatCSource(const CharSet& set, std::string_view label, std::string_view headerName) {
  std::string out;
  out.reserve(24000);
  out += "/* 256 Game Boy tiles of 8x8 pixels, 2 bits a pixel, 16 bytes a tile,\n";
  out += "   as video memory holds them. Written by quarnel-convert. */\n";
  out += "#include \"";
  out += headerName;
  out += "\"\n\nconst unsigned char ";
  out += label;
  out += "[4096] = {\n";
  for (int c = 0; c < kCharCount; ++c) {
    out += "  ";
    for (int k = 0; k < kCharBytes; ++k) {
      AppendHexByte(out, "0x", set.bytes[kCharBytes * c + k]);
      out += ',';
    }
    out += " /* tile " + std::to_string(c) + " */\n";
  }
  out += "};\n";
  return out;
}

std::string FormatCHeader(std::string_view label) {
  const std::string guard = "QUARNEL_TILES_" + std::string(label) + "_H";
  std::string out;
  out += "/* The tiles written by quarnel-convert beside this header. */\n";
  out += "#ifndef " + guard + "\n#define " + guard + "\n\n";
  out += "#define " + std::string(label) + "_TILE_COUNT 256\n\n";
  out += "extern const unsigned char " + std::string(label) + "[4096];\n\n";
  out += "#endif\n";
  return out;
}

std::string HeaderPathFor(std::string_view sourcePath) {
  std::string_view stem = sourcePath;
  stem.remove_suffix(Ending(sourcePath).size());
  return std::string(stem) + ".h";
}

std::string HeaderNameFor(std::string_view sourcePath) {
  return std::string(BaseName(HeaderPathFor(sourcePath)));
}

bool IsIncludeName(std::string_view name) {
  if (name.empty()) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // A newline or a '"' ends the name; the standard leaves ' and \ in it
    // undefined (a backslash is a separator to some compilers); no control
    // character is a character of C's source.
    if (byte < 0x20 || byte == 0x7f || byte == '"' || byte == '\'' || byte == '\\') {
      return false;
    }
    // A trigraph is replaced before the name is read, in every strict mode
    // up to C17: "a??/b.h" is looked for as "a\b.h".
    if (byte == '?' && i + 2 < name.size() && name[i + 1] == '?' &&
        std::string_view("=(/)'<!>-").find(name[i + 2]) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

std::string FormatAsmSource(const CharSet& set, std::string_view label) {
  std::string out;
  out.reserve(24000);
  out += "; 256 Game Boy tiles of 8x8 pixels, 2 bits a pixel, 16 bytes a tile,\n";
  out += "; as video memory holds them. Written by quarnel-convert.\n";
  out += label;
  out += ":\n";
  for (int c = 0; c < kCharCount; ++c) {
    out += "\tdb ";
    for (int k = 0; k < kCharBytes; ++k) {
      if (k > 0) out += ',';
      AppendHexByte(out, "$", set.bytes[kCharBytes * c + k]);
    }
    out += " ; tile " + std::to_string(c) + "\n";
  }
  return out;
}

GreyImage ImageFromSet(const CharSet& set, int columns) {
  GreyImage image;
  image.width = 8 * columns;
  image.height = 8 * (kCharCount / columns);
  image.levels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int c = 0; c < kCharCount; ++c) {
    const int left = 8 * (c % columns);
    const int top = 8 * (c / columns);
    for (int y = 0; y < 8; ++y) {
      uint8_t* row = image.levels.data() + static_cast<std::size_t>(top + y) * image.width + left;
      for (int x = 0; x < 8; ++x) {
        row[x] = static_cast<uint8_t>(3 - GetPixel(set, c, x, y));
      }
    }
  }
  return image;
}

bool CheckImageSize(int width, int height, std::string& fault) {
  if (width % 8 != 0) {
    fault = "is " + std::to_string(width) + " pixels wide, which is not a multiple of 8";
    return false;
  }
  if (height % 8 != 0) {
    fault = "is " + std::to_string(height) + " pixels high, which is not a multiple of 8";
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

bool SetFromImage(const RgbaImage& image, const std::optional<std::array<Rgb, 4>>& palette,
                  CharSet& set, int& tileCount, std::string& fault) {
  if (!CheckImageSize(image.width, image.height, fault)) {
    return false;
  }
  const std::size_t pixelCount = static_cast<std::size_t>(image.width) * image.height;
  const uint8_t* pixels = image.pixels.data();

  // Which rule gives the colours: the palette; with transparency, the
  // opaque colours lightest first from colour 1, as for a sprite; the grey
  // bins; or (as soon as one colour is not a grey) the image's own colours,
  // lightest first. Only five distinct colours are kept: one more than any
  // rule allows.
  enum class Rule { kPalette, kGreys, kLightestFirst };
  Rule rule = palette ? Rule::kPalette : Rule::kGreys;
  std::array<uint32_t, 5> seen{};
  std::size_t seenCount = 0;
  PixelColor firstColour = 0;
  if (!palette) {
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
        rule = Rule::kLightestFirst;
      }
      const auto seenEnd = seen.begin() + static_cast<std::ptrdiff_t>(seenCount);
      if (seenCount < seen.size() && std::find(seen.begin(), seenEnd, last) == seenEnd) {
        seen[seenCount++] = last;
      }
    }
    if (transparent) {
      rule = Rule::kLightestFirst;
      firstColour = 1;
      if (seenCount > 3) {
        fault = "has " + std::to_string(CountColours(image)) +
                " colours besides its transparent pixels; with transparency a tile has at most 3";
        return false;
      }
    } else if (rule == Rule::kLightestFirst && seenCount > 4) {
      fault = "has " + std::to_string(CountColours(image)) +
              " colours, not all of them grey; a tile has at most 4";
      return false;
    }
    // At most four: an insertion sort, lightest first, ties by value.
    const auto lighter = [](uint32_t a, uint32_t b) {
      const int la = Luminance(a);
      const int lb = Luminance(b);
      return la != lb ? la > lb : a > b;
    };
    for (std::size_t k = 1; k < seenCount; ++k) {
      for (std::size_t m = k; m > 0 && lighter(seen[m], seen[m - 1]); --m) {
        std::swap(seen[m], seen[m - 1]);
      }
    }
  } else {
    for (std::size_t k = 0; k < 4; ++k) {
      seen[k] = PackRgb((*palette)[k]);
    }
    seenCount = 4;
  }

  CharSet result;
  const int columns = image.width / 8;
  tileCount = columns * (image.height / 8);
  uint32_t lastPacked = 0;
  PixelColor lastColour = -1;
  for (int c = 0; c < tileCount; ++c) {
    const int left = 8 * (c % columns);
    const int top = 8 * (c / columns);
    for (int y = 0; y < 8; ++y) {
      const uint8_t* row = pixels + 4 * (static_cast<std::size_t>(top + y) * image.width + left);
      for (int x = 0; x < 8; ++x) {
        const uint8_t* pixel = row + 4 * x;
        if (!IsOpaque(pixel)) {
          continue;
        }
        const uint32_t packed = PackRgb(pixel);
        if (lastColour < 0 || packed != lastPacked) {
          if (rule == Rule::kGreys) {
            lastColour = 3 - pixel[0] / 64;
          } else {
            const auto seenEnd = seen.begin() + static_cast<std::ptrdiff_t>(seenCount);
            const auto at = std::find(seen.begin(), seenEnd, packed);
            if (at == seenEnd) {
              fault = "has the colour " + HexColour(packed) + ", which is not in --palette";
              return false;
            }
            lastColour = static_cast<PixelColor>(firstColour + (at - seen.begin()));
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
      const int digit = HexDigit(text[d]);
      if (digit < 0) return false;
      packed = (packed << 4) | static_cast<uint32_t>(digit);
    }
    palette[k] = UnpackRgb(packed);
    text.remove_prefix(6);
  }
  return text.empty();
}
