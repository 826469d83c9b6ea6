// File access on the host: how a typed name maps onto the host's file system,
// the existence test, and a write that never destroys the previous file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A typed name as a host path: a drive prefix ("A:") is dropped and every
// backslash becomes the path separator. Nothing else changes.
std::string HostPath(std::string_view name);

// True only for a non-empty name of a regular file (or a link to one) that
// opens for reading. Never blocks, whatever the name is.
bool FileExists(std::string_view name);

// Writes the bytes to a new file beside the target, flushes it to disk and
// renames it over the target. On any failure the temporary file is removed and
// the target is exactly as it was. An existing target must be a regular file
// that opens for writing; a link is followed and the file keeps its mode.
bool WriteFileAtomically(std::string_view name, const void* data, std::size_t size);
// The same for a host path, taken as it is.
bool WritePathAtomically(const std::string& path, const void* data, std::size_t size);
