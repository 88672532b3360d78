#include "Compact.h"

#include <gtest/gtest.h>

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
  const char alphabet[] = {'a', '@', '@', '\n', '\n', ' ', '\0', '\xff'};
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
      // feeds and "@" that it must not take for data.
      std::vector<unsigned char> in(1 + size + CompactGroup);
      in[0] = '\n';
      for (size_t i = 1; i < in.size(); ++i) {
        in[i] = static_cast<unsigned char>(i <= size ? alphabet[random() % sizeof alphabet]
                                                     : "\n@"[random() % 2]);
      }
      std::string block(in.begin() + 1, in.begin() + 1 + static_cast<std::ptrdiff_t>(size));
      Line expectedLine = states[random() % 3];
      Line line = expectedLine;
      std::string expected = Reference(expectedLine, block);
      std::vector<unsigned char> out(size + CompactGroup);
      unsigned char* end = build.compact(line, in.data() + 1, in.data() + 1 + size, out.data());
      ASSERT_EQ(std::string(out.data(), end), expected) << build.name << " round " << round;
      ASSERT_EQ(line.start, expectedLine.start) << build.name << " round " << round;
      ASSERT_EQ(line.annotation, expectedLine.annotation) << build.name << " round " << round;
    }
  }
}

}  // namespace
