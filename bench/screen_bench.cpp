// What the screen and the command loop cost: drawing the overview and the
// strip, and one key or pointer event of each kind through RunOneCommand. The scripted PC
// answers every read at once, so the time is the editor's own: the pixel
// cursor the pass draws first, the command and exactly the redraws it makes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "charset/undo.h"
#include "screen/layout.h"
#include "screen/strip.h"
#include "shell/editor.h"
#include "support/scripted_pc.h"

namespace {

// With --benchmark_repetitions, the slowest repetition next to the median:
// the targets are for every key, not for the typical one.
double Worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// One started editor for the whole run; every benchmark leaves it usable.
void StartEditorOnce() {
  static const bool started = [] {
    ResetScriptedPc();
    int exitCode = 0;
    return StartUp(exitCode);
  }();
  if (!started) std::abort();
}

// A script of just this key, so that the script does not grow over the run.
void Script(uint8_t byte, bool extended, bool shift = false) {
  gPc.keys.clear();
  gPc.nextKey = 0;
  if (extended) {
    PushExtended(byte, shift);
  } else {
    PushKey(byte, shift);
  }
}

// A script of just this pointer event.
void ScriptPointer(PointerAction action, PointerButton button, int x, int y) {
  gPc.keys.clear();
  gPc.nextKey = 0;
  PointerEvent event;
  event.action = action;
  event.button = button;
  event.x = static_cast<int16_t>(x);
  event.y = static_cast<int16_t>(y);
  PushPointer(event);
}

void BM_DrawOverview(benchmark::State& state) {
  StartEditorOnce();
  ShowCharCursor(false, gEditor.currentChar);
  for (auto _ : state) {
    DrawOverview(*gEditor.charSet);
    benchmark::ClobberMemory();
  }
  ShowCharCursor(true, gEditor.currentChar);
}
BENCHMARK(BM_DrawOverview)->ComputeStatistics("max", Worst);

void BM_DrawZoomStrip(benchmark::State& state) {
  StartEditorOnce();
  for (auto _ : state) {
    DrawZoomStrip(*gEditor.charSet, gEditor.currentChar);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawZoomStrip)->ComputeStatistics("max", Worst);

// Right and Left in turn from the middle of the character: never leaves it.
void BM_KeyMoveWithinChar(benchmark::State& state) {
  StartEditorOnce();
  gEditor.pixelX = 3;
  bool right = true;
  for (auto _ : state) {
    Script(right ? kScanRight : kScanLeft, true);
    RunOneCommand();
    right = !right;
  }
}
BENCHMARK(BM_KeyMoveWithinChar)->ComputeStatistics("max", Worst);

void BM_KeyShiftMoveToNextChar(benchmark::State& state) {
  StartEditorOnce();
  for (auto _ : state) {
    Script(kScanRight, true, true);
    RunOneCommand();
  }
}
BENCHMARK(BM_KeyShiftMoveToNextChar)->ComputeStatistics("max", Worst);

// Right from the last column: the pixel cursor wraps into the next character.
void BM_KeyStepIntoNextChar(benchmark::State& state) {
  StartEditorOnce();
  for (auto _ : state) {
    gEditor.pixelX = 7;
    Script(kScanRight, true);
    RunOneCommand();
  }
}
BENCHMARK(BM_KeyStepIntoNextChar)->ComputeStatistics("max", Worst);

// Key 4: a snapshot, one dot set, the centre slot and one overview character.
void BM_KeyEditDot(benchmark::State& state) {
  StartEditorOnce();
  for (auto _ : state) {
    Script('4', false);
    RunOneCommand();
  }
}
BENCHMARK(BM_KeyEditDot)->ComputeStatistics("max", Worst);

// Key N: as key 4, plus a message on the status line.
void BM_KeyEditNegate(benchmark::State& state) {
  StartEditorOnce();
  for (auto _ : state) {
    Script('N', false);
    RunOneCommand();
  }
}
BENCHMARK(BM_KeyEditNegate)->ComputeStatistics("max", Worst);

void BM_KeySwapHalves(benchmark::State& state) {
  StartEditorOnce();
  for (auto _ : state) {
    Script('-', false);
    RunOneCommand();
  }
}
BENCHMARK(BM_KeySwapHalves)->ComputeStatistics("max", Worst);

// A successful undo each time: the history is filled again, untimed, every
// seventh key, when it has run dry.
void BM_KeyUndo(benchmark::State& state) {
  StartEditorOnce();
  for (auto _ : state) {
    if (UndoCount(gEditor.undo) == 0) {
      state.PauseTiming();
      for (int i = 0; i < kUndoDepth; ++i) UndoPush(gEditor.undo, *gEditor.charSet);
      state.ResumeTiming();
    }
    Script(8, false);
    RunOneCommand();
  }
}
BENCHMARK(BM_KeyUndo)->ComputeStatistics("max", Worst);

// The pointer moving with no button down, over the strip and the overview
// in turn: nothing but the pixel cursor the pass draws first.
void BM_PointerWander(benchmark::State& state) {
  StartEditorOnce();
  bool overStrip = true;
  for (auto _ : state) {
    ScriptPointer(PointerAction::kMove, PointerButton::kNone, overStrip ? 160 : 100,
                  overStrip ? 160 : 60);
    RunOneCommand();
    overStrip = !overStrip;
  }
}
BENCHMARK(BM_PointerWander)->ComputeStatistics("max", Worst);

// A stroke's move from one corner of the centre slot to the other and back:
// a line of seven dots, the centre slot and one overview character each.
void BM_PointerStrokeMove(benchmark::State& state) {
  StartEditorOnce();
  ScriptPointer(PointerAction::kPress, PointerButton::kLeft, 145, 145);
  RunOneCommand();
  bool down = true;
  for (auto _ : state) {
    ScriptPointer(PointerAction::kMove, PointerButton::kNone, down ? 173 : 145, down ? 173 : 145);
    RunOneCommand();
    down = !down;
  }
  ScriptPointer(PointerAction::kRelease, PointerButton::kLeft, 145, 145);
  RunOneCommand();
}
BENCHMARK(BM_PointerStrokeMove)->ComputeStatistics("max", Worst);

// A press on the overview and its release, on two neighbouring characters
// in turn: the press does what Shift+Right or Shift+Left does.
void BM_PointerPressOverview(benchmark::State& state) {
  StartEditorOnce();
  bool second = false;
  for (auto _ : state) {
    ScriptPointer(PointerAction::kPress, PointerButton::kLeft, second ? 51 : 43, 70);
    RunOneCommand();
    ScriptPointer(PointerAction::kRelease, PointerButton::kLeft, second ? 51 : 43, 70);
    RunOneCommand();
    second = !second;
  }
}
BENCHMARK(BM_PointerPressOverview)->ComputeStatistics("max", Worst);

}  // namespace

BENCHMARK_MAIN();
