// The editor's entry point in a web page, and the few answers the page's
// script asks of the editor: whether there is unsaved work (for the page's
// leave question) and the name an uploaded file must take for the file-name
// box to type it; and what it tells the editor: a recovery copy's commit
// that the storage refused. And the converter's forms, for the page's file
// panel: an upload of raw tiles or of a PNG's pixels made a set file, any
// other upload (and each file the panel lists) checked as a set file, and a
// set file made each form the converter writes, in the converter's own code.
#include <emscripten.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "convert/formats.h"
#include "convert/images.h"
#include "convert/png_chunks.h"

#include "dialogs/dialogs.h"
#include "files/export.h"
#include "files/host_file.h"
#include "files/set_file.h"
#include "pc/web/pc_web_files.h"
#include "shell/editor.h"
#include "shell/recovery.h"

namespace {

// What the page and the converter's forms pass each other: the page writes
// a file's bytes (or a PNG's pixels) into `input`, and reads the answer from
// `output`, or the converter's reason from `fault`.
struct WebForms {
  std::vector<uint8_t> input;
  std::string output;
  std::string fault;
  PngHeader png;
  int imageWidth = 0;  // of the levels an image's output holds
};
WebForms gForms;

// The answer to an upload: the set file for the tiles read, and how many.
int KeepSet(bool ok, const CharSet& set, int tileCount) {
  if (!ok) return -1;
  gForms.output = FormatSetFile(set);
  return tileCount;
}

bool EndsWith(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (AsciiLower(tail[i]) != AsciiLower(ending[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int QuarnelHasUnsavedWork() {
  return gEditor.charSet != nullptr && gEditor.modified ? 1 : 0;
}

// Where the page writes a name for QuarnelNameToType: the page calls the
// program while the program waits, when a string argument cannot go through
// Emscripten's ccall (which would answer with a promise).
EMSCRIPTEN_KEEPALIVE char* QuarnelNameBuffer() {
  static char buffer[1024];
  return buffer;
}

// Each character (not byte) of the UTF-8 name in the buffer that the box
// cannot type becomes '-', and the name is cut to what the box holds. The
// answer lasts until the next call.
EMSCRIPTEN_KEEPALIVE const char* QuarnelNameToType() {
  static std::string typable;
  typable.clear();
  for (const unsigned char c : std::string_view(QuarnelNameBuffer())) {
    if (static_cast<int>(typable.size()) == kFileNameMaxLen) break;
    if ((c & 0xC0) == 0x80) continue;  // the rest of a character already replaced
    typable += TypesAsItself(c) ? static_cast<char>(c) : '-';
  }
  return typable.c_str();
}

// The storage refused a recovery copy's commit, which the program did not
// wait for (pc_web_files.h).
EMSCRIPTEN_KEEPALIVE void QuarnelCopyRefused() { NoteRecoveryCommitRefused(); }

// Room for `size` bytes from the page; it lasts until the next call.
EMSCRIPTEN_KEEPALIVE uint8_t* QuarnelFormInput(int size) {
  gForms.input.assign(static_cast<std::size_t>(size), 0);
  return gForms.input.data();
}
EMSCRIPTEN_KEEPALIVE const char* QuarnelFormOutput() { return gForms.output.data(); }
EMSCRIPTEN_KEEPALIVE int QuarnelFormOutputSize() { return static_cast<int>(gForms.output.size()); }
EMSCRIPTEN_KEEPALIVE const char* QuarnelFormFault() { return gForms.fault.c_str(); }
EMSCRIPTEN_KEEPALIVE int QuarnelFormImageWidth() { return gForms.imageWidth; }

// The input as raw tiles: the number of tiles, the set file in the output;
// or -1 with the reason.
EMSCRIPTEN_KEEPALIVE int QuarnelSetFromRaw() {
  if (gForms.input.size() > kCharSetBytes) {
    gForms.fault = kRawLongerThanSet;
    return -1;
  }
  CharSet set;
  int tileCount = 0;
  const bool ok =
      ParseRawTiles(gForms.input.data(), gForms.input.size(), set, tileCount, gForms.fault);
  return KeepSet(ok, set, tileCount);
}

// The input's chunks checked as the converter checks a PNG, and its size as
// a set's: 1, or 0 with the reason. The header's facts then answer below.
EMSCRIPTEN_KEEPALIVE int QuarnelCheckPng() {
  return CheckPngChunks(gForms.input.data(), gForms.input.size(), gForms.png, gForms.fault) &&
                 CheckImageSize(gForms.png.width, gForms.png.height, gForms.fault)
             ? 1
             : 0;
}
EMSCRIPTEN_KEEPALIVE int QuarnelPngBitDepth() { return gForms.png.bitDepth; }

// The input as the RGBA pixels of an image of this size: the tiles by the
// converter's colour rules, as QuarnelSetFromRaw answers.
EMSCRIPTEN_KEEPALIVE int QuarnelSetFromPixels(int width, int height) {
  RgbaImage image{width, height, std::move(gForms.input)};
  gForms.input = {};
  CharSet set;
  int tileCount = 0;
  const bool ok = SetFromImage(image, std::nullopt, set, tileCount, gForms.fault);
  return KeepSet(ok, set, tileCount);
}

// The input as a set file, by the parser the editor loads with and the
// converter reads with: 1, or 0 with the converter's reason. Where the bytes
// hold no set and the name in the name buffer ends in a form the converter
// only writes (an include file, a source), the reason is the one the
// converter gives that name as its input. Bytes past a set's are never
// looked at: a caller may give only the first QuarnelSetFileBytes.
EMSCRIPTEN_KEEPALIVE int QuarnelCheckSetFile() {
  CharSet set;
  const SetFileFault verdict = ParseSetFile(gForms.input.data(), gForms.input.size(), set);
  if (verdict == SetFileFault::kNone) return 1;
  const std::optional<Format> format = FormatFromFileName(QuarnelNameBuffer());
  gForms.fault = format && !CanRead(*format) ? WrittenOnlyFault(*format)
                                             : DescribeSetFileFault(verdict, gForms.input.size());
  return 0;
}
EMSCRIPTEN_KEEPALIVE int QuarnelSetFileBytes() { return static_cast<int>(kSetFileBytes); }

// The input as a set file, written in the form the name in the name buffer
// ends in, with the converter's default options: the output's size, or -1
// with the reason. A .h is the header of the .c of the same name; a .png
// comes as 8-bit RGB pixels, QuarnelFormImageWidth a row, for the page to
// encode.
EMSCRIPTEN_KEEPALIVE int QuarnelFormFromSet() {
  CharSet set;
  const SetFileFault verdict = ParseSetFile(gForms.input.data(), gForms.input.size(), set);
  if (verdict != SetFileFault::kNone) {
    gForms.fault = DescribeSetFileFault(verdict, gForms.input.size());
    return -1;
  }
  const std::string name = QuarnelNameBuffer();
  const std::optional<Format> format = FormatFromFileName(name);
  if (EndsWith(name, ".h")) {
    gForms.output = FormatCHeader(CIdentifierFromPath(name));
  } else if (!format) {
    gForms.fault = "names no form the converter writes";
    return -1;
  } else {
    switch (*format) {
      case Format::kSet:
        gForms.output = FormatSetFile(set);
        break;
      case Format::kInclude:
        gForms.output = FormatIncludeFile(set);
        break;
      case Format::kRaw:
        gForms.output = FormatRawTiles(set);
        break;
      case Format::kPng: {
        const GreyImage image = ImageFromSet(set, kDefaultColumns);
        const std::vector<uint8_t> rgb = RgbFromImage(image, kGreyPalette);
        gForms.output.assign(rgb.begin(), rgb.end());
        gForms.imageWidth = image.width;
        break;
      }
      case Format::kC:
        gForms.output = FormatCSource(set, CIdentifierFromPath(name), HeaderNameFor(name));
        break;
      case Format::kAsm:
        gForms.output = FormatAsmSource(set, kDefaultAsmLabel);
        break;
    }
  }
  return static_cast<int>(gForms.output.size());
}

}  // extern "C"

int main() {
  PrepareWebFiles();
  SetFileKeeper({KeepInBrowser, ForgetInBrowser, MoveInBrowser, KeepInBrowserLater});
  return RunEditor();
}
