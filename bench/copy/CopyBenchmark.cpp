// The copy alone, in memory: each build of the copy on each listing given, a block of 1024 bytes
// at a time as the tool reads them, into a stream's buffer as the tool appends to it, beside
// memcpy of the same blocks. A build this processor cannot run is skipped, with the reason.
//
//   copy_benchmark [GOOGLE-BENCHMARK-OPTION...] LISTING...
//
// Each listing's name, less its folder and extension, names its rows: copy/BUILD/NAME and
// memcpy/NAME, in bytes of the listing per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Buffer.h"
#include "ByteStream.h"
#include "System.h"
#include "copy/Copy.h"

namespace quillarn::bench {
namespace {

// A listing in memory with the padding that the copy may read past its last block.
class Listing {
 public:
  explicit Listing(const std::string& bytes)
      : size_(bytes.size()), bytes_(new unsigned char[bytes.size() + copy::Padding]()) {
    memcpy(bytes_.get(), bytes.data(), bytes.size());
  }
  const unsigned char* Data() const { return bytes_.get(); }
  size_t Size() const { return size_; }

 private:
  size_t size_;
  std::unique_ptr<unsigned char[]> bytes_;
};

// Where the blocks go: a stream's buffer, whose bytes are written out, and so given back, once
// a block of them is full.
using Out = ByteStream::Buffer;

void CopyBlocks(benchmark::State& state, const copy::Build& build, const Listing& listing) {
  if (!build.runs()) {
    state.SkipWithError(
        ("this processor cannot run the " + std::string(build.name) + " build").c_str());
    return;
  }
  auto out = std::make_unique<Out>();
  // The output escapes, so that no compiler drops the stores to it as never read.
  benchmark::DoNotOptimize(out->Data());
  for (auto _ : state) {
    copy::Line line = copy::Line::Start;
    unsigned char* at = out->Data();
    for (size_t offset = 0; offset < listing.Size(); offset += BlockSize) {
      size_t size = std::min(BlockSize, listing.Size() - offset);
      const unsigned char* p = listing.Data() + offset;
      at = build.copy(line, p, p + size, at);
      if (at - out->Data() > static_cast<ptrdiff_t>(BlockSize)) at = out->Data();
    }
    benchmark::DoNotOptimize(at);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * listing.Size()));
}

void MemcpyBlocks(benchmark::State& state, const Listing& listing) {
  auto out = std::make_unique<Out>();
  benchmark::DoNotOptimize(out->Data());
  for (auto _ : state) {
    for (size_t offset = 0; offset < listing.Size(); offset += BlockSize) {
      size_t size = std::min(BlockSize, listing.Size() - offset);
      memcpy(out->Data(), listing.Data() + offset, size);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * listing.Size()));
}

std::string NameOf(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  return name.substr(0, name.find('.'));
}

}  // namespace
}  // namespace quillarn::bench

int main(int argc, char** argv) {
  using namespace quillarn;
  benchmark::Initialize(&argc, argv);
  if (argc < 2) {
    fprintf(stderr, "usage: %s [BENCHMARK-OPTION...] LISTING...\n", argv[0]);
    return 2;
  }
  std::vector<std::unique_ptr<bench::Listing>> listings;
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      fprintf(stderr, "%s: cannot read the listing\n", argv[i]);
      return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    listings.push_back(std::make_unique<bench::Listing>(bytes));
    const bench::Listing& listing = *listings.back();
    std::string name = bench::NameOf(argv[i]);
    for (size_t b = 0; b < copy::BuildCount; ++b) {
      const copy::Build& build = copy::Builds[b];
      benchmark::RegisterBenchmark(("copy/" + std::string(build.name) + "/" + name).c_str(),
                                   [&build, &listing](benchmark::State& state) {
                                     bench::CopyBlocks(state, build, listing);
                                   });
    }
    benchmark::RegisterBenchmark(("memcpy/" + name).c_str(), [&listing](benchmark::State& state) {
      bench::MemcpyBlocks(state, listing);
    });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
