// Temporary working directories and file helpers for the file and converter
// tests. Each test gets a directory of its own, so tests that run in parallel
// never meet.
#include "support/file_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "pc/pc.h"

// Each step that fails returns early and leaves `entered` false, so Ok() reports it. `path` is set
// only once mkdtemp has made the directory, so the destructor never removes one that was not
// created here.
ScopedTempDir::ScopedTempDir() {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) {
    return;
  }
  previousDir = cwd;
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/quarnel-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    return;
  }
  path = pattern;
  entered = chdir(path.c_str()) == 0;
}

// Goes back to the old directory before removing the new one, so the process is not left standing
// in a deleted directory.
ScopedTempDir::~ScopedTempDir() {
  if (!previousDir.empty() && chdir(previousDir.c_str()) != 0) {
    ADD_FAILURE() << "could not return to " << previousDir;
  }
  if (!path.empty()) {
    std::error_code error;
    // Tests leave read-only files and directories behind; make them
    // removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      // Changing permissions follows links, so a link is skipped lest its target outside the tree
      // be changed. A directory gets its permissions before the increment descends into it.
      if (!it->is_symlink(error)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
      }
    }
    std::filesystem::remove_all(path, error);
  }
}

// When the file cannot be opened, `bytes` keeps its old contents.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string FileBytes(const std::string& path) {
  std::string bytes;
  return ReadWholeFile(path, bytes) ? bytes : "<unreadable>";
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in fail(); a failed
  // open shows there too.
  out.close();
  return !out.fail();
}

bool PathExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

::testing::AssertionResult FileHolds(const std::string& path, const std::string& expected) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    return ::testing::AssertionFailure() << path << " cannot be read";
  }
  if (bytes == expected) {
    return ::testing::AssertionSuccess();
  }
  // The four-iterator form stops at the shorter end: "abc" against "abcd" gives offset 3.
  const auto [at, unused] =
      std::mismatch(bytes.begin(), bytes.end(), expected.begin(), expected.end());
  return ::testing::AssertionFailure()
         << path << " holds " << bytes.size() << " bytes instead of " << expected.size()
         << "; they differ from offset " << (at - bytes.begin());
}

// A directory that cannot be opened gives an empty list, just like an empty one.
std::vector<std::string> DirEntries(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The length is given outright: 38 characters of text, CR, LF and 0x1A make 41, and the zero byte
// is the 42nd.
std::string SetFileHeaderBytes() {
  return std::string("Game Boy 8x8 character set image file.\r\n\x1a", 41) + '\0';
}

std::string SetBytes(const CharSet& set) {
  return std::string(reinterpret_cast<const char*>(set.bytes), kCharSetBytes);
}

std::string SetFileBytes(const CharSet& set) { return SetFileHeaderBytes() + SetBytes(set); }

CharSet FilledSet(uint8_t value) {
  CharSet set;
  std::memset(set.bytes, value, kCharSetBytes);
  return set;
}

CharSet StartUpSet() {
  const uint8_t* font = GetRomFont();
  CharSet set;
  for (std::size_t i = 0; i < kCharSetBytes; ++i) {
    // Halving the offset within a character gives both bytes of a row the same font byte: with 16
    // bytes a character, i = 18 and i = 19 both take font[9], row 1 of character 1.
    set.bytes[i] = font[8 * (i / kCharBytes) + i % kCharBytes / 2];
  }
  return set;
}

::testing::AssertionResult SameSet(const CharSet& actual, const CharSet& expected) {
  for (std::size_t i = 0; i < kCharSetBytes; ++i) {
    // The unary plus makes the bytes print as numbers, not characters.
    if (actual.bytes[i] != expected.bytes[i]) {
      return ::testing::AssertionFailure()
             << "tile " << i / kCharBytes << " byte " << i % kCharBytes << ": " << +actual.bytes[i]
             << " instead of " << +expected.bytes[i];
    }
  }
  return ::testing::AssertionSuccess();
}

std::string DescribeEntries(const std::string& dir) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string path = entry.path().string();
    std::string line = entry.path().filename().string();
    struct stat info {};
    char text[4096];
    // lstat looks at the link itself, so a link is described as one even when its target is
    // missing.
    if (lstat(path.c_str(), &info) != 0) {
      line += ": gone";
    } else if (S_ISLNK(info.st_mode)) {
      // readlink adds no terminating zero, so the text is cut by the returned length; a failure
      // gives empty text.
      const ssize_t n = readlink(path.c_str(), text, sizeof text);
      line += " -> " + std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (S_ISDIR(info.st_mode)) {
      line += ": a directory";
    } else {
      line += ": inode " + std::to_string(info.st_ino) + ", " + FileBytes(path);
    }
    lines.push_back(line);
  }
  // Directory iteration has no fixed order, so sorting is what makes two descriptions comparable.
  std::sort(lines.begin(), lines.end());
  std::string description;
  for (const std::string& line : lines) {
    description += line + "\n";
  }
  return description;
}

// An open descriptor keeps its inode in use even after the name is removed. Entries that cannot be
// opened are passed over silently.
HeldFiles::HeldFiles(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      fds.push_back(fd);
    }
  }
}

// From here the inode numbers may be reused, so the object must outlive the last description being
// compared.
HeldFiles::~HeldFiles() {
  for (const int fd : fds) {
    close(fd);
  }
}
