// Both boxes are 26 rows high, centred on the screen, with a title bar and a
// body; exactly the covered rectangle is saved and written back.
#include "dialogs/dialogs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "dialogs/text_field.h"
#include "pc/keys.h"
#include "pc/pc.h"
#include "screen/draw.h"

namespace {

constexpr int kBoxTop = 87;
constexpr int kBoxHeight = 26;
constexpr int kFileBoxWidth = 250;
constexpr int kFileBoxLeft = 35;
// The label "File:" drawn at x 40 takes five 8-pixel cells and so ends exactly here. The field's
// 25 cells then run to x 279 and its frame to 280, inside the box, whose last column is 284.
constexpr int kFieldLeft = 80;
constexpr int kBodyRow = 100;

// The pixels under a box, row by row.
struct CoveredArea {
  int x = 0;
  int w = 0;
  std::vector<uint8_t> pixels;
};

// Nothing is clipped: the rectangle must lie wholly on the screen, and the copy must be taken
// before DrawBox paints over it.
CoveredArea SaveArea(int x, int w) {
  CoveredArea area{x, w, std::vector<uint8_t>(static_cast<std::size_t>(w) * kBoxHeight)};
  for (int i = 0; i < kBoxHeight; ++i) {
    std::memcpy(area.pixels.data() + w * i, gDraw.screen + (kBoxTop + i) * kScreenWidth + x, w);
  }
  return area;
}

void RestoreArea(const CoveredArea& area) {
  for (int i = 0; i < kBoxHeight; ++i) {
    std::memcpy(gDraw.screen + (kBoxTop + i) * kScreenWidth + area.x,
                area.pixels.data() + area.w * i, area.w);
  }
}

void DrawBox(int x, int w, std::string_view title) {
  FillBox(x, kBoxTop, w, 9, BarColor);
  FillBox(x, kBoxTop + 9, w, kBoxHeight - 9, BodyColor);
  DrawFrame(x, kBoxTop, w, kBoxHeight, FrameColor);
  // Half of an 8-pixel cell for each character left of the centre at 160: a title of 10 characters
  // starts at 120.
  DrawText(160 - 4 * static_cast<int>(title.size()), kBoxTop + 1, title, FrameColor);
}

}  // namespace

bool TypesAsItself(unsigned char c) { return IsFieldCharacter(c) && c != '\\' && c != ':'; }

bool BoxHoldsName(std::string_view name) {
  return !name.empty() && static_cast<int>(name.size()) <= kFileNameMaxLen &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return TypesAsItself(static_cast<unsigned char>(c)); });
}

void AskFileName(std::string_view title, std::string& name) {
  const CoveredArea area = SaveArea(kFileBoxLeft, kFileBoxWidth);
  DrawBox(kFileBoxLeft, kFileBoxWidth, title);
  DrawText(40, kBodyRow, "File:", TextColor);
  // Built before the edit, so it speaks the name the field opens with; the field itself announces
  // later changes to the text.
  const std::string spoken = std::string(title) + ". File: " + name;
  Announce(spoken.c_str());
  EditTextField(kFieldLeft, kBodyRow, name, kFileNameMaxLen);
  RestoreArea(area);
}

bool AskYesNo(std::string_view title, std::string_view prompt) {
  const int n = static_cast<int>(std::max(title.size(), prompt.size()));
  // Five pixels of margin on each side of the longer text: 20 characters give w = 170 and x = 75,
  // with the text from 80 to 239. Both texts must stay within 38 characters, since 39 give w = 322
  // and x = -1, off the row's start.
  const int w = 8 * n + 10;
  const int x = 160 - w / 2;
  const CoveredArea area = SaveArea(x, w);
  DrawBox(x, w, title);
  DrawText(160 - 4 * static_cast<int>(prompt.size()), kBodyRow, prompt, TextColor);
  const std::string spoken = std::string(title) + " " + std::string(prompt);
  Announce(spoken.c_str());
  // A key typed ahead must not answer a question the user has not yet seen.
  DiscardWaitingKeys();
  uint8_t answer = 0;
  for (;;) {
    // An extended key is dropped whole: its scan code is no answer.
    const Key key = ReadKey();
    answer = AsciiUpper(key.code);
    if (answer == 'Y' || answer == 'N' || answer == kKeyEsc) {
      break;
    }
  }
  RestoreArea(area);
  return answer == 'Y';
}
