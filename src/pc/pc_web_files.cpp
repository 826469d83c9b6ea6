// The web layer's files: the commit of a written file to the browser's
// storage, awaited through Asyncify so that a save reports success only once
// its bytes are kept. The storage itself (IndexedDB, one record per file, so
// that no tab ever removes a file it does not know of) is the page script's.
#include "pc/pc_web_files.h"

#include <emscripten.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// 1 once the storage has committed the bytes, 0 when it refused them.
EM_ASYNC_JS(int, StoreFile, (const char* name, const void* data, int size), {
  const bytes = HEAPU8.slice(data, data + size);
  return (await Module["quarnelKeepFile"](UTF8ToString(name), bytes)) ? 1 : 0;
});

}  // namespace

void PrepareWebFiles() { umask(022); }

bool KeepInBrowser(const std::string& target, const void* data, std::size_t size) {
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  char real[PATH_MAX];
  char folder[PATH_MAX];
  if (name.empty() || realpath(directory.c_str(), real) == nullptr ||
      getcwd(folder, sizeof folder) == nullptr || std::strcmp(real, folder) != 0) {
    return false;
  }
  return StoreFile(name.c_str(), data, static_cast<int>(size)) != 0;
}
