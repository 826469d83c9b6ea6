// Long random key sequences through the real command loop, checked after
// every key: the screen is what a fresh start would paint for the state it
// has reached (nothing stale, nothing forgotten), and each key changed only
// pixels in the regions its command may redraw (nothing drawn to excess).
#include <gtest/gtest.h>

#include <bitset>
#include <cstring>
#include <random>
#include <string>

#include "charset/undo.h"
#include "pc/pc.h"
#include "screen/draw.h"
#include "support/editor_fixture.h"
#include "support/pixel_model.h"
#include "support/reference_screen.h"
#include "support/scripted_pc.h"

namespace {

enum class Command {
  kPixelMove,  // arrow without Shift
  kCharMove,   // arrow with Shift
  kPixelEdit,  // 1..5, Space: no message
  kCharEdit,   // Del, N, P: with a message
  kSwap,
  kUndo,
  kCopy,
  kIgnored,
};

struct Key {
  uint8_t byte = 0;  // the scan code when extended
  bool extended = false;
  bool shift = false;
  Command command = Command::kIgnored;
  const char* message = nullptr;  // what the command shows, if anything
  int weight = 1;
};

// Every command but the four that open a dialog (Esc, S, L, X), in both
// letter cases, and a sample of keys the loop ignores.
const Key kKeys[] = {
    {kScanUp, true, false, Command::kPixelMove, nullptr, 6},
    {kScanDown, true, false, Command::kPixelMove, nullptr, 6},
    {kScanLeft, true, false, Command::kPixelMove, nullptr, 6},
    {kScanRight, true, false, Command::kPixelMove, nullptr, 6},
    {kScanUp, true, true, Command::kCharMove, nullptr, 2},
    {kScanDown, true, true, Command::kCharMove, nullptr, 2},
    {kScanLeft, true, true, Command::kCharMove, nullptr, 2},
    {kScanRight, true, true, Command::kCharMove, nullptr, 2},
    {kScanDel, true, false, Command::kCharEdit, "Cleared Char Under Cursor", 1},
    {'1', false, false, Command::kPixelEdit, nullptr, 2},
    {'2', false, false, Command::kPixelEdit, nullptr, 2},
    {'3', false, false, Command::kPixelEdit, nullptr, 2},
    {'4', false, false, Command::kPixelEdit, nullptr, 3},
    {'5', false, false, Command::kPixelEdit, nullptr, 1},
    {' ', false, false, Command::kPixelEdit, nullptr, 2},
    {'N', false, false, Command::kCharEdit, "Negated Char Under Cursor", 1},
    {'n', false, false, Command::kCharEdit, "Negated Char Under Cursor", 1},
    {'P', false, false, Command::kCharEdit, "Pasted Over Char Under Cursor", 1},
    {'p', false, false, Command::kCharEdit, "Pasted Over Char Under Cursor", 1},
    {'-', false, false, Command::kSwap, "Changed Sign", 1},
    {8, false, false, Command::kUndo, nullptr, 3},
    {'C', false, false, Command::kCopy, "Copied Char Under Cursor", 1},
    {'c', false, false, Command::kCopy, "Copied Char Under Cursor", 1},
    {'0', false, false, Command::kIgnored, nullptr, 1},
    {'7', false, false, Command::kIgnored, nullptr, 1},
    {'\r', false, false, Command::kIgnored, nullptr, 1},
    {'\t', false, false, Command::kIgnored, nullptr, 1},
    {'q', false, false, Command::kIgnored, nullptr, 1},
    {'Z', false, false, Command::kIgnored, nullptr, 1},
    {59, true, false, Command::kIgnored, nullptr, 1},  // F1
    {71, true, false, Command::kIgnored, nullptr, 1},  // Home
    {81, true, true, Command::kIgnored, nullptr, 1},   // Shift+Page Down
};

std::string Describe(const Key& k) {
  if (k.extended) return std::string(k.shift ? "Shift+" : "") + "scan " + std::to_string(k.byte);
  if (k.byte < 32) return "byte " + std::to_string(k.byte);
  return std::string("'") + static_cast<char>(k.byte) + "'";
}

using PixelSet = std::bitset<kScreenBytes>;

void AllowBox(PixelSet& set, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) set.set(y * kScreenWidth + x);
  }
}

void AllowPixelCursor(PixelSet& set, int px, int py) {
  const int x = 144 + 4 * px;
  const int y = 144 + 4 * py;
  for (int i = 0; i < 5; ++i) {
    set.set(y * kScreenWidth + x + i);
    set.set((y + 4) * kScreenWidth + x + i);
    set.set((y + i) * kScreenWidth + x);
    set.set((y + i) * kScreenWidth + x + 4);
  }
}

void AllowCharCursorBlock(PixelSet& set, int c) {
  const int x = 31 + 8 * (c % 32);
  const int y = 43 + 8 * (c / 32);
  AllowBox(set, x, y, x + 9, y + 9);
}

void AllowStrip(PixelSet& set) {
  for (int s = 0; s < 9; ++s) {
    AllowBox(set, pixel_model::SlotLeft(s), 145, pixel_model::SlotLeft(s) + 30, 175);
  }
}

void AllowStatusLine(PixelSet& set) { AllowBox(set, 0, 0, 319, 7); }

// The first pixel that differs between the frames outside `allowed`, or -1.
int FirstStrayPixel(const Frame& before, const Frame& after, const PixelSet& allowed) {
  for (int y = 0; y < kScreenHeight; ++y) {
    const int row = y * kScreenWidth;
    // Most rows are the same after a key; skip them whole.
    if (std::memcmp(&before[row], &after[row], kScreenWidth) == 0) continue;
    for (int i = row; i < row + kScreenWidth; ++i) {
      if (before[i] != after[i] && !allowed.test(i)) return i;
    }
  }
  return -1;
}

struct Cursors {
  int currentChar, pixelX, pixelY;
};

// Where an arrow takes the cursors, worked out here rather than read back
// from the editor, so that a move that goes to the wrong place is caught by
// the regions it then draws in.
Cursors AfterArrow(const Key& key, Cursors at) {
  const int dx = key.byte == kScanLeft ? -1 : key.byte == kScanRight ? 1 : 0;
  const int dy = key.byte == kScanUp ? -1 : key.byte == kScanDown ? 1 : 0;
  const int charStep = dx + 32 * dy;
  if (key.shift) {
    at.currentChar = (at.currentChar + charStep) & 0xFF;
    return at;
  }
  const int x = at.pixelX + dx;
  const int y = at.pixelY + dy;
  if (x < 0 || x > 7 || y < 0 || y > 7) at.currentChar = (at.currentChar + charStep) & 0xFF;
  at.pixelX = (x + 8) % 8;
  at.pixelY = (y + 8) % 8;
  return at;
}

// Where the key's command may draw, given the cursors before it.
PixelSet RedrawRegions(const Key& key, const Cursors& was, int undoCount) {
  PixelSet set;
  switch (key.command) {
    case Command::kPixelMove:
    case Command::kCharMove: {
      const Cursors to = AfterArrow(key, was);
      AllowPixelCursor(set, was.pixelX, was.pixelY);
      AllowPixelCursor(set, to.pixelX, to.pixelY);
      if (to.currentChar != was.currentChar) {
        AllowCharCursorBlock(set, was.currentChar);
        AllowCharCursorBlock(set, to.currentChar);
        AllowStrip(set);
      }
      break;
    }
    case Command::kCharEdit:
      AllowStatusLine(set);
      [[fallthrough]];
    case Command::kPixelEdit:
      AllowBox(set, 145, 145, 175, 175);
      AllowCharCursorBlock(set, was.currentChar);
      break;
    case Command::kUndo:
      if (undoCount == 0) {
        AllowStatusLine(set);
        break;
      }
      [[fallthrough]];
    case Command::kSwap:
      AllowStrip(set);
      AllowBox(set, 31, 43, 288, 108);
      AllowStatusLine(set);
      break;
    case Command::kCopy:
      AllowStatusLine(set);
      break;
    case Command::kIgnored:
      break;
  }
  return set;
}

class ScreenProperty : public EditorFixture {
 protected:
  const Key& NextKey() {
    int total = 0;
    for (const Key& k : kKeys) total += k.weight;
    int pick = std::uniform_int_distribution<int>(0, total - 1)(rng_);
    for (const Key& k : kKeys) {
      pick -= k.weight;
      if (pick < 0) return k;
    }
    return kKeys[0];
  }

  // Types the key and runs its command; returns what the user then sees.
  Frame Type(const Key& key) {
    if (key.command == Command::kUndo) {
      status_ = UndoCount(gEditor.undo) > 0 ? "Undid Changes" : "Can't Undo";
    } else if (key.message != nullptr) {
      status_ = key.message;
    }
    if (key.extended) {
      PushExtended(key.byte, key.shift);
    } else {
      PushKey(key.byte, key.shift);
    }
    RunScript();
    history_ += " " + Describe(key);
    if (history_.size() > 400) history_.erase(0, history_.size() - 400);
    Frame seen = CurrentFrame();
    AddPixelCursor(seen.data());
    return seen;
  }

  std::string Where(int step) const {
    return "step " + std::to_string(step) + " at char " + std::to_string(gEditor.currentChar) +
           " dot " + std::to_string(gEditor.pixelX) + "," + std::to_string(gEditor.pixelY) +
           "; keys so far:" + history_;
  }

  std::mt19937 rng_;
  std::string status_ = kTitle;
  std::string history_;
};

constexpr int kKeysPerRun = 2500;
constexpr unsigned kSeeds[] = {1, 2, 3};

TEST_F(ScreenProperty, AfterEveryKeyTheScreenIsAFreshRepaintOfTheState) {
  for (unsigned seed : kSeeds) {
    TearDown();
    SetUp();
    if (HasFatalFailure()) return;
    rng_.seed(seed);
    status_ = kTitle;
    history_.clear();
    for (int step = 0; step < kKeysPerRun; ++step) {
      const Frame seen = Type(NextKey());
      Frame fresh{};
      PaintFreshScreen(fresh.data(), status_);
      if (seen != fresh) {
        ADD_FAILURE() << "seed " << seed << ", " << FrameDiff(seen, fresh) << "\n" << Where(step);
        return;
      }
    }
  }
}

TEST_F(ScreenProperty, EachKeyChangesOnlyTheRegionsItsCommandRedraws) {
  for (unsigned seed : kSeeds) {
    TearDown();
    SetUp();
    if (HasFatalFailure()) return;
    rng_.seed(seed + 100);
    history_.clear();
    Frame before = CurrentFrame();
    for (int step = 0; step < kKeysPerRun; ++step) {
      const Cursors was{gEditor.currentChar, gEditor.pixelX, gEditor.pixelY};
      const int undoCount = UndoCount(gEditor.undo);
      const Key& key = NextKey();
      const Frame seen = Type(key);
      const PixelSet allowed = RedrawRegions(key, was, undoCount);
      const int stray = FirstStrayPixel(before, seen, allowed);
      if (stray >= 0) {
        ADD_FAILURE() << "seed " << seed + 100 << ": " << Describe(key) << " changed pixel ("
                      << stray % kScreenWidth << ", " << stray / kScreenWidth << ") from "
                      << +before[stray] << " to " << +seen[stray] << " outside its regions\n"
                      << Where(step);
        return;
      }
      before = seen;
    }
  }
}

}  // namespace
