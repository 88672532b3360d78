#include "System.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedSystem.h"

namespace quillarn::test {
namespace {

// A write of nothing makes no request at all; one that fails midway tells how much went out.
TEST(System, WriteAllTellsHowMuchWentOut) {
  ScriptedSystem system;
  const char buffer[] = "abcdef";
  EXPECT_EQ(system.WriteAll(1, buffer, 0), 0U);
  EXPECT_EQ(system.log, std::vector<std::string>{});
  system.OnDescriptor(1)->writes = {Step::Bytes(2), Step::Error(EINTR), Step::Bytes(1),
                                    Step::Error(EIO)};
  EXPECT_EQ(system.WriteAll(1, buffer, 6), 3U);
  EXPECT_EQ(system.Requests(1), "write 1 6 = 2; write 1 4 = -4; write 1 4 = 1; write 1 3 = -5");
  EXPECT_EQ(system.OnDescriptor(1)->data, "abc");
}

}  // namespace
}  // namespace quillarn::test
