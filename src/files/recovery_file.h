// The recovery copy on disk: a set file of unsaved work in the working
// directory, named so that the file-name box can type it, owned by one
// running editor through a lock on the file itself.
//
// The first editor's copy is ~QUARNEL.QNL; an editor that finds that name
// taken (by another editor's copy, or by anything else) takes the next free
// one of ~QUARNEL-1.QNL, ~QUARNEL-2.QNL and so on, however many there are. A copy left by an
// earlier run, which no running editor holds, is kept under such a name at the next start.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "charset/charset.h"

constexpr const char* kRecoveryFileName = "~QUARNEL.QNL";

// The copy one editor holds.
struct RecoveryFile {
  std::string name;  // empty while the editor holds none
  int lockFd = -1;   // the copy, open and locked, while it is held
  // The held file, as the name must still lead to it. Taken when it was
  // locked: the browser's fstat() looks a descriptor up by the name it was
  // opened under, which the rename then takes away.
  dev_t device = 0;
  ino_t inode = 0;
  // The name a write that failed last tried, for its message.
  std::string triedName;
};

// The copy's bytes: the set file of `set`, then the name of the file the work
// belongs to (empty for a set never saved or loaded). Readers of set files
// ignore what follows the set.
std::string FormatRecoveryFile(const CharSet& set, std::string_view belongsTo);
// The name the work belongs to, from a copy's bytes; bytes that are no
// printable ASCII come out as '?'.
std::string RecoveryFileOwner(std::string_view bytes);

// Writes the copy atomically: over the copy the editor holds, or, when it
// holds none (or its copy was replaced or removed under it), under the first
// free name. The new file is locked before it takes the name, so the name is
// never unheld. False, with errno, when no copy could be written; the one
// held before, if any, is then still held.
bool WriteRecoveryFile(RecoveryFile& file, const std::string& bytes);
// Removes the copy the editor holds: the work it kept is saved or discarded.
void RemoveRecoveryFile(RecoveryFile& file);
// Lets the copy go, leaving the file for the next start to find.
void ReleaseRecoveryFile(RecoveryFile& file);

// A copy kept under a name of its own, no longer anyone's.
struct KeptRecoveryFile {
  std::string name;
  std::string belongsTo;
};

// If ~QUARNEL.QNL is a regular file that no running editor holds, moves it to
// the first free ~QUARNEL-N.QNL and says so in `kept`. A copy whose set is
// the one the file it names holds has no unsaved work: it is removed instead.
// False when there is none to keep or it could not be moved.
bool KeepEarlierRecoveryFile(KeptRecoveryFile& kept);
// Moves the editor's own copy to the first free ~QUARNEL-N.QNL, where no
// later write reaches it, and lets it go; where the move fails the copy stays
// under its name, which `kept` then gives. False when the editor held none.
bool KeepRecoveryFile(RecoveryFile& file, KeptRecoveryFile& kept);
