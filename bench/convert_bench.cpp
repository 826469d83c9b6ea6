// Speed of quarnel-convert: each form encoded and decoded in memory, and a
// whole conversion between each readable form and each form, files and the
// atomic write (with its flush to disk) included. The set is the editor's
// start-up set, the usual content.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "charset/charset.h"
#include "convert/convert.h"
#include "convert/formats.h"
#include "convert/png_io.h"
#include "files/export.h"
#include "pc/pc.h"
#include "support/crafted_png.h"

namespace {

// Callers build the set before their timing loops, so filling it from the ROM font is not part of
// any figure.
CharSet StartUpSet() {
  CharSet set;
  FillFromRomFont(set, GetRomFont());
  return set;
}

void BM_EncodeRaw(benchmark::State& state) {
  const CharSet set = StartUpSet();
  // DoNotOptimize makes the result count as used; without it the optimizer could drop the work
  // being timed.
  for (auto _ : state) benchmark::DoNotOptimize(FormatRawTiles(set));
}
BENCHMARK(BM_EncodeRaw);

void BM_DecodeRaw(benchmark::State& state) {
  const std::string bytes = FormatRawTiles(StartUpSet());
  // Declared outside the loop, so every pass decodes into the same objects and their construction
  // is not timed.
  CharSet set;
  int tiles = 0;
  std::string fault;
  for (auto _ : state) {
    ParseRawTiles(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), set, tiles, fault);
    benchmark::DoNotOptimize(set);
  }
}
BENCHMARK(BM_DecodeRaw);

void BM_EncodePng(benchmark::State& state) {
  const CharSet set = StartUpSet();
  std::string png;
  std::string fault;
  for (auto _ : state) {
    // Building the image from the set is inside the loop, so the figure covers both that and the
    // PNG encoding.
    EncodeGreyPng(ImageFromSet(set, kDefaultColumns), png, fault);
    benchmark::DoNotOptimize(png);
  }
}
BENCHMARK(BM_EncodePng);

void BM_DecodePng(benchmark::State& state) {
  std::string png;
  std::string fault;
  EncodeGreyPng(ImageFromSet(StartUpSet(), kDefaultColumns), png, fault);
  // Points into png's own buffer, so png must stay unchanged until the loop ends.
  const auto* data = reinterpret_cast<const uint8_t*>(png.data());
  CharSet set;
  int tiles = 0;
  for (auto _ : state) {
    // A new image each pass, so allocating and freeing its pixels counts towards the decode.
    RgbaImage image;
    DecodePng(data, png.size(), image, fault);
    SetFromImage(image, std::nullopt, set, tiles, fault);
    benchmark::DoNotOptimize(set);
  }
}
BENCHMARK(BM_DecodePng);

// The crafted files in memory: the reader's own share of a conversion of
// each, without the file read.
void BM_DecodeCraftedPng(benchmark::State& state, const CraftedPng& file) {
  const auto* data = reinterpret_cast<const uint8_t*>(file.bytes.data());
  std::string fault;
  for (auto _ : state) {
    RgbaImage image;
    int width = 0;
    int height = 0;
    // DecodePng runs only if ReadPngSize succeeds. A refused file is a valid case here: its figure
    // is the time taken to refuse it.
    benchmark::DoNotOptimize(ReadPngSize(data, file.bytes.size(), width, height, fault) &&
                             DecodePng(data, file.bytes.size(), image, fault));
  }
}

void BM_EncodeInclude(benchmark::State& state) {
  const CharSet set = StartUpSet();
  for (auto _ : state) benchmark::DoNotOptimize(FormatIncludeFile(set));
}
BENCHMARK(BM_EncodeInclude);

void BM_EncodeC(benchmark::State& state) {
  const CharSet set = StartUpSet();
  for (auto _ : state) {
    // One pass produces both the source and its header, so the figure is for the pair.
    benchmark::DoNotOptimize(FormatCSource(set, "tiles", "tiles.h"));
    benchmark::DoNotOptimize(FormatCHeader("tiles"));
  }
}
BENCHMARK(BM_EncodeC);

void BM_EncodeAsm(benchmark::State& state) {
  const CharSet set = StartUpSet();
  for (auto _ : state) benchmark::DoNotOptimize(FormatAsmSource(set, kDefaultAsmLabel));
}
BENCHMARK(BM_EncodeAsm);

struct Form {
  const char* name;
  Format format;
  const char* ending;
};

// BM_Convert reads its input back through ReadSet, so only forms that ReadSet accepts belong here.
// Each is paired with all of kAll: 3 sources by 6 targets give 18 benchmarks.
constexpr Form kReadable[] = {
    {"qnl", Format::kSet, ".qnl"}, {"2bpp", Format::kRaw, ".2bpp"}, {"png", Format::kPng, ".png"}};
constexpr Form kAll[] = {{"qnl", Format::kSet, ".qnl"},   {"inc", Format::kInclude, ".inc"},
                         {"2bpp", Format::kRaw, ".2bpp"}, {"png", Format::kPng, ".png"},
                         {"c", Format::kC, ".c"},         {"asm", Format::kAsm, ".asm"}};

// Set by main before any benchmark runs; it has no trailing slash, so users add their own.
std::string gDir;

// What the program does between parsing its arguments and exiting.
void BM_Convert(benchmark::State& state, Form from, Form to) {
  // The in and out stems keep the two files apart even when both forms are the same: qnl to qnl
  // reads in.qnl and writes out.qnl.
  const std::string in = gDir + "/in" + from.ending;
  const std::string out = gDir + "/out" + to.ending;
  std::string faultPath;
  std::string fault;
  // The input file is written once, before timing starts.
  if (!WriteSet(in, from.format, {}, StartUpSet(), faultPath, fault)) {
    state.SkipWithError(fault.c_str());
    return;
  }
  for (auto _ : state) {
    CharSet set;
    int tiles = 0;
    if (!ReadSet(in, from.format, {}, set, tiles, fault) ||
        !WriteSet(out, to.format, {}, set, faultPath, fault)) {
      // SkipWithError only marks the run as failed; the return is what leaves the loop.
      state.SkipWithError(fault.c_str());
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/quarnel-convert-bench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  gDir = pattern;
  for (const Form& from : kReadable) {
    for (const Form& to : kAll) {
      // Registered at run time because the names are put together from the pairs, as in
      // BM_Convert/qnl_to_inc. This has to happen before RunSpecifiedBenchmarks.
      benchmark::RegisterBenchmark(
          (std::string("BM_Convert/") + from.name + "_to_" + to.name).c_str(), BM_Convert, from, to)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  const std::vector<CraftedPng> crafted = CraftedPngs();
  for (const CraftedPng& file : crafted) {
    benchmark::RegisterBenchmark((std::string("BM_DecodeCraftedPng/") + file.name).c_str(),
                                 BM_DecodeCraftedPng, file)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  // Runs after the last benchmark, since BM_Convert's files live here. The error_code overload
  // keeps a failed removal from throwing.
  std::filesystem::remove_all(gDir, ignored);
  return 0;
}
