// The pointer through the command loop on the scripted PC: which pixels each
// region of the screen takes, the strokes on the centre slot and their one
// undo step, the brush colour, the neighbour slots, the wheel, and the
// pointer's place among keys and dialogs. Every expectation is written out
// from the screen's numbers or read back through the pixel model, never
// through the code under test.
#include "shell/pointer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "charset/undo.h"
#include "support/editor_fixture.h"
#include "support/file_test_support.h"
#include "support/key_presses.h"
#include "support/pixel_model.h"
#include "support/reference_screen.h"
#include "support/scripted_pc.h"

namespace {

constexpr PointerButton kLeft = PointerButton::kLeft;
constexpr PointerButton kMiddle = PointerButton::kMiddle;
constexpr PointerButton kRight = PointerButton::kRight;

// The character Prepare leaves current, blank, with the pixel cursor at
// (5, 0) and the brush Color 2.
constexpr int kChar = 96;
constexpr int kPreparedX = 5;
constexpr int kPreparedBrush = 1;
constexpr const char* kPreparedStatus = "Cleared Char Under Cursor";

// A pixel inside dot (k, j) of the centre slot: columns 144 + 4k .. 147 + 4k
// and rows 144 + 4j .. 147 + 4j; `offset` 0..3 picks one of the four.
int CentreX(int k, int offset = 2) { return 144 + 4 * k + offset; }
int CentreY(int j, int offset = 2) { return 144 + 4 * j + offset; }

struct Dot {
  int x, y;
};

// The colours (0..3) of character c's 64 dots, read through the pixel model.
std::vector<int> DotsOf(int c) {
  std::vector<int> dots;
  for (int j = 0; j < 8; ++j) {
    for (int k = 0; k < 8; ++k) {
      dots.push_back(pixel_model::DotColour(*gEditor.charSet, c, k, j) - 16);
    }
  }
  return dots;
}

// `background` everywhere but `set`, which hold `colour`.
std::vector<int> DotsExpected(int background, const std::vector<Dot>& set, int colour) {
  std::vector<int> dots(64, background);
  for (const Dot& d : set) dots[8 * d.y + d.x] = colour;
  return dots;
}

std::string Cursor(int c, int x, int y, int colour) {
  return "Character " + std::to_string(c) + ", dot " + std::to_string(x) + ", " +
         std::to_string(y) + ", Color " + std::to_string(colour + 1) + ".";
}

using Strings = std::vector<std::string>;

class PointerLoop : public InTempDir<EditorFixture> {
 protected:
  // Through keys alone: Shift+Down three times to character 96, 2 (the
  // brush Color 2), Del, and the cursor five dots right.
  void Prepare() {
    for (int i = 0; i < 3; ++i) PushExtended(kScanDown, true);
    PushKeys("2");
    PushExtended(kScanDel);
    for (int i = 0; i < kPreparedX; ++i) PushExtended(kScanRight);
    RunScript();
    ASSERT_EQ(gEditor.currentChar, kChar);
    ASSERT_EQ(gEditor.brush, kPreparedBrush);
    status_ = kPreparedStatus;
    gPc.spoken.clear();
    gPc.pointerImages.clear();
  }

  static void Click(PointerButton button, int x, int y) {
    PushPress(button, x, y);
    PushRelease(button, x, y);
  }

  // What the user sees, against a fresh repaint of the present state: any
  // region a press forgot to redraw, or drew stale, shows.
  // The repaint's status line is no sentence of the editor's: it is not kept.
  std::string ScreenDiff() const {
    Frame seen = CurrentFrame();
    AddPixelCursor(seen.data());
    Frame fresh{};
    const Strings spoken = gPc.spoken;
    PaintFreshScreen(fresh.data(), status_);
    gPc.spoken = spoken;
    return FrameDiff(seen, fresh);
  }

  // The screen filled with values no drawing writes, the pixel cursor
  // outlined as each pass of the loop draws it: any redraw at all shows.
  static Frame PlantPattern() {
    Frame planted;
    pixel_model::FillPattern(planted.data());
    pixel_model::PixelCursor(planted, gEditor.pixelX, gEditor.pixelY, CursorColor);
    gPc.framebuffer = planted;
    return planted;
  }

  std::string status_ = kTitle;
};

// --- The regions ----------------------------------------------------------

enum class Effect {
  kNothing,    // no change at all, not one pixel drawn
  kCharacter,  // `value` made current, the pixel cursor where it was
  kSlot,       // slot `value` pressed: its character current, the cursor at the dot
  kDot,        // the centre slot's dot set to the brush, the cursor there
  kSwatch,     // the brush Color `value` + 1
};

struct HitCase {
  const char* what;
  int x, y;
  PointerButton button;
  Effect effect;
  int value;  // the character, slot or swatch
  Dot dot;    // for kSlot and kDot
};

// From character 96: slot s holds character 96 + s - 4. The first and the
// last pixel of each region, and the pixels just outside it.
const HitCase kHitCases[] = {
    {"overview, first pixel of character 0", 32, 44, kLeft, Effect::kCharacter, 0, {}},
    {"overview, last pixel of character 0", 39, 51, kLeft, Effect::kCharacter, 0, {}},
    {"overview, first pixel of character 1", 40, 44, kLeft, Effect::kCharacter, 1, {}},
    {"overview, first pixel of character 32", 32, 52, kRight, Effect::kCharacter, 32, {}},
    {"overview, middle button", 100, 70, kMiddle, Effect::kCharacter, 8 + 32 * 3, {}},
    {"overview, last pixel of character 255", 287, 107, kLeft, Effect::kCharacter, 255, {}},
    {"overview, first pixel of character 31", 280, 44, kRight, Effect::kCharacter, 31, {}},
    {"overview, the current character", 35, 70, kLeft, Effect::kNothing, 0, {}},
    {"left of the overview", 31, 44, kLeft, Effect::kNothing, 0, {}},
    {"above the overview", 32, 43, kLeft, Effect::kNothing, 0, {}},
    {"right of the overview", 288, 107, kLeft, Effect::kNothing, 0, {}},
    {"below the overview", 287, 108, kLeft, Effect::kNothing, 0, {}},
    {"centre slot, first pixel of dot (0, 0)", 144, 144, kLeft, Effect::kDot, 0, {0, 0}},
    {"centre slot, last pixel of dot (0, 0)", 147, 147, kLeft, Effect::kDot, 0, {0, 0}},
    {"centre slot, first pixel of dot (1, 0)", 148, 147, kLeft, Effect::kDot, 0, {1, 0}},
    {"centre slot, first pixel of dot (0, 1)", 147, 148, kLeft, Effect::kDot, 0, {0, 1}},
    {"centre slot, last pixel of dot (7, 7)", 175, 175, kLeft, Effect::kDot, 0, {7, 7}},
    {"centre slot, dot (7, 0)", 175, 144, kLeft, Effect::kDot, 0, {7, 0}},
    {"centre slot, dot (0, 7)", 144, 175, kLeft, Effect::kDot, 0, {0, 7}},
    {"centre slot, middle button", 150, 150, kMiddle, Effect::kNothing, 0, {}},
    {"centre slot's column 176", 176, 160, kLeft, Effect::kNothing, 0, {}},
    {"centre slot's row 176", 160, 176, kLeft, Effect::kNothing, 0, {}},
    {"the frame's left column", 143, 160, kLeft, Effect::kNothing, 0, {}},
    {"the frame's top row", 160, 143, kLeft, Effect::kNothing, 0, {}},
    {"the frame's right column", 177, 160, kLeft, Effect::kNothing, 0, {}},
    {"the frame's bottom row", 160, 177, kLeft, Effect::kNothing, 0, {}},
    {"the gap left of the frame", 142, 160, kLeft, Effect::kNothing, 0, {}},
    {"slot 3, first pixel", 107, 144, kLeft, Effect::kSlot, 3, {0, 0}},
    {"slot 3, last pixel of dot (0, 0)", 110, 147, kRight, Effect::kSlot, 3, {0, 0}},
    {"slot 3, first pixel of dot (1, 1)", 111, 148, kLeft, Effect::kSlot, 3, {1, 1}},
    {"slot 3, last pixel", 138, 175, kLeft, Effect::kSlot, 3, {7, 7}},
    {"slot 3, middle button", 120, 160, kMiddle, Effect::kNothing, 0, {}},
    {"right of slot 3", 139, 160, kLeft, Effect::kNothing, 0, {}},
    {"left of slot 3", 106, 160, kLeft, Effect::kNothing, 0, {}},
    {"above slot 3", 120, 143, kLeft, Effect::kNothing, 0, {}},
    {"below slot 3", 120, 176, kLeft, Effect::kNothing, 0, {}},
    {"slot 5, first pixel", 181, 144, kLeft, Effect::kSlot, 5, {0, 0}},
    {"slot 5, last pixel", 212, 175, kRight, Effect::kSlot, 5, {7, 7}},
    {"left of slot 5", 180, 160, kLeft, Effect::kNothing, 0, {}},
    {"right of slot 5", 213, 160, kLeft, Effect::kNothing, 0, {}},
    {"slot 0, first pixel", 2, 144, kLeft, Effect::kSlot, 0, {0, 0}},
    {"left of slot 0", 1, 144, kLeft, Effect::kNothing, 0, {}},
    {"slot 8, last pixel", 317, 175, kLeft, Effect::kSlot, 8, {7, 7}},
    {"right of slot 8", 318, 175, kLeft, Effect::kNothing, 0, {}},
    {"swatch Color 1, first pixel", 2, 112, kLeft, Effect::kSwatch, 0, {}},
    {"swatch Color 1, last pixel", 71, 119, kLeft, Effect::kSwatch, 0, {}},
    {"swatch Color 3, first pixel", 2, 128, kLeft, Effect::kSwatch, 2, {}},
    {"swatch Color 4, last pixel", 71, 143, kLeft, Effect::kSwatch, 3, {}},
    {"swatch, right button", 10, 114, kRight, Effect::kNothing, 0, {}},
    {"swatch, middle button", 10, 114, kMiddle, Effect::kNothing, 0, {}},
    {"left of the swatches", 1, 112, kLeft, Effect::kNothing, 0, {}},
    {"above the swatches", 2, 111, kLeft, Effect::kNothing, 0, {}},
    {"right of the swatches", 72, 112, kLeft, Effect::kNothing, 0, {}},
    {"right of swatch Color 4", 72, 143, kLeft, Effect::kNothing, 0, {}},
    {"the top bar", 100, 3, kLeft, Effect::kNothing, 0, {}},
    {"the status line", 100, 185, kLeft, Effect::kNothing, 0, {}},
    {"off the picture", kOffPicture, kOffPicture, kLeft, Effect::kNothing, 0, {}},
};

TEST_F(PointerLoop, EachRegionTakesExactlyItsPixels) {
  for (const HitCase& hc : kHitCases) {
    SCOPED_TRACE(hc.what);
    TearDown();
    SetUp();
    Prepare();
    if (HasFatalFailure()) return;
    const int undoBefore = UndoCount(gEditor.undo);
    const CharSet setBefore = *gEditor.charSet;
    const Frame planted = hc.effect == Effect::kNothing ? PlantPattern() : Frame{};
    Click(hc.button, hc.x, hc.y);
    RunScript();
    ASSERT_TRUE(ScriptUsedUp());
    int c = kChar;
    Dot cursor{kPreparedX, 0};
    int brush = kPreparedBrush;
    switch (hc.effect) {
      case Effect::kNothing:
        EXPECT_EQ(FrameDiff(CurrentFrame(), planted), "");
        break;
      case Effect::kCharacter:
        c = hc.value;
        break;
      case Effect::kSlot:
        c = (kChar + hc.value - 4) & 0xFF;
        cursor = hc.dot;
        break;
      case Effect::kDot:
        cursor = hc.dot;
        break;
      case Effect::kSwatch:
        brush = hc.value;
        break;
    }
    EXPECT_EQ(gEditor.currentChar, c);
    EXPECT_EQ(gEditor.pixelX, cursor.x);
    EXPECT_EQ(gEditor.pixelY, cursor.y);
    EXPECT_EQ(gEditor.brush, brush);
    if (hc.effect == Effect::kDot) {
      EXPECT_EQ(DotsOf(kChar), DotsExpected(0, {hc.dot}, kPreparedBrush));
      EXPECT_EQ(UndoCount(gEditor.undo), undoBefore + 1);
    } else {
      EXPECT_EQ(std::memcmp(gEditor.charSet->bytes, setBefore.bytes, sizeof setBefore.bytes), 0);
      EXPECT_EQ(UndoCount(gEditor.undo), undoBefore);
    }
    // A press that moved a cursor or set a dot says where the cursor is; a
    // swatch says the brush, and shows it as the pointer's image.
    Strings spoken;
    std::vector<PointerImage> images;
    if (hc.effect == Effect::kCharacter || hc.effect == Effect::kSlot ||
        hc.effect == Effect::kDot) {
      spoken.push_back(
          Cursor(c, cursor.x, cursor.y,
                 pixel_model::DotColour(*gEditor.charSet, c, cursor.x, cursor.y) - 16));
    }
    if (hc.effect == Effect::kSwatch) {
      spoken.push_back("Brush Color " + std::to_string(brush + 1) + ".");
      images.push_back({FrameColor, static_cast<uint8_t>(16 + brush)});
    }
    EXPECT_EQ(gPc.spoken, spoken);
    EXPECT_EQ(gPc.pointerImages, images);
    if (hc.effect != Effect::kNothing) {
      EXPECT_EQ(ScreenDiff(), "");
    }
  }
}

// --- Strokes --------------------------------------------------------------

using Position = std::pair<int, int>;

Position At(int k, int j, int offset = 2) { return {CentreX(k, offset), CentreY(j, offset)}; }

struct StrokeCase {
  const char* what;
  PointerButton button;
  Dot press;
  std::vector<Position> moves;  // with the button down, then its release
  std::vector<Dot> set;         // every dot the stroke sets, written out
  Dot end;                      // where the pixel cursor ends
};

const StrokeCase kStrokeCases[] = {
    {"a press alone", kLeft, {3, 4}, {}, {{3, 4}}, {3, 4}},
    {"a fast diagonal in one move",
     kLeft,
     {0, 0},
     {At(7, 5)},
     {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 4}, {7, 5}},
     {7, 5}},
    {"a diagonal back up and left with the right button",
     kRight,
     {7, 7},
     {At(0, 4)},
     {{7, 7}, {6, 7}, {5, 6}, {4, 6}, {3, 5}, {2, 5}, {1, 4}, {0, 4}},
     {0, 4}},
    {"a half rounded away from zero, forward",
     kLeft,
     {0, 0},
     {At(2, 1)},
     {{0, 0}, {1, 1}, {2, 1}},
     {2, 1}},
    {"a half rounded away from zero, backward",
     kLeft,
     {2, 1},
     {At(0, 0)},
     {{2, 1}, {1, 0}, {0, 0}},
     {0, 0}},
    {"small steps down, moves within one dot",
     kRight,
     {4, 0},
     {At(4, 0, 0), At(4, 0, 3), At(4, 2), At(4, 3, 0), At(4, 3, 3), At(4, 7)},
     {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}},
     {4, 7}},
    {"leaving the slot pauses, coming back starts again",
     kLeft,
     {1, 1},
     {{200, 100}, At(6, 6), At(6, 4)},
     {{1, 1}, {6, 6}, {6, 5}, {6, 4}},
     {6, 4}},
    {"across the gap, a neighbour slot and the frame",
     kLeft,
     {0, 3},
     {{140, 156}, {120, 156}, {143, 156}, At(2, 3)},
     {{0, 3}, {2, 3}},
     {2, 3}},
    {"column and row 176 are outside",
     kRight,
     {7, 6},
     {{176, 170}, At(7, 4), {170, 176}, At(5, 7)},
     {{7, 6}, {7, 4}, {5, 7}},
     {5, 7}},
    {"off the picture and back",
     kLeft,
     {7, 0},
     {{kOffPicture, kOffPicture}, At(7, 2)},
     {{7, 0}, {7, 2}},
     {7, 2}},
};

TEST_F(PointerLoop, AStrokeSetsTheLineOfDotsAsOneEdit) {
  for (const StrokeCase& sc : kStrokeCases) {
    SCOPED_TRACE(sc.what);
    TearDown();
    SetUp();
    Prepare();
    // Every dot Color 4, so that both buttons' colours show.
    Keys("N");
    status_ = "Negated Char Under Cursor";
    if (HasFatalFailure()) return;
    const CharSet setBefore = *gEditor.charSet;
    const int undoBefore = UndoCount(gEditor.undo);
    const int colour = sc.button == kLeft ? kPreparedBrush : 0;
    gPc.spoken.clear();
    PushPress(sc.button, CentreX(sc.press.x, 1), CentreY(sc.press.y, 1));
    for (const Position& p : sc.moves) PushMove(p.first, p.second);
    RunScript();
    // Nothing is said while the button is down.
    EXPECT_TRUE(gPc.spoken.empty());
    const Position last = sc.moves.empty() ? At(sc.press.x, sc.press.y) : sc.moves.back();
    PushRelease(sc.button, last.first, last.second);
    RunScript();
    ASSERT_TRUE(ScriptUsedUp());
    EXPECT_EQ(DotsOf(kChar), DotsExpected(3, sc.set, colour));
    EXPECT_EQ(gEditor.pixelX, sc.end.x);
    EXPECT_EQ(gEditor.pixelY, sc.end.y);
    EXPECT_EQ(gEditor.currentChar, kChar);
    EXPECT_TRUE(gEditor.modified);
    EXPECT_EQ(UndoCount(gEditor.undo), undoBefore + 1);
    EXPECT_EQ(gPc.spoken, Strings{Cursor(kChar, sc.end.x, sc.end.y, colour)});
    EXPECT_EQ(ScreenDiff(), "");
    // One Backspace takes the whole stroke back.
    Keys("\b");
    status_ = "Undid Changes";
    EXPECT_EQ(std::memcmp(gEditor.charSet->bytes, setBefore.bytes, sizeof setBefore.bytes), 0);
    EXPECT_EQ(UndoCount(gEditor.undo), undoBefore);
    EXPECT_EQ(ScreenDiff(), "");
  }
}

// --- The brush --------------------------------------------------------------

// One thing the user does, and the brush after it, the pointer images it
// gives and the sentences said (the cursor's place read through the pixel
// model where a key says it).
struct BrushStep {
  const char* what;
  std::vector<TableKey> keys;  // typed, or else
  Position swatch;             // pressed with `button`
  PointerButton button;
  int brush;
  bool saysCursor;
  bool changes;  // a new image and "Brush Color N."
};

TEST_F(PointerLoop, TheBrushComesFromTheColourKeysAndTheSwatches) {
  EXPECT_EQ(gEditor.brush, 3);
  EXPECT_EQ(gPc.pointerImages, (std::vector<PointerImage>{{FrameColor, 19}}));
  const BrushStep steps[] = {
      {"key 2", Typed("2"), {}, kLeft, 1, true, true},
      {"key 2 again", Typed("2"), {}, kLeft, 1, true, false},
      {"Space", Typed(" "), {}, kLeft, 1, true, false},
      {"key 5", Typed("5"), {}, kLeft, 1, true, false},
      {"swatch Color 4", {}, {10, 138}, kLeft, 3, false, true},
      {"swatch Color 4 again", {}, {40, 136}, kLeft, 3, false, false},
      {"swatch Color 1, right button", {}, {10, 114}, kRight, 3, false, false},
      {"swatch Color 3", {}, {71, 135}, kLeft, 2, false, true},
      {"swatch Color 2", {}, {2, 120}, kLeft, 1, false, true},
      {"colour keys typed as a file name", Typed("S134\x1b"), {}, kLeft, 1, false, false},
      {"colour keys typed at the question on Esc",
       Typed("\x1b"
             "34n"),
       {},
       kLeft,
       1,
       false,
       false},
      {"key 4", Typed("4"), {}, kLeft, 3, true, true},
      {"key 1", Typed("1"), {}, kLeft, 0, true, true},
      {"key 3", Typed("3"), {}, kLeft, 2, true, true},
  };
  for (const BrushStep& step : steps) {
    SCOPED_TRACE(step.what);
    gPc.spoken.clear();
    gPc.pointerImages.clear();
    if (step.keys.empty()) {
      Click(step.button, step.swatch.first, step.swatch.second);
    } else {
      PushAll(step.keys);
    }
    RunScript();
    ASSERT_TRUE(ScriptUsedUp());
    EXPECT_EQ(gEditor.brush, step.brush);
    Strings spoken;
    std::vector<PointerImage> images;
    if (step.saysCursor) {
      spoken.push_back(Cursor(gEditor.currentChar, gEditor.pixelX, gEditor.pixelY,
                              pixel_model::DotColour(*gEditor.charSet, gEditor.currentChar,
                                                     gEditor.pixelX, gEditor.pixelY) -
                                  16));
    }
    if (step.changes) {
      spoken.push_back("Brush Color " + std::to_string(step.brush + 1) + ".");
      images.push_back({FrameColor, static_cast<uint8_t>(16 + step.brush)});
    }
    if (step.keys.empty() || step.saysCursor) {
      EXPECT_EQ(gPc.spoken, spoken);
    } else {
      // A dialog says its own sentences, never the brush's.
      for (const std::string& s : gPc.spoken) EXPECT_EQ(s.find("Brush"), std::string::npos) << s;
    }
    EXPECT_EQ(gPc.pointerImages, images);
  }
  // The brush is what a left press on a dot sets.
  Click(kLeft, CentreX(6), CentreY(1));
  RunScript();
  EXPECT_EQ(pixel_model::DotColour(*gEditor.charSet, gEditor.currentChar, 6, 1), 16 + 2);
}

}  // namespace

// --- The neighbour slots and the wheel ----------------------------------------

struct SlotCase {
  int fromChar;
  int slot;
  int toChar;
};

TEST_F(PointerLoop, ANeighbourSlotIsMadeCurrentAndItsDragDoesNothing) {
  const SlotCase cases[] = {{96, 0, 92}, {96, 8, 100}, {1, 0, 253}, {1, 2, 255},
                            {254, 6, 0}, {255, 8, 3},  {0, 3, 255}};
  for (const SlotCase& sc : cases) {
    SCOPED_TRACE("slot " + std::to_string(sc.slot) + " from " + std::to_string(sc.fromChar));
    TearDown();
    SetUp();
    if (HasFatalFailure()) return;
    // To the character by keys: Shift+Right from 0.
    for (int i = 0; i < sc.fromChar; ++i) PushExtended(kScanRight, true);
    RunScript();
    const CharSet setBefore = *gEditor.charSet;
    gPc.spoken.clear();
    const int left = pixel_model::SlotLeft(sc.slot);
    // Dot (2, 6) of the slot, then a drag over its own dots and the centre's.
    PushPress(kLeft, left - 1 + 4 * 2 + 1, 144 + 4 * 6 + 3);
    RunScript();
    EXPECT_EQ(gEditor.currentChar, sc.toChar);
    EXPECT_EQ(gEditor.pixelX, 2);
    EXPECT_EQ(gEditor.pixelY, 6);
    EXPECT_EQ(gPc.spoken,
              Strings{Cursor(sc.toChar, 2, 6,
                             pixel_model::DotColour(*gEditor.charSet, sc.toChar, 2, 6) - 16)});
    EXPECT_EQ(ScreenDiff(), "");
    const Frame afterPress = PlantPattern();
    PushMove(left + 20, 160);
    PushMove(CentreX(3), CentreY(3));
    PushMove(CentreX(7), CentreY(0));
    PushRelease(kLeft, CentreX(7), CentreY(0));
    RunScript();
    ASSERT_TRUE(ScriptUsedUp());
    EXPECT_EQ(FrameDiff(CurrentFrame(), afterPress), "");
    EXPECT_EQ(std::memcmp(gEditor.charSet->bytes, setBefore.bytes, sizeof setBefore.bytes), 0);
    EXPECT_FALSE(gEditor.modified);
    EXPECT_EQ(gEditor.pixelX, 2);
    EXPECT_EQ(gEditor.pixelY, 6);
    EXPECT_EQ(gPc.spoken.size(), 1u);
  }
}

struct WheelCase {
  const char* what;
  int notches;
  int x, y;
  int toChar;  // from character 96; -1: nothing at all happens
};

TEST_F(PointerLoop, EachNotchOfTheWheelIsAShiftArrow) {
  const WheelCase cases[] = {
      {"one notch down over the overview", 1, 100, 60, 97},
      {"one notch up over the strip", -1, 160, 160, 95},
      {"three notches down at the top left corner", 3, 0, 0, 99},
      {"two notches up at the bottom right corner", -2, 319, 199, 94},
      {"past the end of the set", 200, 10, 10, 40},
      {"past its start", -97, 10, 10, 255},
      {"a notch off the picture", 1, kOffPicture, kOffPicture, -1},
      {"no whole notch", 0, 100, 60, -1},
  };
  for (const WheelCase& wc : cases) {
    SCOPED_TRACE(wc.what);
    TearDown();
    SetUp();
    Prepare();
    if (HasFatalFailure()) return;
    const Frame planted = wc.toChar < 0 ? PlantPattern() : Frame{};
    PushWheel(wc.notches, wc.x, wc.y);
    RunScript();
    ASSERT_TRUE(ScriptUsedUp());
    EXPECT_EQ(gEditor.pixelX, kPreparedX);
    EXPECT_EQ(gEditor.pixelY, 0);
    if (wc.toChar < 0) {
      EXPECT_EQ(gEditor.currentChar, kChar);
      EXPECT_EQ(FrameDiff(CurrentFrame(), planted), "");
      EXPECT_TRUE(gPc.spoken.empty());
      continue;
    }
    EXPECT_EQ(gEditor.currentChar, wc.toChar);
    EXPECT_EQ(ScreenDiff(), "");
    EXPECT_EQ(
        gPc.spoken,
        Strings{Cursor(wc.toChar, kPreparedX, 0,
                       pixel_model::DotColour(*gEditor.charSet, wc.toChar, kPreparedX, 0) - 16)});
  }
}

// --- Among keys and dialogs -----------------------------------------------

TEST_F(PointerLoop, KeysAndPointerEventsAreHandledInTheOrderTheyCame) {
  Prepare();
  // Characters 10 and 20 blank, so that every colour said is known.
  std::memset(gEditor.charSet->bytes + 16 * 10, 0, 16);
  std::memset(gEditor.charSet->bytes + 16 * 20, 0, 16);
  // Character 10, a dot two to the right, character 20, then Color 3 there.
  Click(kLeft, 32 + 8 * 10 + 3, 44 + 2);
  PushExtended(kScanRight);
  PushExtended(kScanRight);
  Click(kRight, 32 + 8 * 20, 44);
  PushKeys("3");
  RunScript();
  ASSERT_TRUE(ScriptUsedUp());
  EXPECT_EQ(gEditor.currentChar, 20);
  EXPECT_EQ(gEditor.pixelX, kPreparedX + 2);
  EXPECT_EQ(pixel_model::DotColour(*gEditor.charSet, 20, kPreparedX + 2, 0), 16 + 2);
  EXPECT_EQ(gPc.spoken, (Strings{Cursor(10, kPreparedX, 0, 0), Cursor(10, kPreparedX + 1, 0, 0),
                                 Cursor(10, kPreparedX + 2, 0, 0), Cursor(20, kPreparedX + 2, 0, 0),
                                 Cursor(20, kPreparedX + 2, 0, 2), "Brush Color 3."}));
}

// What the pointer does while a dialog is open is dropped with it; once it
// is closed, the pointer counts again.
struct DialogCase {
  const char* what;
  const char* opens;   // the keys up to the dialog
  const char* closes;  // the keys that close it
  bool quits;
};

TEST_F(PointerLoop, PointerInputInADialogIsDropped) {
  const DialogCase cases[] = {
      {"the file-name box of S", "S", "\x1b", false},
      {"the file-name box of L", "L", "\x1b", false},
      {"the file-name box of X", "X", "\x1b", false},
      {"the question on Esc, answered no", "1\x1b", "n", false},
      {"the question on Esc, answered yes", "1\x1b", "y", true},
  };
  for (const DialogCase& dc : cases) {
    SCOPED_TRACE(dc.what);
    TearDown();
    SetUp();
    Prepare();
    if (HasFatalFailure()) return;
    PushKeys(dc.opens);
    PushPress(kLeft, CentreX(0), CentreY(0));
    PushMove(CentreX(7), CentreY(7));
    PushRelease(kLeft, CentreX(7), CentreY(7));
    Click(kLeft, 100, 60);
    PushWheel(3, 100, 60);
    Click(kLeft, 10, 114);
    PushKeys(dc.closes);
    RunScript();
    const CharSet setBefore = *gEditor.charSet;
    EXPECT_EQ(gPc.pointerDropped, 8);
    EXPECT_EQ(gEditor.currentChar, kChar);
    EXPECT_EQ(gEditor.brush, dc.opens[0] == '1' ? 0 : kPreparedBrush);
    EXPECT_EQ(gEditor.quit, dc.quits);
    if (dc.quits) {
      EXPECT_TRUE(ScriptUsedUp());
      continue;
    }
    // The dot the box covered is as it was; the next click counts.
    EXPECT_EQ(pixel_model::DotColour(*gEditor.charSet, kChar, 7, 7), 16);
    Click(kLeft, 100, 60);
    RunScript();
    ASSERT_TRUE(ScriptUsedUp());
    EXPECT_EQ(gEditor.currentChar, 8 + 32 * 2);
    EXPECT_EQ(std::memcmp(gEditor.charSet->bytes, setBefore.bytes, sizeof setBefore.bytes), 0);
  }
}

TEST_F(PointerLoop, TheFileNameBoxTellsThePcItTakesText) {
  std::vector<bool> seen;
  gPc.onRead = [&seen] { seen.push_back(gPc.textEntry); };
  Keys("SA\x1b");
  gPc.onRead = nullptr;
  // S itself is read as a command key; the name and the Esc as text.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(gPc.textEntry);
}

// --- Buttons, keys and the wheel during a stroke -----------------------------

TEST_F(PointerLoop, AnotherButtonDuringAStrokeIsIgnored) {
  Prepare();
  PushPress(kLeft, CentreX(0), CentreY(0));
  PushPress(kRight, CentreX(3), CentreY(3));
  PushMove(CentreX(2), CentreY(0));
  PushRelease(kRight, CentreX(2), CentreY(0));
  PushPress(kMiddle, 100, 60);
  PushMove(CentreX(4), CentreY(0));
  PushRelease(kMiddle, CentreX(4), CentreY(0));
  PushRelease(kLeft, CentreX(4), CentreY(0));
  // After the left button's release, the right one's press is a press again.
  PushPress(kRight, CentreX(0), CentreY(0));
  PushRelease(kRight, CentreX(0), CentreY(0));
  RunScript();
  ASSERT_TRUE(ScriptUsedUp());
  const int undoAfterStart = 2;  // Prepare's 2 and Del
  EXPECT_EQ(DotsOf(kChar), DotsExpected(0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, kPreparedBrush));
  EXPECT_EQ(UndoCount(gEditor.undo), undoAfterStart + 2);
  EXPECT_EQ(gEditor.currentChar, kChar);
  EXPECT_EQ(gPc.spoken, (Strings{Cursor(kChar, 4, 0, kPreparedBrush), Cursor(kChar, 0, 0, 0)}));
  EXPECT_EQ(ScreenDiff(), "");
}

// A press of the button whose press goes on means its release never came
// (it went to another window, say): the old press ends, a new one begins.
TEST_F(PointerLoop, APressOfTheSameButtonAgainStartsAFreshStroke) {
  Prepare();
  const int undoBefore = UndoCount(gEditor.undo);
  PushPress(kLeft, CentreX(0), CentreY(0));
  PushPress(kLeft, CentreX(5), CentreY(5));
  PushMove(CentreX(5), CentreY(7));
  PushRelease(kLeft, CentreX(5), CentreY(7));
  RunScript();
  ASSERT_TRUE(ScriptUsedUp());
  EXPECT_EQ(DotsOf(kChar), DotsExpected(0, {{0, 0}, {5, 5}, {5, 6}, {5, 7}}, kPreparedBrush));
  EXPECT_EQ(UndoCount(gEditor.undo), undoBefore + 2);
  EXPECT_EQ(gPc.spoken,
            (Strings{Cursor(kChar, 0, 0, kPreparedBrush), Cursor(kChar, 5, 7, kPreparedBrush)}));
}

TEST_F(PointerLoop, AKeyEndsAStrokeAndIsThenHandled) {
  Prepare();
  PushPress(kLeft, CentreX(0), CentreY(0));
  PushMove(CentreX(2), CentreY(0));
  PushExtended(kScanDown);
  PushMove(CentreX(5), CentreY(5));
  PushRelease(kLeft, CentreX(5), CentreY(5));
  PushPress(kLeft, CentreX(7), CentreY(7));
  PushKeys("4");
  PushMove(CentreX(7), CentreY(5));
  RunScript();
  ASSERT_TRUE(ScriptUsedUp());
  std::vector<int> expected = DotsExpected(0, {{0, 0}, {1, 0}, {2, 0}}, kPreparedBrush);
  expected[8 * 7 + 7] = 3;  // pressed with Color 2, then 4 typed on it
  EXPECT_EQ(DotsOf(kChar), expected);
  EXPECT_EQ(gEditor.pixelX, 7);
  EXPECT_EQ(gEditor.pixelY, 7);
  EXPECT_EQ(gEditor.brush, 3);
  EXPECT_EQ(gPc.spoken, (Strings{Cursor(kChar, 2, 0, kPreparedBrush), Cursor(kChar, 2, 1, 0),
                                 Cursor(kChar, 7, 7, kPreparedBrush), Cursor(kChar, 7, 7, 3),
                                 "Brush Color 4."}));
  EXPECT_EQ(ScreenDiff(), "");
  // Two strokes and the key: three steps back to the cleared character.
  Keys("\b\b");
  EXPECT_EQ(DotsOf(kChar), DotsExpected(0, {{0, 0}, {1, 0}, {2, 0}}, kPreparedBrush));
  Keys("\b");
  EXPECT_EQ(DotsOf(kChar), DotsExpected(0, {}, 0));
}

// A key ends the stroke, and its button still owns the press until its
// release: another button is ignored meanwhile. A key whose command opens a
// box (which drops the release with everything else the pointer does in it)
// ends the whole press, so the next press counts at once.
TEST_F(PointerLoop, AKeyLeavesThePressItsButtonsButABoxEndsIt) {
  struct KeyCase {
    const char* what;
    const char* keys;  // typed while the right button is down on the overview
    bool leftPressCounts;
  };
  const KeyCase cases[] = {
      {"a colour key", "3", false},
      {"Space", " ", false},
      {"the file-name box of S, cancelled", "S\x1b", true},
      {"the file-name box of X, cancelled", "X\x1b", true},
  };
  for (const KeyCase& kc : cases) {
    SCOPED_TRACE(kc.what);
    TearDown();
    SetUp();
    Prepare();
    if (HasFatalFailure()) return;
    // The overview's first character of row 3 is character 96, the current
    // one: the press there changes nothing but owns the pointer.
    PushPress(kRight, 33, 44 + 8 * 3 + 1);
    PushKeys(kc.keys);
    Click(kLeft, CentreX(1), CentreY(1));
    RunScript();
    ASSERT_TRUE(ScriptUsedUp());
    const int dot11 = 8 * 1 + 1;
    if (kc.leftPressCounts) {
      EXPECT_EQ(DotsOf(kChar)[dot11], kPreparedBrush);
      continue;
    }
    EXPECT_EQ(DotsOf(kChar)[dot11], 0) << "the left press was taken during the right's";
    // The right button's release ends its press; the left one counts then.
    PushRelease(kRight, 33, 44 + 8 * 3 + 1);
    Click(kLeft, CentreX(1), CentreY(1));
    RunScript();
    ASSERT_TRUE(ScriptUsedUp());
    EXPECT_EQ(DotsOf(kChar)[dot11], gEditor.brush);
  }
}

TEST_F(PointerLoop, TheWheelEndsAStrokeAndItsButtonStillOwnsThePress) {
  Prepare();
  Keys("N");
  status_ = "Negated Char Under Cursor";
  const CharSet setBefore = *gEditor.charSet;
  const int undoBefore = UndoCount(gEditor.undo);
  gPc.spoken.clear();
  PushPress(kLeft, CentreX(1), CentreY(1));
  PushMove(CentreX(1), CentreY(3));
  PushWheel(1, CentreX(1), CentreY(3));
  PushMove(CentreX(6), CentreY(3));
  PushPress(kRight, CentreX(0), CentreY(0));
  PushRelease(kLeft, CentreX(6), CentreY(3));
  RunScript();
  ASSERT_TRUE(ScriptUsedUp());
  EXPECT_EQ(gEditor.currentChar, kChar + 1);
  EXPECT_EQ(DotsOf(kChar), DotsExpected(3, {{1, 1}, {1, 2}, {1, 3}}, kPreparedBrush));
  EXPECT_EQ(std::memcmp(gEditor.charSet->bytes + 16 * (kChar + 1),
                        setBefore.bytes + 16 * (kChar + 1), 16),
            0);
  EXPECT_EQ(UndoCount(gEditor.undo), undoBefore + 1);
  EXPECT_EQ(gEditor.pixelX, 1);
  EXPECT_EQ(gEditor.pixelY, 3);
  EXPECT_EQ(gPc.spoken,
            (Strings{Cursor(kChar, 1, 3, kPreparedBrush),
                     Cursor(kChar + 1, 1, 3,
                            pixel_model::DotColour(*gEditor.charSet, kChar + 1, 1, 3) - 16)}));
  EXPECT_EQ(ScreenDiff(), "");
}

// --- A pointer that draws nothing ---------------------------------------------

TEST_F(PointerLoop, APointerAtRestOrMovingWithNoStrokeDrawsNothing) {
  Prepare();
  const int titleSets = gPc.titleSets;
  // A press on the overview and its drag, then the pointer with no button.
  PushPress(kLeft, 100, 60);
  RunScript();
  gPc.spoken.clear();
  const Frame planted = PlantPattern();
  const Position wanderings[] = {{100, 61},
                                 {CentreX(0), CentreY(0)},
                                 {CentreX(7), CentreY(7)},
                                 {10, 114},
                                 {120, 160},
                                 {kOffPicture, kOffPicture},
                                 {0, 0}};
  for (const Position& p : wanderings) PushMove(p.first, p.second);
  PushRelease(kLeft, 0, 0);
  for (const Position& p : wanderings) PushMove(p.first, p.second);
  PushRelease(kLeft, 10, 10);
  PushRelease(kRight, CentreX(2), CentreY(2));
  PushMove(CentreX(2), CentreY(2));
  RunScript();
  ASSERT_TRUE(ScriptUsedUp());
  EXPECT_EQ(FrameDiff(CurrentFrame(), planted), "");
  EXPECT_TRUE(gPc.spoken.empty());
  EXPECT_EQ(gPc.titleSets, titleSets);
  EXPECT_TRUE(gPc.tones.empty());
}
