// The converter's side of the host: reading an input whole without ever
// holding more than its form can need, standard input and output for "-",
// and the words for a failed write.
#pragma once

#include <cstddef>
#include <string>

// "-" names standard input (for IN) or standard output (for OUT).
bool IsStandardStream(const std::string& path);

// Reads at most `maxBytes` bytes of an input: standard input for "-", else
// the path opened without waiting, so that a FIFO nobody writes to reads as
// empty, then read waiting for a slow writer. Regular files, pipes, FIFOs and
// sockets are read; anything else is refused, and `fault` says why.
// `longer` tells whether the input holds more than `maxBytes`. What is done
// with a longer input is the form's choice: a set file takes its first bytes;
// for a form that refuses it, a longer regular file is not read at all, so
// that a huge one costs nothing.
enum class LongerInput { kTakeTheFirst, kRefuse };
bool ReadInput(const std::string& path, std::size_t maxBytes, LongerInput whenLonger,
               std::string& bytes, bool& longer, std::string& fault);

// Writes all of `bytes` to standard output; `fault` has the reason on failure.
bool WriteStandardOutput(const std::string& bytes, std::string& fault);

// Why writing `path` just failed, for a message: the system's reason when it
// left one in errno, else what is wrong with the target.
std::string WriteFault(const std::string& path, int savedErrno);
