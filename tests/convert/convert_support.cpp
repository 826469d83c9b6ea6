// Helpers shared by the converter's tests.
#include "convert_support.h"

#include <fcntl.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "pc/pc.h"
#include "support/scripted_pc.h"

// Gives the converter's tests their scratch directory, whole-file reading and writing, readable
// descriptions of directories and sets, and PNG images built in memory. SetUp makes a fresh
// directory for each test and TearDown deletes it with its contents. DescribeEntries and HeldFiles
// work as a pair: describe, hold the files open, run the program, then describe again and compare.
// An image starts as FilledRgba, gets single dots from PutRgba and is encoded by MakeRgbaPng.
void ScratchDirTest::SetUp() {
  // mkdtemp writes the final name over the X's, so this must be an array of our own and not a
  // pointer to a literal.
  char pattern[] = "/tmp/quarnel-convert-test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir = pattern;
}

void ScratchDirTest::TearDown() {
  // With an error code the removal does not throw when it fails, so cleaning up cannot fail a
  // test.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

std::vector<std::string> ScratchDirTest::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order, so the names are sorted before tests compare
  // them.
  std::sort(names.begin(), names.end());
  return names;
}

std::string DescribeEntries(const std::string& dir) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string path = entry.path().string();
    std::string line = entry.path().filename().string();
    struct stat info {};
    char text[4096];
    // lstat looks at the link itself, so a link to a missing file is described by its target and
    // not reported as gone.
    if (lstat(path.c_str(), &info) != 0) {
      line += ": gone";
    } else if (S_ISLNK(info.st_mode)) {
      const ssize_t n = readlink(path.c_str(), text, sizeof text);
      // readlink adds no ending zero, so the length must come from n; a failure gives an empty
      // target.
      line += " -> " + std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    } else if (S_ISDIR(info.st_mode)) {
      line += ": a directory";
    } else {
      std::string bytes;
      ReadBytes(path, bytes);
      // The inode tells a file that was replaced by an equal one from a file left alone.
      line += ": inode " + std::to_string(info.st_ino) + ", " + bytes;
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string description;
  for (const std::string& line : lines) {
    description += line + "\n";
  }
  return description;
}

HeldFiles::HeldFiles(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    // What cannot be opened, such as a link to nothing, is passed over.
    if (fd >= 0) {
      fds.push_back(fd);
    }
  }
}

HeldFiles::~HeldFiles() {
  for (const int fd : fds) {
    close(fd);
  }
}

// When the file cannot be opened, bytes keeps its old contents.
bool ReadBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteBytesTo(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

CharSet StartUpSet() {
  ResetScriptedPc();
  CharSet set;
  FillFromRomFont(set, GetRomFont());
  return set;
}

// Empty means equal; otherwise the first difference is named, so index 35 reads as tile 2 byte 3.
// The unary plus prints a byte as a number and not as a character.
std::string SetDiff(const CharSet& actual, const CharSet& expected) {
  for (std::size_t i = 0; i < kCharSetBytes; ++i) {
    if (actual.bytes[i] != expected.bytes[i]) {
      std::ostringstream out;
      out << "tile " << i / kCharBytes << " byte " << i % kCharBytes << ": " << +actual.bytes[i]
          << " instead of " << +expected.bytes[i];
      return out.str();
    }
  }
  return "";
}

std::string MakeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call only works out the size, so that the buffer can be allocated for the second.
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr));
  std::string png(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr))
      << image.message;
  png.resize(size);
  return png;
}

std::vector<uint8_t> FilledRgba(int width, int height, Rgb colour) {
  std::vector<uint8_t> rgba(4 * static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = colour.r;
    rgba[i + 1] = colour.g;
    rgba[i + 2] = colour.b;
    rgba[i + 3] = 255;
  }
  return rgba;
}

void PutRgba(std::vector<uint8_t>& rgba, int width, int x, int y, Rgb colour, uint8_t alpha) {
  // Pixels lie row by row, four bytes each: in a 16-wide image, x = 1, y = 2 starts at 4 * 33 =
  // 132. Nothing checks x and y, so they must lie inside the image.
  uint8_t* pixel = rgba.data() + 4 * (static_cast<std::size_t>(y) * width + x);
  pixel[0] = colour.r;
  pixel[1] = colour.g;
  pixel[2] = colour.b;
  pixel[3] = alpha;
}
