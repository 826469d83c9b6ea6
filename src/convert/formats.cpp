// The converter's own forms of a set. Everything here works on bytes in
// memory, so the command line, the tests and the benchmarks share one path
// and only the final write touches the disk.
#include "convert/formats.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "base/ascii.h"
#include "convert/c_predefined_macros.h"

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

// The words RGBDS 1.0's lexer takes as keywords, in any letter case, one
// space between each two: as a label each is a syntax error to rgbasm
// (instructions, registers, conditions, directives, functions and section
// types alike).
constexpr std::string_view kAsmKeywords =
    "ADC ADD AND BIT CALL CCF CPL CP DAA DEC DI EI HALT INC JP JR LD LDI LDD LDH NOP OR POP "
    "PUSH RES RETI RET RLCA RLC RLA RL RRC RRCA RRA RR RST SBC SCF SET SLA SRA SRL STOP SUB "
    "SWAP XOR NZ Z NC AF BC DE HL SP HLD HLI A B C D E H L DEF FRAGMENT BANK ALIGN SIZEOF "
    "STARTOF ROUND CEIL FLOOR DIV MUL FMOD POW LOG SIN COS TAN ASIN ACOS ATAN ATAN2 HIGH LOW "
    "ISCONST BITWIDTH TZCOUNT BYTELEN READFILE STRBYTE STRCAT STRCHAR STRCMP STRFIND STRFMT "
    "STRIN STRLEN STRLWR STRRFIND STRRIN STRRPL STRSLICE STRSUB STRUPR CHARCMP CHARLEN "
    "CHARSIZE CHARSUB CHARVAL INCHARMAP REVCHAR INCLUDE PRINT PRINTLN EXPORT DS DB DW DL "
    "SECTION ENDSECTION PURGE RSRESET RSSET INCBIN CHARMAP NEWCHARMAP SETCHARMAP PUSHC POPC "
    "FAIL WARN FATAL ASSERT STATIC_ASSERT MACRO ENDM SHIFT REPT FOR ENDR BREAK LOAD ENDL IF "
    "ELSE ELIF ENDC UNION NEXTU ENDU WRAM0 VRAM ROMX ROM0 HRAM WRAMX SRAM OAM RB RW EQU EQUS "
    "REDEF PUSHS POPS PUSHO POPO OPT";

bool IsIdentifierStart(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
}

bool IsIdentifierChar(char ch) { return IsIdentifierStart(ch) || (ch >= '0' && ch <= '9'); }

bool IsCKeyword(std::string_view text) {
  const auto is = [text](const char* keyword) { return text == keyword; };
  return std::any_of(std::begin(kCKeywords), std::end(kCKeywords), is) ||
         std::any_of(std::begin(kMoreCKeywords), std::end(kMoreCKeywords), is);
}

bool IsCMacro(std::string_view text) {
  return std::any_of(std::begin(kCPredefinedMacros), std::end(kCPredefinedMacros),
                     [text](const char* macro) { return text == macro; });
}

bool IsAsmKeyword(std::string_view text) {
  for (std::size_t at = 0; at < kAsmKeywords.size();) {
    const std::size_t space = std::min(kAsmKeywords.find(' ', at), kAsmKeywords.size());
    if (EqualsIgnoringCase(text, kAsmKeywords.substr(at, space - at))) {
      return true;
    }
    at = space + 1;
  }
  return false;
}

void AppendHexByte(std::string& out, std::string_view prefix, uint8_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out += prefix;
  out += kDigits[value >> 4];
  out += kDigits[value & 15];
}

// "256 Game Boy tiles", "1 Game Boy tile": how the sources' first line
// counts what they hold.
std::string TileCountWords(int count) {
  return std::to_string(count) + (count == 1 ? " Game Boy tile" : " Game Boy tiles");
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

std::string WrittenOnlyFault(Format format) {
  return std::string(FormatTitle(format)) + " can only be written, not read";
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

std::string FormatRawTiles(const CharSet& set, const TileRange& range) {
  return std::string(reinterpret_cast<const char*>(set.bytes) + kCharBytes * range.first,
                     static_cast<std::size_t>(kCharBytes) * range.count);
}

LabelFault CheckLabel(std::string_view text, Format format) {
  if (text.empty() || !IsIdentifierStart(text[0]) ||
      !std::all_of(text.begin(), text.end(), IsIdentifierChar)) {
    return LabelFault::kNotAName;
  }
  if (IsCKeyword(text)) {
    return LabelFault::kKeyword;
  }
  // C leaves every name that starts so to the compiler: sdcc's __at and
  // __banked, GNU C's __attribute__, the predefined __LINE__ and the like.
  if (text.size() >= 2 && text[0] == '_' && text[1] == '_') {
    return LabelFault::kCompilersOwn;
  }
  if (format == Format::kAsm) {
    return IsAsmKeyword(text) ? LabelFault::kAsmKeyword : LabelFault::kNone;
  }
  // The array is a name at file scope, where C reserves one '_' first too;
  // and "_" would make the header's _TILE_COUNT macro "__TILE_COUNT".
  if (text[0] == '_') {
    return LabelFault::kReservedInC;
  }
  if (IsCMacro(text)) {
    return LabelFault::kCMacro;
  }
  return LabelFault::kNone;
}

std::string CIdentifierFromPath(std::string_view path) {
  std::string_view base = BaseName(path);
  base.remove_suffix(Ending(path).size());
  std::string name;
  for (const char ch : base) {
    name += IsIdentifierChar(ch) ? ch : '_';
  }
  // No C label may start with '_', and underscores alone say nothing.
  name.erase(0, name.find_first_not_of('_'));
  if (name.empty()) {
    return "tiles";
  }
  if (!IsIdentifierStart(name[0])) {
    name.insert(0, "tiles_");
  }
  if (IsCKeyword(name) || IsCMacro(name)) {
    name += '_';
  }
  return name;
}

std::string FormatCSource(const CharSet& set, std::string_view label, std::string_view headerName,
                          const TileRange& range) {
  std::string out;
  out.reserve(24000);
  out += "/* " + TileCountWords(range.count) + " of 8x8 pixels, 2 bits a pixel, 16 bytes a tile,\n";
  out += "   as video memory holds them. Written by quarnel-convert. */\n";
  out += "#include \"";
  out += headerName;
  out += "\"\n\nconst unsigned char ";
  out += label;
  out += "[" + std::to_string(kCharBytes * range.count) + "] = {\n";
  for (int c = range.first; c < range.first + range.count; ++c) {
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

std::string FormatCHeader(std::string_view label, int tileCount) {
  const std::string guard = "QUARNEL_TILES_" + std::string(label) + "_H";
  std::string out;
  out += "/* The tiles written by quarnel-convert beside this header. */\n";
  out += "#ifndef " + guard + "\n#define " + guard + "\n\n";
  out += "#define " + std::string(label) + "_TILE_COUNT " + std::to_string(tileCount) + "\n\n";
  out += "extern const unsigned char " + std::string(label) + "[" +
         std::to_string(kCharBytes * tileCount) + "];\n\n";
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

std::string FormatAsmSource(const CharSet& set, std::string_view label, const TileRange& range) {
  std::string out;
  out.reserve(24000);
  out += "; " + TileCountWords(range.count) + " of 8x8 pixels, 2 bits a pixel, 16 bytes a tile,\n";
  out += "; as video memory holds them. Written by quarnel-convert.\n";
  out += label;
  out += ":\n";
  for (int c = range.first; c < range.first + range.count; ++c) {
    out += "\tdb ";
    for (int k = 0; k < kCharBytes; ++k) {
      if (k > 0) out += ',';
      AppendHexByte(out, "$", set.bytes[kCharBytes * c + k]);
    }
    out += " ; tile " + std::to_string(c) + "\n";
  }
  return out;
}
