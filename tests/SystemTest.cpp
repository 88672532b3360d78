#include "System.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedSystem.h"

namespace quillarn::test {
namespace {

// A write of nothing makes no request at all; one that fails midway tells how much went out,
// and an interrupted request is asked again, the first as those after a short write.
TEST(System, WriteAllTellsHowMuchWentOut) {
  const char buffer[] = "abcdef";
  struct {
    std::vector<Step> writes;
    size_t count;
    size_t written;
    const char* requests;
  } cases[] = {
      {{}, 0, 0, ""},
      {{Step::Bytes(2), Step::Error(EINTR), Step::Bytes(1), Step::Error(EIO)},
       6,
       3,
       "write 1 6 = 2; write 1 4 = -4; write 1 4 = 1; write 1 3 = -5"},
      {{Step::Error(EINTR), Step::Error(EINTR)},
       6,
       6,
       "write 1 6 = -4; write 1 6 = -4; write 1 6 = 6"},
      {{Step::Error(ENOSPC)}, 6, 0, "write 1 6 = -28"},
      {{Step::Bytes(0)}, 6, 0, "write 1 6 = 0"},
  };
  for (const auto& c : cases) {
    ScriptedSystem system;
    system.OnDescriptor(1)->writes.assign(c.writes.begin(), c.writes.end());
    EXPECT_EQ(system.WriteAll(1, buffer, c.count), c.written) << c.requests;
    EXPECT_EQ(system.Requests(1), c.requests);
    EXPECT_EQ(system.OnDescriptor(1)->data, std::string(buffer, c.written));
  }
}

}  // namespace
}  // namespace quillarn::test
