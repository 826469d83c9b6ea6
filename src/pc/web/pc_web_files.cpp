// The web layer's files: the commits of written, removed and renamed files to
// the browser's storage, awaited through Asyncify so that a save reports
// success only once its bytes are kept, and a recovery copy is gone or under
// its new name there before the editor goes on; the recovery copy's writes
// alone are not awaited. The storage itself
// (IndexedDB, one record per file, so that no tab ever removes a file it does
// not know of) is the page script's.
#include "pc/web/pc_web_files.h"

#include <emscripten.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Each is 1 once the storage has committed the change, 0 when it refused it.
EM_ASYNC_JS(int, StoreFile, (const char* name, const void* data, int size), {
  const bytes = HEAPU8.slice(data, data + size);
  return (await Module["quarnelKeepFile"](UTF8ToString(name), bytes)) ? 1 : 0;
});

// Started, not awaited: the page tells the program of a refusal.
EM_JS(void, StoreFileLater, (const char* name, const void* data, int size),
      { Module["quarnelKeepFileLater"](UTF8ToString(name), HEAPU8.slice(data, data + size)); });

EM_ASYNC_JS(int, DropStoredFile, (const char* name),
            { return (await Module["quarnelForgetFile"](UTF8ToString(name))) ? 1 : 0; });

// The bytes are the ones the folder holds under the new name.
EM_ASYNC_JS(int, RenameStoredFile, (const char* from, const char* to), {
  return (await Module["quarnelMoveFile"](UTF8ToString(from), UTF8ToString(to))) ? 1 : 0;
});

// Emscripten's in-memory file system (3.1.6) leaves a file that a rename
// replaces in its table of names, behind the new one: once that one is
// removed or renamed away, the old file is back under the name with its old
// bytes, though no listing shows it. (The recovery copy, written over and
// then removed by a save, came back as an earlier copy, and the next one took
// another name.) Here the replaced file leaves the table with the rename.
// Once per page: the program may be started again in it. (No "!==" in these
// blocks either: the formatter splits it too.)
EM_JS(void, MendRename, (), {
  if (FS["quarnelRenameMended"]) return;
  FS["quarnelRenameMended"] = true;
  var rename = FS.rename;
  FS.rename = function(from, to) {
    var replaced = null;
    try {
      replaced = FS.lookupPath(to).node;
    } catch (e) {
      replaced = null;
    }
    rename(from, to);
    if (replaced && FS.lookupPath(to).node != replaced) FS.hashRemoveNode(replaced);
  };
});

// The name under which the storage keeps the file at `path`, or "" when the
// path does not lie directly in the folder (the working directory), links
// and ".." resolved: only the folder's own files are kept.
std::string NameInFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char real[PATH_MAX];
  char folder[PATH_MAX];
  if (name.empty() || realpath(directory.c_str(), real) == nullptr ||
      getcwd(folder, sizeof folder) == nullptr || std::strcmp(real, folder) != 0) {
    return {};
  }
  return name;
}

}  // namespace

void PrepareWebFiles() {
  umask(022);
  MendRename();
}

bool KeepInBrowser(const std::string& target, const void* data, std::size_t size) {
  const std::string name = NameInFolder(target);
  if (name.empty()) {
    return false;
  }
  return StoreFile(name.c_str(), data, static_cast<int>(size)) != 0;
}

bool KeepInBrowserLater(const std::string& target, const void* data, std::size_t size) {
  const std::string name = NameInFolder(target);
  if (name.empty()) {
    return false;
  }
  StoreFileLater(name.c_str(), data, static_cast<int>(size));
  return true;
}

void ForgetInBrowser(const std::string& path) {
  const std::string name = NameInFolder(path);
  if (!name.empty()) {
    DropStoredFile(name.c_str());
  }
}

// MoveFileNoReplace passes this errno on (a write's commit sets its own): a
// stale EEXIST would send the recovery copy's search on to the next name.
bool MoveInBrowser(const std::string& from, const std::string& to) {
  const std::string fromName = NameInFolder(from);
  const std::string toName = NameInFolder(to);
  if (fromName.empty() || toName.empty() ||
      RenameStoredFile(fromName.c_str(), toName.c_str()) == 0) {
    errno = EIO;
    return false;
  }
  return true;
}
