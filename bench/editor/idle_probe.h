// What send_keys reads from /proc to tell that the editor has handled every
// key sent to it: its threads' states and run time, and what its main thread
// waits in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True when every thread of the process sleeps interruptibly (state S);
// `runNs` gets the threads' summed run time. False when it is gone.
bool AllAsleep(int pid, uint64_t& runNs);

bool Alive(int pid);

// Where the editor's tone code lies in its memory, each range [start, end).
struct ToneCode {
  std::vector<uint64_t> starts;
  std::vector<uint64_t> ends;
  std::string missing;  // why it is not known; empty when it is
};

// Looks up the tone's entry points in the editor's own symbols.
ToneCode FindToneCode(int pid);

enum class MainWait {
  kUntimed,  // blocked in poll()/ppoll() with no timeout, outside a tone
  kTimed,    // the same with a timeout
  kOther,    // running, in another system call, or in a tone
  kUnknown,  // the system call cannot be read
};

// What the editor's main thread waits in now.
MainWait ReadMainWait(int pid, const ToneCode& tone);
