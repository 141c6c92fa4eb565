// Loading and indexing the largest article file the index can cover, from the page
// cache: the time from LoadArticle's first read to the end of BuildLineIndex.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_memory.h"
#include "platform/pc.h"
#include "support/headless_host.h"
#include "viewer/article.h"

namespace {

using kvt8::viewer::kMaxArticleFileBytes;

// Lines just short of a window, so that the index covers the whole text and the
// scan for line ends runs over every byte.
std::string WriteLargestArticle() {
  const std::string path =
      (std::filesystem::temp_directory_path() / "kvt8-bench-largest-article").string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string line(64000, 'x');
  for (std::size_t i = 0; i < line.size(); i += 80) line[i] = '\t';
  line.back() = '\n';
  std::size_t written = 0;
  while (written < kMaxArticleFileBytes) {
    const std::size_t n = std::min<std::size_t>(line.size(), kMaxArticleFileBytes - written);
    out.write(line.data(), static_cast<std::streamsize>(n));
    written += n;
  }
  return path;
}

// The file, written once and removed when the program ends.
struct LargestArticle {
  LargestArticle() : path(WriteLargestArticle()) {}
  ~LargestArticle() { std::filesystem::remove(path); }
  std::string path;
};

void BM_LoadLargestArticle(benchmark::State& state) {
  static const LargestArticle file;
  const std::string& path = file.path;
  kvt8::testing::HeadlessHost host;
  kvt8::platform::Pc pc(host);
  kvt8::platform::DosMemory memory;
  kvt8::viewer::Article article(pc, memory);
  for (auto _ : state) {
    const bool loaded = article.LoadArticle(path.c_str());
    benchmark::DoNotOptimize(loaded);
    if (!loaded) state.SkipWithError("the article did not load");
    benchmark::DoNotOptimize(article.Lines().LastLine());
    article.FreeArticle();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMaxArticleFileBytes);
}

BENCHMARK(BM_LoadLargestArticle)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
