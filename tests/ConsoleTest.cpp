#include "Console.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Process.h"
#include "ScriptedSystem.h"

namespace quillarn::test {
namespace {

TEST(Console, AMessageReachesStandardOutputWholeAtItsLineEnd) {
  ScriptedSystem system;
  Process process(system);
  Console& console = process.console;
  console.WriteString("one");
  console.WriteString(" two");
  EXPECT_EQ(system.Requests(1), "");
  console.WriteLn();
  EXPECT_EQ(system.Requests(1), "write 1 8 = 8");
  EXPECT_EQ(system.OnDescriptor(1)->data, "one two\n");
}

TEST(Console, ALongMessageGoesOutIn1024BytePiecesAndTheRestAtItsLineEnd) {
  struct Case {
    size_t length;  // Without the line feed.
    std::string writes;
  } cases[] = {
      {1023, "write 1 1024 = 1024"},
      {1024, "write 1 1024 = 1024; write 1 1 = 1"},
      {3000, "write 1 1024 = 1024; write 1 1024 = 1024; write 1 953 = 953"},
  };
  for (const Case& c : cases) {
    ScriptedSystem system;
    Process process(system);
    Console& console = process.console;
    std::string text(c.length, 'm');
    console.WriteString(text.c_str());
    console.WriteLn();
    EXPECT_EQ(system.Requests(1), c.writes) << c.length;
    EXPECT_EQ(system.OnDescriptor(1)->data, text + "\n");
    EXPECT_EQ(system.OnDescriptor(2)->data, "");
  }
}

TEST(Console, WhatStandardOutputCannotTakeGoesToStandardError) {
  struct Case {
    const char* what;
    Step failure;
  } cases[] = {{"full", Step::Error(ENOSPC)},
               {"broken pipe", Step::Error(EPIPE)},
               {"takes nothing", Step::Bytes(0)}};
  for (const Case& c : cases) {
    ScriptedSystem system;
    system.OnDescriptor(1)->writes = {c.failure};
    Process process(system);
    Console& console = process.console;
    console.WriteString("first");
    console.WriteLn();
    console.WriteString("second");
    console.WriteLn();
    EXPECT_EQ(system.OnDescriptor(1)->data, "") << c.what;
    EXPECT_EQ(system.OnDescriptor(2)->data, "first\nsecond\n") << c.what;
  }
}

// The console writes no message into a file of the run: a standard stream on the listing's or
// the source's regular file at start, or standard output once it carries the source. What one
// stream may not take goes to the other, where it may; else nowhere.
TEST(Console, NoMessageGoesIntoAFileTheRunReadsOrWrites) {
  struct Case {
    const char* what;
    const char* out;  // What standard output and standard error are on at start: a file's
    const char* err;  // name ("log" is none of the run's), "stream" (their own pipes), "pipe"
                      // (one pipe) or "closed".
    bool sourceIsStandardOutput;
    bool outputFails;
    const char* wantOut;
    const char* wantErrors;
  } cases[] = {
      {"neither is a file of the run", "stream", "stream", false, false, "message\n", ""},
      {"standard output is the listing", "listing", "stream", false, false, "", "message\n"},
      {"standard error is the listing", "stream", "listing", false, false, "message\n", ""},
      {"both are the listing", "listing", "listing", false, false, "", ""},
      {"standard output is the source", "source", "stream", false, false, "", "message\n"},
      {"standard error is the source", "stream", "source", false, false, "message\n", ""},
      {"standard output is the listing, standard error the source", "listing", "source", false,
       false, "", ""},
      {"standard output carries the source", "stream", "stream", true, false, "", "message\n"},
      {"both are one regular file that carries the source", "other", "other", true, false, "", ""},
      {"both are one pipe that carries the source", "pipe", "pipe", true, false, "", ""},
      {"standard output carries the source, standard error is a file of its own", "stream", "log",
       true, false, "", "message\n"},
      {"standard output closed", "closed", "stream", false, false, "", "message\n"},
      {"standard output closed, standard error the listing", "closed", "listing", false, false, "",
       ""},
      {"standard output fails, standard error the source", "stream", "source", false, true, "", ""},
      {"standard output fails", "stream", "stream", false, true, "", "message\n"},
  };
  for (const Case& c : cases) {
    ScriptedSystem system;
    system.AddFile("listing", "listing bytes");
    system.AddFile("source", "source bytes");
    system.AddFile("other", "other bytes");
    auto log = system.AddFile("log", "");
    auto pipe = system.AddFile("pipe", "", File::Stream);
    for (int fd : {1, 2}) {
      std::string on = fd == 1 ? c.out : c.err;
      if (on == "closed") system.CloseDescriptor(fd);
      if (on == "pipe") system.SetDescriptor(fd, pipe);
      if (on != "closed" && on != "pipe" && on != "stream")
        system.SetDescriptor(fd, system.Find(on));
    }
    if (c.outputFails) system.OnDescriptor(1)->writes = {Step::Error(EPIPE)};
    Process process(system);
    Console& console = process.console;
    auto identity = [&](const char* name) {
      struct stat status;
      EXPECT_EQ(system.Stat(name, &status), 0);
      return FileIdentity::Of(status);
    };
    RunFiles& files = process.files;
    files.listing = files.openListing = identity("listing");
    if (c.sourceIsStandardOutput) {
      files.sourceIsStandardOutput = true;
      files.source = files.openSource = process.standard.File(1);
    } else {
      files.source = files.openSource = identity("source");
    }
    console.WriteString("message");
    console.WriteLn();
    for (int fd : {1, 2}) {
      std::string on = fd == 1 ? c.out : c.err;
      std::string want = fd == 1 ? c.wantOut : c.wantErrors;
      // A file of the run keeps its bytes; a stream holds what was written to it.
      if (on == "stream") {
        EXPECT_EQ(system.OnDescriptor(fd)->data, want) << c.what << ", descriptor " << fd;
      }
    }
    std::string want = std::string(c.wantOut) + c.wantErrors;
    EXPECT_EQ(system.Find("listing")->data, "listing bytes") << c.what;
    EXPECT_EQ(system.Find("source")->data, "source bytes") << c.what;
    EXPECT_EQ(system.Find("other")->data, "other bytes") << c.what;
    if (std::string(c.out) == "pipe") {
      EXPECT_EQ(pipe->data, want) << c.what;
    }
    if (std::string(c.err) == "log") {
      EXPECT_EQ(log->data, c.wantErrors) << c.what;
    }
    // A stream kept off is not even tried.
    if (std::string(c.wantOut).empty() && !c.outputFails) {
      EXPECT_EQ(system.Requests(1, "write"), "") << c.what;
    }
    if (std::string(c.wantErrors).empty()) {
      EXPECT_EQ(system.Requests(2, "write"), "") << c.what;
    }
  }
}

TEST(Console, AMessageLosesNoByteAndRepeatsNoneWhenStandardOutputFailsMidway) {
  struct Case {
    const char* what;
    std::deque<Step> writes;
  } cases[] = {
      {"between blocks", {Step::Bytes(1024), Step::Error(EPIPE)}},
      {"within the first block, after a short write", {Step::Bytes(10), Step::Error(EFBIG)}},
      {"within the second block", {Step::Bytes(1024), Step::Bytes(300), Step::Bytes(0)}},
  };
  for (const Case& c : cases) {
    ScriptedSystem system;
    system.OnDescriptor(1)->writes = c.writes;
    Process process(system);
    Console& console = process.console;
    std::string text(2000, 'a');
    text[1500] = 'b';
    console.WriteString(text.c_str());
    console.WriteLn();
    EXPECT_EQ(system.OnDescriptor(1)->data + system.OnDescriptor(2)->data, text + "\n") << c.what;
  }
}

}  // namespace
}  // namespace quillarn::test
