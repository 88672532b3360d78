#include "Compact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The block copy one byte at a time.
std::string Reference(Line& line, const std::string& block) {
  std::string kept;
  for (char ch : block) {
    if (line.start) line.annotation = ch == '@';
    line.start = false;
    if (!line.annotation) kept += ch;
    if (ch == '\n') line = {true, false};
  }
  return kept;
}

struct Build {
  const char* name;
  CompactFunction compact;
  bool available;
};

// Every build of this processor's, with whether the processor can run it.
std::vector<Build> Builds() {
  std::vector<Build> builds = {{"portable", CompactPortable, true}};
#if defined(__x86_64__) && !defined(QUILLARN_PORTABLE_COPY)
  __builtin_cpu_init();
  bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
              __builtin_cpu_supports("popcnt");
  builds.push_back({"SSE2", CompactSse2, true});
  builds.push_back({"SSSE3", CompactSsse3, __builtin_cpu_supports("ssse3") != 0});
  builds.push_back({"AVX2", CompactAvx2, avx2});
#elif defined(__aarch64__) && !defined(QUILLARN_PORTABLE_COPY)
  builds.push_back({"NEON", CompactNeon, true});
#endif
  return builds;
}

TEST(Compact, EveryBuildMatchesTheByteAtATimeCopy) {
  std::mt19937 random(1218);
  // With the bytes next to "@" and the line feed in value, and those that differ from them in
  // the top bit only, which a test for a byte on words may take for them.
  const char alphabet[] = {'a',  '@',    '@',    '\n',   '\n', ' ',
                           '\0', '\xff', '\xc0', '\x8a', 'A',  '\x0b'};
  const Line states[] = {{true, false}, {false, true}, {false, false}};
  for (const Build& build : Builds()) {
    if (!build.available) {
      std::cout << build.name << " is not available on this processor\n";
      continue;
    }
    for (int round = 0; round < 20000; ++round) {
      size_t size = 1 + random() % (random() % 4 == 0 ? 1024 : 130);
      // Before the block a line feed that the copy must not look at (whether the block starts a
      // line is for `line` to tell); after it the scratch bytes the copy may read, full of line
      // feeds and of other bytes that it must not take for data (but of no "@", which the
      // scratch bytes of a block never hold).
      std::vector<unsigned char> in(1 + size + CompactGroup);
      in[0] = '\n';
      for (size_t i = 1; i < in.size(); ++i) {
        in[i] = static_cast<unsigned char>(i <= size ? alphabet[random() % sizeof alphabet]
                                                     : "\nx"[random() % 2]);
      }
      std::string block(in.begin() + 1, in.begin() + 1 + static_cast<std::ptrdiff_t>(size));
      Line expectedLine = states[random() % 3];
      Line line = expectedLine;
      line.dense = random() % 2 == 0;  // Group by group or line by line: the same bytes.
      std::string expected = Reference(expectedLine, block);
      std::vector<unsigned char> out(size + CompactGroup);
      unsigned char* end = build.compact(line, in.data() + 1, in.data() + 1 + size, out.data());
      ASSERT_EQ(std::string(out.data(), end), expected) << build.name << " round " << round;
      ASSERT_EQ(line.start, expectedLine.start) << build.name << " round " << round;
      ASSERT_EQ(line.annotation, expectedLine.annotation) << build.name << " round " << round;
    }
  }
}

// Lines of one kind, `count` of them, each `length` bytes long at most, one in `every` an
// annotation line; `inside` tells how often a kept line holds an "@".
std::string Lines(std::mt19937& random, size_t count, size_t length, unsigned every,
                  unsigned inside) {
  std::string text;
  for (size_t n = 0; n < count; ++n) {
    size_t size = random() % (length + 1);
    std::string line(size, 'x');
    for (char& ch : line) ch = "abc  \t;{}"[random() % 9];
    if (random() % every == 0) {
      line.insert(0, "@");
    } else if (size > 1 && inside != 0 && random() % inside == 0) {
      line[1 + random() % (size - 1)] = '@';
    }
    text += line + "\n";
  }
  return text;
}

// Listings of several shapes, and of all of them in turn, copied block by block with blocks of
// any size: kept and dropped lines run across groups and blocks, and the copy changes its way
// of working within a block, and from one block to the next as the caller's hint says.
TEST(Compact, EveryBuildCopiesListingsOfEveryShapeBlockByBlock) {
  std::mt19937 random(2026);
  std::vector<std::pair<const char*, std::string>> listings = {
      {"source lines, some annotated", Lines(random, 600, 70, 5, 0)},
      {"an \"@\" inside most kept lines", Lines(random, 600, 70, 5, 1)},
      {"each line annotated after the next", Lines(random, 600, 40, 2, 4)},
      {"two-byte lines", Lines(random, 2000, 1, 2, 0)},
      {"short lines", Lines(random, 2000, 4, 3, 3)},
      {"annotation lines only", Lines(random, 2000, 6, 1, 0)},
      {"one long annotation", "@" + std::string(5000, 'y') + "\nkept\n"},
  };
  std::string mix;
  for (int turn = 0; turn < 6; ++turn) {
    for (const auto& listing : listings) mix += listing.second.substr(0, 300 + random() % 900);
  }
  listings.emplace_back("all of them in turn", mix + "@last line without a line feed");
  for (const Build& build : Builds()) {
    if (!build.available) continue;
    for (const auto& [shape, listing] : listings) {
      Line expectedLine = {true, false};
      std::string expected = Reference(expectedLine, listing);
      std::string copied;
      Line line = {true, false};
      for (size_t at = 0; at < listing.size();) {
        size_t size = std::min(listing.size() - at, 1 + random() % (random() % 2 ? 1024 : 200));
        // The byte before the block and the scratch bytes after it hold what the copy must
        // not take for data.
        std::vector<unsigned char> in(1 + size + CompactGroup, '\n');
        std::copy(listing.begin() + static_cast<std::ptrdiff_t>(at),
                  listing.begin() + static_cast<std::ptrdiff_t>(at + size), in.begin() + 1);
        std::vector<unsigned char> out(size + CompactGroup);
        line.dense = random() % 3 == 0;
        unsigned char* end = build.compact(line, in.data() + 1, in.data() + 1 + size, out.data());
        copied.append(out.data(), end);
        at += size;
      }
      ASSERT_EQ(copied, expected) << build.name << ", " << shape;
      ASSERT_EQ(line.start, expectedLine.start) << build.name << ", " << shape;
      ASSERT_EQ(line.annotation, expectedLine.annotation) << build.name << ", " << shape;
    }
  }
}

}  // namespace
