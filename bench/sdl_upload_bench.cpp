// What the SDL layer costs to show a frame: finding what changed since the
// last show, turning those 8-bit pixels into the window surface at the
// window's scale, and handing the rectangle to SDL. Only the PC services are
// used, as the editor uses them: draw into PcFramebuffer(), and WaitMs(0)
// shows the frame. Runs under SDL_VIDEODRIVER=offscreen unless that is set
// otherwise; there SDL's own hand-over costs next to nothing, so the figures
// are the layer's work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/pc.h"

namespace {

// With --benchmark_repetitions, the slowest repetition next to the median:
// the targets are for every key, not for the typical one.
double Worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void OpenDisplayOnce() {
  static const bool open = [] {
    const char* reason = "";
    if (!SetGraphicsMode(&reason)) {
      std::fprintf(stderr, "no display: %s\n", reason);
      return false;
    }
    LoadShades(0, 1, 2, 3);
    WaitMs(0);
    return true;
  }();
  if (!open) std::abort();
}

// Every pixel changes from one frame to the next.
void BM_ShowFullFrame(benchmark::State& state) {
  OpenDisplayOnce();
  uint8_t* screen = PcFramebuffer();
  uint8_t colour = 16;
  for (auto _ : state) {
    colour = colour == 16 ? 19 : 16;
    std::memset(screen, colour, kScreenBytes);
    WaitMs(0);
  }
}
BENCHMARK(BM_ShowFullFrame)->ComputeStatistics("max", Worst);

// One overview character (8 x 8 at column 32, row 44) changes.
void BM_ShowOneCharacter(benchmark::State& state) {
  OpenDisplayOnce();
  uint8_t* screen = PcFramebuffer();
  std::memset(screen, 8, kScreenBytes);
  WaitMs(0);
  uint8_t colour = 16;
  for (auto _ : state) {
    colour = colour == 16 ? 19 : 16;
    for (int r = 0; r < 8; ++r) std::memset(screen + (44 + r) * kScreenWidth + 32, colour, 8);
    WaitMs(0);
  }
}
BENCHMARK(BM_ShowOneCharacter)->ComputeStatistics("max", Worst);

// A show with nothing changed: the comparison that finds no change.
void BM_ShowUnchanged(benchmark::State& state) {
  OpenDisplayOnce();
  WaitMs(0);
  for (auto _ : state) WaitMs(0);
}
BENCHMARK(BM_ShowUnchanged)->ComputeStatistics("max", Worst);

// New shades make the next show convert and send the whole window.
void BM_ShowAfterShadeChange(benchmark::State& state) {
  OpenDisplayOnce();
  for (auto _ : state) {
    LoadShades(0, 1, 2, 3);
    WaitMs(0);
  }
}
BENCHMARK(BM_ShowAfterShadeChange)->ComputeStatistics("max", Worst);

}  // namespace

int main(int argc, char** argv) {
  // Off-screen unless told otherwise, so that `make bench` runs without a
  // display and measures the layer rather than an X server.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetTextMode();
  return 0;
}
