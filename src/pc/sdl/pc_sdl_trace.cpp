// The SDL layer's key tracing, compiled into the measuring build
// quarnel_traced only (QUARNEL_TRACE; the shipped editor gets the empty
// hooks of pc_sdl.h). It records each key: when its KEYDOWN was translated
// and when the first show after its bytes were read had finished, in SDL's
// performance counter, and the thread's CPU time at both, which leaves out
// the waits for the X server. The pointer's events the same way, from their
// translation to the show after they were taken, under negative codes; and
// how many frames went to the window and how many times the pointer's image
// was set, and when. Written at SetTextMode to $QUARNEL_TRACE_FILE.
#include "pc/sdl/pc_sdl.h"

#ifdef QUARNEL_TRACE
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace sdl_pc {

namespace {

struct KeyTrace {
  SDL_Keycode key = 0;
  Uint64 down = 0;
  Uint64 shown = 0;  // 0: the key gave no bytes, or was never shown
  Uint64 downCpuNs = 0;
  Uint64 shownCpuNs = 0;
  bool read = false;
};
constexpr int kMaxTraces = 1 << 18;
KeyTrace gTraces[kMaxTraces];
int gTraceCount = 0;
int gTraceUnshown = 0;  // the first trace that may still wait for its show
int gLastKeyTrace = -1;
// When each frame went to the window and each pointer image was set.
constexpr int kMaxMoments = 1 << 16;
Uint64 gFrames[kMaxMoments];
Uint64 gCursors[kMaxMoments];
long gFramesSent = 0;
long gCursorSets = 0;

Uint64 ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<Uint64>(t.tv_sec) * 1'000'000'000u + static_cast<Uint64>(t.tv_nsec);
}

}  // namespace

void TraceKeyDown(SDL_Keycode key) {
  if (gTraceCount < kMaxTraces) {
    gLastKeyTrace = gTraceCount;
    gTraces[gTraceCount++] = {key, SDL_GetPerformanceCounter(), 0, ThreadCpuNs()};
  }
}

void TraceKeyRead() {
  if (gLastKeyTrace >= 0) gTraces[gLastKeyTrace].read = true;
}

void TracePointerIn(PointerAction action) {
  if (gTraceCount < kMaxTraces) {
    gTraces[gTraceCount++] = {-1 - static_cast<SDL_Keycode>(action), SDL_GetPerformanceCounter(), 0,
                              ThreadCpuNs()};
  }
}

// The oldest pointer event not yet taken: the queue hands them out in order.
void TracePointerRead() {
  for (int i = gTraceUnshown; i < gTraceCount; ++i) {
    if (gTraces[i].key < 0 && !gTraces[i].read) {
      gTraces[i].read = true;
      return;
    }
  }
}

void TraceFrameSent() {
  if (gFramesSent < kMaxMoments) gFrames[gFramesSent] = SDL_GetPerformanceCounter();
  ++gFramesSent;
}

void TraceCursorSet() {
  if (gCursorSets < kMaxMoments) gCursors[gCursorSets] = SDL_GetPerformanceCounter();
  ++gCursorSets;
}

void TraceShown() {
  const Uint64 now = SDL_GetPerformanceCounter();
  const Uint64 cpuNs = ThreadCpuNs();
  for (; gTraceUnshown < gTraceCount; ++gTraceUnshown) {
    KeyTrace& t = gTraces[gTraceUnshown];
    // The newest key's text may still be on its way; an older unread key
    // (Shift, say) gave no bytes at all.
    if (!t.read && gTraceUnshown == gTraceCount - 1) break;
    if (t.read) {
      t.shown = now;
      t.shownCpuNs = cpuNs;
    }
  }
}

void WriteTraces() {
  const char* path = std::getenv("QUARNEL_TRACE_FILE");
  std::FILE* out = path ? std::fopen(path, "w") : nullptr;
  if (out) {
    // Pointer events under -1 - their action: -1 a move, -2 a press, -3 a
    // release, -4 the wheel.
    std::fprintf(out,
                 "# keycode down shown down_cpu_ns shown_cpu_ns; counter ticks per second %llu\n",
                 static_cast<unsigned long long>(SDL_GetPerformanceFrequency()));
    for (int i = 0; i < gTraceCount; ++i) {
      const KeyTrace& t = gTraces[i];
      std::fprintf(out, "%d %llu %llu %llu %llu\n", static_cast<int>(t.key),
                   static_cast<unsigned long long>(t.down),
                   static_cast<unsigned long long>(t.shown),
                   static_cast<unsigned long long>(t.downCpuNs),
                   static_cast<unsigned long long>(t.shownCpuNs));
    }
    // Two fields each, so that a reader of the five-field lines skips them.
    for (long i = 0; i < gFramesSent && i < kMaxMoments; ++i) {
      std::fprintf(out, "frame %llu\n", static_cast<unsigned long long>(gFrames[i]));
    }
    for (long i = 0; i < gCursorSets && i < kMaxMoments; ++i) {
      std::fprintf(out, "cursor %llu\n", static_cast<unsigned long long>(gCursors[i]));
    }
    std::fclose(out);
  }
  gTraceCount = 0;
  gTraceUnshown = 0;
  gLastKeyTrace = -1;
  gFramesSent = 0;
  gCursorSets = 0;
}

}  // namespace sdl_pc

#endif  // QUARNEL_TRACE
