// The web PC's files: the editor's working directory is a folder that the
// page fills from the browser's storage (IndexedDB) before the program
// starts, and every file written, removed or renamed there is so in that
// storage too before the program goes on (the recovery copy's writes only
// start their commit). Read by the browser's entry point,
// which hands these functions to the file layer as its keeper.
#pragma once

#include <cstddef>
#include <string>

// Makes the files the program creates readable again (Emscripten's first
// umask would give them no permissions at all), and a file replaced by a
// rename gone for good (Emscripten's would come back once the new one went).
void PrepareWebFiles();

// Copies a file about to be written into the browser's storage and waits until
// the storage has committed it. False, with the storage as it was, when
// the target does not lie directly in the folder (a name that resolves outside it fails like a save
// into a missing directory) or the storage refused the bytes (full, refused, or the folder was
// taken over by another tab).
bool KeepInBrowser(const std::string& target, const void* data, std::size_t size);
// The same, but it only starts the storage's commit and returns at once: for
// the recovery copy's writes, which must not hold up the next key. A commit
// refused later is told to the program (QuarnelCopyRefused). Every change of
// the storage that is awaited waits for those commits first, so that a save
// or a removal never lands before an earlier copy's write.
bool KeepInBrowserLater(const std::string& target, const void* data, std::size_t size);
// A file of the folder was removed: its record goes too, and the call waits
// until the storage has committed that. A file outside the folder was never
// kept; a refusal leaves the record, which the next start then finds again.
void ForgetInBrowser(const std::string& path);
// A file was renamed, not replacing any: the record takes the new name, with
// the file's bytes as they are, in one commit that the call waits for, so
// that the storage never holds the file under both names or neither. False,
// with the storage as it was and errno EIO, when either name lies outside the
// folder or the storage refused.
bool MoveInBrowser(const std::string& from, const std::string& to);
