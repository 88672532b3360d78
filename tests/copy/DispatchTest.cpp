#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DispatchOracle.h"
#include "copy/Copy.h"

namespace quillarn::test {

namespace {

std::vector<Runnable>& Registered() {
  static std::vector<Runnable> oracles;
  return oracles;
}

}  // namespace

DispatchOracle::DispatchOracle(Runnable runnable) { Registered().push_back(runnable); }

const std::vector<Runnable>& DispatchOracles() { return Registered(); }

unsigned long AuxiliaryValue(unsigned long type) {
  // Pairs of words, type and value, up to a type of 0.
  std::ifstream auxv("/proc/self/auxv", std::ios::binary);
  unsigned long entry[2];
  while (auxv.read(reinterpret_cast<char*>(entry), sizeof entry) && entry[0] != 0) {
    if (entry[0] == type) return entry[1];
  }
  return 0;
}

namespace {

// The builds this processor can run, by what it tells of itself to each family's oracle.
std::vector<std::string> RunnableHere() {
  std::vector<std::string> names;
  for (Runnable runnable : DispatchOracles()) runnable(names);
  names.push_back("portable");
  return names;
}

TEST(CopyDispatch, ChoosesTheWidestBuildThisProcessorRuns) {
  std::vector<std::string> runnable = RunnableHere();
  std::vector<std::string> held;
  for (size_t i = 0; i < copy::BuildCount; ++i) {
    held.push_back(copy::Builds[i].name);
    bool runs = std::find(runnable.begin(), runnable.end(), held.back()) != runnable.end();
    EXPECT_EQ(copy::Builds[i].runs(), runs) << held.back();
  }
  // The builds that the families' declarations list for this processor, widest first.
  std::vector<std::string> listed;
  std::istringstream words(QUILLARN_COPIES);
  for (std::string word; words >> word;) listed.push_back(word);
  EXPECT_EQ(held, listed) << "the builds, widest first";
#if defined(QUILLARN_COPY)
  EXPECT_STREQ(copy::Select().name, QUILLARN_COPY) << "forced by QUILLARN_COPY";
#else
  EXPECT_EQ(copy::Select().name, runnable.front());
#endif
}

}  // namespace
}  // namespace quillarn::test
