// The converter takes file names as host paths, unchanged. The editor's file
// functions take the names a user types in the editor, DOS style, and map
// them onto host paths; these helpers bridge the two.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The name that the editor's file functions map back onto exactly `path`.
// They drop a leading drive ("A:") and take every backslash as a separator,
// so a path that starts like a drive gets "./" in front; a path that holds a
// backslash cannot be reached through them, and the result is false.
bool EditorNameFor(std::string_view path, std::string& name);

// The whole file, or its first limit + 1 bytes when it is longer (so that the
// caller sees that it is too long); `fault` has the system's reason.
bool ReadHostFile(const std::string& path, std::size_t limit, std::string& bytes,
                  std::string& fault);

// Why writing `path` just failed, for a message: the system's reason when it
// left one in errno, else what is wrong with the target.
std::string WriteFault(const std::string& path, int savedErrno);
