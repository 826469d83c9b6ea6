// Whole-file reads and write-failure texts for the converter, whose file
// names are host paths, used as given.
#pragma once

#include <cstddef>
#include <string>

// The whole file, or its first limit + 1 bytes when it is longer (so that the
// caller sees that it is too long); `fault` has the system's reason.
bool ReadHostFile(const std::string& path, std::size_t limit, std::string& bytes,
                  std::string& fault);

// Why writing `path` just failed, for a message: the system's reason when it
// left one in errno, else what is wrong with the target.
std::string WriteFault(const std::string& path, int savedErrno);
