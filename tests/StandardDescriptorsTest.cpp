#include "StandardDescriptors.h"

#include <gtest/gtest.h>

#include <string>

#include "ByteStream.h"
#include "ScriptedSystem.h"

namespace quillarn::test {
namespace {

// A standard descriptor is on a stream's file when it was on the same regular file at start: the
// same inode on the same file system. What is put on it later does not count.
TEST(StandardDescriptors, OneIsOnAStreamsFileWhenItWasTheSameRegularFileAtStart) {
  struct Case {
    const char* what;
    bool same;
  } cases[] = {{"the file", true},
               {"the same inode elsewhere", false},
               {"another file", false},
               {"a stream", false},
               {"closed", false}};
  for (const Case& c : cases) {
    ScriptedSystem system;
    auto file = system.AddFile("listing", "x");
    auto elsewhere = system.AddFile("elsewhere", "x");
    elsewhere->inode = file->inode;
    elsewhere->device = 2;
    auto other = system.AddFile("other", "x");
    other->device = file->device;
    auto fifo = system.AddFile("fifo", "", File::Stream);
    std::string what = c.what;
    if (what == "closed") {
      system.CloseDescriptor(1);
    } else {
      system.SetDescriptor(1, what == "the file"                   ? file
                              : what == "the same inode elsewhere" ? elsewhere
                              : what == "another file"             ? other
                                                                   : fifo);
    }
    StandardDescriptors standard(system);
    // Put there after the start, the file is not standard error's.
    system.SetDescriptor(2, file);
    ByteStream in(system, standard);
    in.OpenInput("listing");
    EXPECT_EQ(standard.File(1).SameRegularFile(in.Identity()), c.same) << c.what;
    EXPECT_FALSE(standard.File(2).SameRegularFile(in.Identity())) << c.what;
  }
}

// A descriptor closed at start stays closed: "-" on it fails, a file opened there moves above 2,
// and a name that leads to the descriptor, such as /dev/fd/0, reaches no file.
TEST(StandardDescriptors, ThoseClosedAtStartStayClosedAndNameNothing) {
  ScriptedSystem system;
  system.AddFile("file", "x");
  system.CloseDescriptor(0);
  system.CloseDescriptor(1);
  StandardDescriptors standard(system);
  EXPECT_TRUE(standard.Closed(0));
  EXPECT_TRUE(standard.Closed(1));
  EXPECT_FALSE(standard.Closed(2));
  ByteStream in(system, standard), out(system, standard), file(system, standard),
      named(system, standard);
  in.OpenInput("-");
  EXPECT_FALSE(in.Done());
  out.OpenOutput("-");
  EXPECT_FALSE(out.Done());
  file.OpenInput("file");
  EXPECT_TRUE(file.Done());
  EXPECT_EQ(system.Requests(0, "close"), "close 0 = 0");
  EXPECT_EQ(system.OnDescriptor(3), system.Find("file"));
  for (const char* name : {"/dev/fd/0", "/dev/fd/1"}) {
    named.OpenInput(name);
    EXPECT_FALSE(named.Done()) << name;
    named.OpenOutput(name);
    EXPECT_FALSE(named.Done()) << name;
  }
  for (int fd = 0; fd <= 1; ++fd) EXPECT_EQ(system.OnDescriptor(fd), nullptr) << fd;
}

}  // namespace
}  // namespace quillarn::test
