// File access on the host: how a typed name maps onto the host's file system,
// the existence test, and a write that never destroys the previous file.
#pragma once

#include <sys/types.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A typed name as a host path: a drive prefix ("A:") is dropped and every
// backslash becomes the path separator. Nothing else changes.
std::string HostPath(std::string_view name);

// True when anything at all has the name: a file of any kind, readable or
// not, or a link, even one that leads nowhere. A save asks before it
// replaces whatever this finds. Never blocks, whatever the name is.
bool FileExists(std::string_view name);
// The same for a host path, taken as it is.
bool HostPathExists(const std::string& path);

// Opens a host path for reading, without waiting: a FIFO or a device given as
// the name must never stall the editor. The descriptor of a regular file (or,
// with `followLinks`, of the file a link leads to), else -1; the caller
// closes it.
int OpenRegularFile(const std::string& path, bool followLinks = true);
// Reads from an open file until `size` bytes arrived, the file ended or an
// error came; the count that arrived, or -1 on an error. A read that a signal
// cuts short is taken up again.
long ReadFromFile(int fd, void* into, std::size_t size);
// Writes all of the bytes to an open file, taking a write that a signal or
// a full pipe cuts short up again; false on an error, with errno set (EIO
// for a write that took nothing).
bool WriteToFile(int fd, const void* data, std::size_t size);

// Reads from the start of a regular file until `capacity` bytes arrived or the
// file ended; `size` is the count that arrived. False when the file is not a
// regular file or a read failed.
bool ReadRegularFile(const std::string& path, uint8_t* into, std::size_t capacity,
                     std::size_t& size);

// Writes the bytes to a new file beside the target, flushes it to disk and
// renames it over the target. On any failure the temporary file is removed and
// the target is exactly as it was. An existing target must be a regular file
// that opens for writing. A link is followed only where the kernel itself
// follows it (fs.protected_symlinks, its limit on chains), and the file it
// reaches is replaced in its own directory; the new file keeps the old one's
// permission bits (never setuid, setgid or sticky) and, where the writer may
// give them, its owner and group.
bool WriteFileAtomically(std::string_view name, const void* data, std::size_t size);

// Where a host whose file system does not outlast the program (the browser's,
// in memory) keeps each file as well. `keep` is called by a commit with the
// target and the bytes: before the rename when it replaces, after it when the
// name was claimed; it returns false when the bytes cannot be kept, which
// fails the write (EIO) and leaves the target as it was. `forget` is
// told of a file removed, `move` of a file renamed; false from `move` fails
// the move. `keepLater`, where set, takes the place of `keep` for a write
// that asked for it (the recovery copy's): it only starts keeping the bytes,
// so that the write does not wait for them. The desktop sets none.
struct FileKeeper {
  bool (*keep)(const std::string& target, const void* data, std::size_t size) = nullptr;
  void (*forget)(const std::string& path) = nullptr;
  bool (*move)(const std::string& from, const std::string& to) = nullptr;
  bool (*keepLater)(const std::string& target, const void* data, std::size_t size) = nullptr;
};
void SetFileKeeper(const FileKeeper& keeper);

// An atomic write in two halves, for writes that must land together (a C
// source and its header) or be undone by a signal handler: PrepareWrite does
// the checks and writes a flushed temporary file beside the target;
// CommitWrite renames it over the target. `tempPath` is a fixed buffer so
// that a signal handler may remove it; it is empty when no temporary exists.
struct PendingWrite {
  char tempPath[PATH_MAX] = {};
  std::string name;    // the path as given
  std::string target;  // the file the rename replaces (links followed, if asked)
  // What was at the target when the write began, for the check before the
  // rename.
  bool targetExisted = false;
  // The keeper, if any, may keep the bytes after the commit returns.
  bool keepLater = false;
  dev_t targetDevice = 0;
  ino_t targetInode = 0;
  // The bytes written, for a FileKeeper: the caller's, left in place until
  // the commit.
  const void* data = nullptr;
  std::size_t size = 0;
};

// False, with nothing left behind and the system's reason in errno where it
// gave one, when the target cannot be replaced or the temporary not written.
// With `followLinks` false the path is the target itself, and an existing
// link or anything else but a regular file there is refused, never written
// through.
bool PrepareWrite(const std::string& path, const void* data, std::size_t size,
                  PendingWrite& pending, bool followLinks = true);
// False, with the temporary removed and the target as it was, when the rename
// fails, or (ESTALE) when the name no longer leads to the file it led to when
// the write began, or something now has a name that was free. With `mayReplace` false the rename
// claims a free name only: a file of the name already there fails it with EEXIST, however it got
// there.
bool CommitWrite(PendingWrite& pending, bool mayReplace = true);
// Removes the temporary of a write that will not be committed.
void AbandonWrite(PendingWrite& pending);

// Renames `from` to `to` only if nothing has the name `to`; false with
// EEXIST when something has. A file kept elsewhere (FileKeeper) moves too.
bool MoveFileNoReplace(const std::string& from, const std::string& to);
// Removes the file; a file kept elsewhere is forgotten there too.
bool RemoveFile(const std::string& path);

// The directory a host path names its file in: "." for a bare name.
std::string DirectoryOf(const std::string& path);
// Makes a rename or removal in the directory of `path` durable. A failure is
// ignored: the data is on disk already.
void SyncDirectoryOf(const std::string& path);
// Creates an empty file beside `target`, for a rename to move into place: in
// its directory, so that the rename stays on one file system, and named after
// it with `suffix` (which ends in XXXXXX), so that one left by a killed process
// says what it was. The name is cut where it would pass the file system's
// limit. It is in `path` before the file exists, so that a signal handler that
// removes it then finds no file, which is harmless. The open descriptor, or -1
// with `path` empty.
int CreateFileBeside(const std::string& target, std::string_view suffix, char (&path)[PATH_MAX]);
