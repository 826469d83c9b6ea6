// The editor seen from /proc: its threads, and what its main thread waits in.
//
// The SDL layer waits for a key in poll() on the display's connection and
// its signal pipe, and only once its own queues are empty: with no timeout
// when nothing is due, with one while the recovery copy is due (a second
// after an edit the copy lacks). Either wait means every key that reached
// the editor has been handled. A tone waits in poll() too, with a timeout
// (WaitMs), and so may opening the sound device for it (SpeakerOn); keys
// typed behind the one that beeped are then still queued. A tone is told
// from a key wait by the stack: WaitMs and SpeakerOn are services of
// src/pc/pc.h, defined in other files than their callers, so neither is
// inlined into them, and while the main thread is inside one, a return
// address into it lies on the stack above the thread's stack pointer. A
// stale word there that happens to point into them only makes send_keys
// wait longer, never shorter.
#include "idle_probe.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The tone's entry points, as the compiler names them: WaitMs(int) and
// SpeakerOn(int).
constexpr const char* kToneSymbols[] = {"_Z6WaitMsi", "_Z9SpeakerOni"};

// How far above the stack pointer the scan looks: the poll wrapper's frame
// and NextEvent's, between the system call and WaitMs, take a few hundred
// bytes.
constexpr size_t kStackScanBytes = 4096;

constexpr long kPollSyscall = 7;
constexpr long kPpollSyscall = 271;

// The thread ids of a process; empty when it is gone.
std::vector<std::string> Threads(int pid) {
  std::vector<std::string> ids;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return ids;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ids.push_back(dir + "/" + e->d_name);
  }
  closedir(d);
  return ids;
}

bool ReadSmallFile(const std::string& path, char* buffer, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  const size_t n = std::fread(buffer, 1, size - 1, f);
  std::fclose(f);
  buffer[n] = '\0';
  return n > 0;
}

// The runtime address of the executable's first byte: where its mapping at
// file offset 0 starts, less the address the file gives that byte.
bool LoadBias(int pid, const Elf64_Ehdr& header, const Elf64_Phdr* segments, uint64_t& bias) {
  if (header.e_type == ET_EXEC) {
    bias = 0;
    return true;
  }
  uint64_t firstAddress = 0;
  bool found = false;
  for (int i = 0; i < header.e_phnum; ++i) {
    if (segments[i].p_type == PT_LOAD && segments[i].p_offset == 0) {
      firstAddress = segments[i].p_vaddr;
      found = true;
      break;
    }
  }
  struct stat exe {};
  const std::string proc = "/proc/" + std::to_string(pid);
  if (!found || stat((proc + "/exe").c_str(), &exe) != 0) return false;
  std::FILE* maps = std::fopen((proc + "/maps").c_str(), "r");
  if (!maps) return false;
  char line[4096];
  found = false;
  while (!found && std::fgets(line, sizeof line, maps)) {
    unsigned long long start = 0, end = 0, offset = 0, inode = 0;
    char perms[8];
    char device[32];
    if (std::sscanf(line, "%llx-%llx %7s %llx %31s %llu", &start, &end, perms, &offset, device,
                    &inode) == 6 &&
        offset == 0 && inode == exe.st_ino) {
      bias = start - firstAddress;
      found = true;
    }
  }
  std::fclose(maps);
  return found;
}

// The symbol table of a mapped ELF file: the tone's entry points in it.
bool ToneSymbols(const uint8_t* file, size_t size, const Elf64_Ehdr& header, uint64_t bias,
                 ToneCode& tone) {
  if (header.e_shoff == 0 || header.e_shoff + header.e_shnum * sizeof(Elf64_Shdr) > size) {
    return false;
  }
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file + header.e_shoff);
  for (int i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr& table = sections[i];
    if (table.sh_type != SHT_SYMTAB || table.sh_link >= header.e_shnum) continue;
    const Elf64_Shdr& names = sections[table.sh_link];
    if (table.sh_offset + table.sh_size > size || names.sh_offset + names.sh_size > size) {
      return false;
    }
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file + table.sh_offset);
    const size_t count = table.sh_size / sizeof(Elf64_Sym);
    for (size_t s = 0; s < count; ++s) {
      const Elf64_Sym& symbol = symbols[s];
      if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_size == 0 ||
          symbol.st_name >= names.sh_size) {
        continue;
      }
      const char* name = reinterpret_cast<const char*>(file + names.sh_offset + symbol.st_name);
      for (const char* wanted : kToneSymbols) {
        if (std::strcmp(name, wanted) == 0) {
          tone.starts.push_back(bias + symbol.st_value);
          tone.ends.push_back(bias + symbol.st_value + symbol.st_size);
        }
      }
    }
  }
  return tone.starts.size() == std::size(kToneSymbols);
}

enum class Tone { kYes, kNo, kUnknown };

// Whether a word on the main thread's stack, from `stackPointer` up, points
// into the tone's code.
Tone ToneOnStack(int pid, uint64_t stackPointer, const ToneCode& tone) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  if (fd < 0) return Tone::kUnknown;
  uint64_t words[kStackScanBytes / sizeof(uint64_t)];
  // Short where the stack ends.
  const ssize_t got = pread(fd, words, sizeof words, static_cast<off_t>(stackPointer));
  close(fd);
  if (got <= 0) return Tone::kUnknown;
  for (size_t w = 0; w < static_cast<size_t>(got) / sizeof(uint64_t); ++w) {
    for (size_t r = 0; r < tone.starts.size(); ++r) {
      // A return address follows its call, inside the caller.
      if (words[w] > tone.starts[r] && words[w] <= tone.ends[r]) return Tone::kYes;
    }
  }
  return Tone::kNo;
}

}  // namespace

bool AllAsleep(int pid, uint64_t& runNs) {
  const std::vector<std::string> threads = Threads(pid);
  if (threads.empty()) return false;
  runNs = 0;
  bool asleep = true;
  char text[1024];
  for (const std::string& t : threads) {
    if (ReadSmallFile(t + "/schedstat", text, sizeof text)) {
      runNs += std::strtoull(text, nullptr, 10);
    }
    // The state follows the command name, which is in parentheses.
    if (!ReadSmallFile(t + "/stat", text, sizeof text)) return false;
    const char* close = std::strrchr(text, ')');
    if (!close || close[1] != ' ' || close[2] != 'S') asleep = false;
  }
  return asleep;
}

bool Alive(int pid) { return !Threads(pid).empty(); }

ToneCode FindToneCode(int pid) {
  ToneCode tone;
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  const int fd = open(exe.c_str(), O_RDONLY);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || static_cast<size_t>(info.st_size) < sizeof(Elf64_Ehdr)) {
    if (fd >= 0) close(fd);
    tone.missing = "cannot read " + exe;
    return tone;
  }
  const size_t size = static_cast<size_t>(info.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (mapped == MAP_FAILED) {
    tone.missing = "cannot map " + exe;
    return tone;
  }
  const auto* file = static_cast<const uint8_t*>(mapped);
  Elf64_Ehdr header;
  std::memcpy(&header, file, sizeof header);
  uint64_t bias = 0;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_phoff + header.e_phnum * sizeof(Elf64_Phdr) > size) {
    tone.missing = "the editor is not a 64-bit ELF file";
  } else if (!LoadBias(pid, header, reinterpret_cast<const Elf64_Phdr*>(file + header.e_phoff),
                       bias)) {
    tone.missing = "cannot find where the editor is loaded";
  } else if (!ToneSymbols(file, size, header, bias, tone)) {
    tone.missing = "the editor has no symbols WaitMs and SpeakerOn (stripped?)";
  }
  munmap(mapped, size);
  if (!tone.missing.empty()) {
    tone.starts.clear();
    tone.ends.clear();
  }
  return tone;
}

MainWait ReadMainWait(int pid, const ToneCode& tone) {
  char text[512];
  if (!ReadSmallFile("/proc/" + std::to_string(pid) + "/syscall", text, sizeof text)) {
    return MainWait::kUnknown;
  }
  // The number, six arguments, the stack pointer, the program counter.
  long number = 0;
  unsigned long long args[6] = {};
  unsigned long long stackPointer = 0;
  if (std::sscanf(text, "%ld %llx %llx %llx %llx %llx %llx %llx", &number, &args[0], &args[1],
                  &args[2], &args[3], &args[4], &args[5], &stackPointer) != 8) {
    return MainWait::kOther;  // "running", or no system call at all
  }
  bool timed = false;
  if (number == kPollSyscall) {
    // poll's timeout is an int: -1 fills only the register's low half.
    timed = static_cast<int>(args[2] & 0xFFFFFFFF) != -1;
  } else if (number == kPpollSyscall) {
    timed = args[2] != 0;
  } else {
    return MainWait::kOther;
  }
  const Tone inTone = tone.missing.empty() ? ToneOnStack(pid, stackPointer, tone) : Tone::kUnknown;
  if (inTone == Tone::kYes) return MainWait::kOther;
  if (inTone == Tone::kUnknown) {
    // Nothing to tell a tone by: only a wait with no timeout counts (WaitMs
    // always has one).
    return timed ? MainWait::kOther : MainWait::kUntimed;
  }
  return timed ? MainWait::kTimed : MainWait::kUntimed;
}
