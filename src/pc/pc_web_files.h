// The web PC's files: the editor's working directory is a folder that the
// page fills from the browser's storage (IndexedDB) before the program
// starts, and every file written there is committed to that storage before
// the write counts as done. Read by the browser's entry point, which hands
// KeepInBrowser to the file layer.
#pragma once

#include <cstddef>
#include <string>

// Makes the files the program creates readable again (Emscripten's first
// umask would give them no permissions at all).
void PrepareWebFiles();

// Copies a file about to be written into the browser's storage and waits until
// the storage has committed it. False, with the storage as it was, when the
// target does not lie directly in the folder (a name that resolves outside it
// fails like a save into a missing directory) or the storage refused the
// bytes (full, refused, or the folder was taken over by another tab).
bool KeepInBrowser(const std::string& target, const void* data, std::size_t size);
