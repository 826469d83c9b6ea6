// quarnel-convert on crafted PNG files, each small but once costing the
// reader minutes or gigabytes: every file is written to a fresh directory
// and the real program is run on it as a user would, its wall time, CPU time
// and peak resident memory taken from the kernel (wait4). Each run is started
// from a fresh copy of this program (--measure), since a forked child's peak
// resident size starts from its parent's size, and this one's holds the
// files. Not a Google Benchmark: each figure is one whole run.
//   quarnel_bench_convert_crafted [--runs N] [--keep DIR] [CONVERTER]
// CONVERTER defaults to the quarnel-convert built beside this; --keep writes
// the files to DIR and leaves them there, for /usr/bin/time -v and the like.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/crafted_png.h"

#ifndef QUARNEL_CONVERT_BIN
#error "QUARNEL_CONVERT_BIN must name the converter"
#endif

namespace {

struct Run {
  double wallMs = 0;
  double cpuMs = 0;
  long peakKiB = 0;
  int exitCode = -1;  // -1 when killed
};

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return 1e3 * static_cast<double>(now.tv_sec) + 1e-6 * static_cast<double>(now.tv_nsec);
}

Run RunConverter(const std::string& converter, const std::string& in, const std::string& out) {
  Run run;
  const double start = NowMs();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl(converter.c_str(), converter.c_str(), in.c_str(), out.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) {
    return run;
  }
  run.wallMs = NowMs() - start;
  run.cpuMs = 1e3 * (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              1e-3 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  run.peakKiB = usage.ru_maxrss;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The file cap the converter's reader is to have: the largest crafted file
// it would still read.
constexpr std::size_t kCapBytes = 16u << 20;

std::vector<CraftedPng> Files() {
  std::vector<CraftedPng> files = CraftedPngs();
  // The same kinds as large as a file under the cap can make them.
  files.push_back({"2000-ztxt-of-8mb.png", TextBomb("zTXt", 2000), true});
  files.push_back({"15gib-of-zeros-after-the-image.png", ZerosAfterTheImage(15360), true});
  const std::size_t emptyChunks = (kCapBytes - 200) / 12;
  std::string chunks;
  chunks.reserve(emptyChunks * 12);
  for (std::size_t k = 0; k < emptyChunks; ++k) chunks += PngChunk("prVt", "");
  files.push_back(
      {"1.4-million-empty-chunks.png", CheckerPng(chunks, Deflated(CheckerRows())), true});
  return files;
}

// One run, from a fresh small process that forks the converter.
Run RunMeasured(const std::string& converter, const std::string& in, const std::string& out) {
  int fds[2];
  if (pipe(fds) != 0) {
    return {};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    execl("/proc/self/exe", "quarnel_bench_convert_crafted", "--measure", converter.c_str(),
          in.c_str(), out.c_str(), nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string reply;
  char buffer[256];
  ssize_t n = 0;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  Run run;
  std::sscanf(reply.c_str(), "%lf %lf %ld %d", &run.wallMs, &run.cpuMs, &run.peakKiB,
              &run.exitCode);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--measure") == 0) {
    const Run run = RunConverter(argv[2], argv[3], argv[4]);
    std::printf("%f %f %ld %d\n", run.wallMs, run.cpuMs, run.peakKiB, run.exitCode);
    return 0;
  }
  int runs = 5;
  std::string keep;
  std::string converter = QUARNEL_CONVERT_BIN;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
      keep = argv[++i];
    } else {
      converter = argv[i];
    }
  }
  std::string dir = keep;
  if (dir.empty()) {
    char pattern[] = "/tmp/quarnel-crafted.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    dir = pattern;
  } else {
    std::filesystem::create_directories(dir);
  }
  // All files are written first and dropped from memory before the first
  // run: a forked child's peak resident size starts from its parent's size.
  struct Written {
    std::string name;
    std::size_t bytes;
    bool readable;
  };
  std::vector<Written> written;
  for (const CraftedPng& file : Files()) {
    std::ofstream(dir + "/" + file.name, std::ios::binary)
        .write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    written.push_back({file.name, file.bytes.size(), file.readable});
  }
  std::printf("%s, %d run%s each: median wall and CPU time, the largest peak resident size\n\n",
              converter.c_str(), runs, runs == 1 ? "" : "s");
  std::printf("| File | Bytes | Exit | Wall | CPU | Peak resident |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const Written& file : written) {
    const std::string path = dir + "/" + file.name;
    std::vector<double> wall;
    std::vector<double> cpu;
    long peakKiB = 0;
    int exitCode = -1;
    for (int r = 0; r < runs; ++r) {
      const Run run = RunMeasured(converter, path, dir + "/out.qnl");
      wall.push_back(run.wallMs);
      cpu.push_back(run.cpuMs);
      peakKiB = std::max(peakKiB, run.peakKiB);
      exitCode = run.exitCode;
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("| `%s` | %zu | %d (%s) | %.1f ms | %.1f ms | %.1f MB |\n", file.name.c_str(),
                file.bytes, exitCode, file.readable ? "reads, 1 tile" : "refused",
                wall[wall.size() / 2], cpu[cpu.size() / 2],
                static_cast<double>(peakKiB) * 1024 / 1e6);
    std::fflush(stdout);
    if (keep.empty()) {
      std::filesystem::remove(path);
    }
  }
  std::error_code ignored;
  std::filesystem::remove(dir + "/out.qnl", ignored);
  if (keep.empty()) {
    std::filesystem::remove(dir, ignored);
  }
  return 0;
}
