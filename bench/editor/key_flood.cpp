// The key flood's two halves that need no display: a seeded key script of
// the editing keys, and what the editor makes of it on the scripted PC, to
// compare with the set the real editor saves after the same keys.
//
//   key_flood generate SEED COUNT    the script on stdout, in send_keys' form
//   key_flood replay SCRIPT SETFILE  runs it through the command loop and
//                                    writes the resulting set file
//
// The script holds no dialog keys. Shift+arrows come in short runs, so that
// the sender's waits for the editor at each Shift change stay few.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>

#include "files/set_file.h"
#include "shell/editor.h"
#include "support/scripted_pc.h"

namespace {

struct FloodKey {
  const char* name;  // the X keysym name
  uint8_t byte;      // what the PC gives: the character, or 0 and then `scan`
  uint8_t scan;
};

constexpr FloodKey kArrows[] = {
    {"Left", 0, kScanLeft}, {"Right", 0, kScanRight}, {"Up", 0, kScanUp}, {"Down", 0, kScanDown}};

constexpr FloodKey kPlainKeys[] = {{"Left", 0, kScanLeft}, {"Right", 0, kScanRight},
                                   {"Up", 0, kScanUp},     {"Down", 0, kScanDown},
                                   {"1", '1', 0},          {"2", '2', 0},
                                   {"3", '3', 0},          {"4", '4', 0},
                                   {"5", '5', 0},          {"space", ' ', 0},
                                   {"n", 'n', 0},          {"minus", '-', 0},
                                   {"BackSpace", 8, 0},    {"c", 'c', 0},
                                   {"p", 'p', 0}};

constexpr int kMaxPlainRun = 64;
constexpr int kMaxShiftRun = 8;
constexpr int kShiftRunOneIn = 8;

int Generate(unsigned seed, long count) {
  // The engine's raw output is the same everywhere; the library's
  // distributions are not, so they are not used.
  std::mt19937 random(seed);
  long written = 0;
  while (written < count) {
    const bool shifted = random() % kShiftRunOneIn == 0;
    const long run = 1 + static_cast<long>(random() % (shifted ? kMaxShiftRun : kMaxPlainRun));
    for (long i = 0; i < run && written < count; ++i, ++written) {
      if (shifted) {
        std::printf("Shift+%s\n", kArrows[random() % 4].name);
      } else {
        std::printf("%s\n", kPlainKeys[random() % std::size(kPlainKeys)].name);
      }
    }
  }
  return 0;
}

const FloodKey* FindKey(const char* name) {
  for (const FloodKey& k : kPlainKeys) {
    if (std::strcmp(k.name, name) == 0) return &k;
  }
  return nullptr;
}

bool LoadScript(const char* path) {
  std::FILE* in = std::fopen(path, "r");
  if (!in) {
    std::fprintf(stderr, "key_flood: cannot read %s\n", path);
    return false;
  }
  char line[128];
  int number = 0;
  bool ok = true;
  while (ok && std::fgets(line, sizeof line, in)) {
    ++number;
    line[std::strcspn(line, "\r\n")] = '\0';
    if (line[0] == '\0' || line[0] == '#') continue;
    const bool shift = std::strncmp(line, "Shift+", 6) == 0;
    const FloodKey* key = FindKey(shift ? line + 6 : line);
    if (!key || (shift && key->byte != 0)) {
      std::fprintf(stderr, "key_flood: line %d: not a flood key: %s\n", number, line);
      ok = false;
    } else if (key->byte == 0) {
      PushExtended(key->scan, shift);
    } else {
      PushKey(key->byte);
    }
  }
  std::fclose(in);
  return ok;
}

int Replay(const char* scriptPath, const char* setPath) {
  ResetScriptedPc();
  if (!LoadScript(scriptPath)) return 1;
  int exitCode = 0;
  if (!StartUp(exitCode)) return 1;
  while (!ScriptDone() && !gEditor.quit) RunOneCommand();
  std::fprintf(stderr, "key_flood: %zu key bytes; character %d, pixel (%d, %d)\n", gPc.keys.size(),
               gEditor.currentChar, gEditor.pixelX, gEditor.pixelY);
  const bool written = WriteSetFile(setPath, *gEditor.charSet);
  if (!written) std::fprintf(stderr, "key_flood: cannot write %s\n", setPath);
  return written && !gEditor.quit ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "generate") == 0) {
    return Generate(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)),
                    std::strtol(argv[3], nullptr, 10));
  }
  if (argc == 4 && std::strcmp(argv[1], "replay") == 0) return Replay(argv[2], argv[3]);
  std::fprintf(stderr, "usage: key_flood generate SEED COUNT | key_flood replay SCRIPT SETFILE\n");
  return 2;
}
