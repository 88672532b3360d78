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

// Where a message goes is decided from the run's files, as far as the run has looked at them:
// the listing of any kind but a character device, opened or not; before the source is opened, a
// named source's regular file, or for "-" standard output's regular file where it holds bytes;
// once the source is open, its file of any kind but a character device, and standard output
// whatever its kind when it carries "-". What one stream may not take goes to the other, where it
// may; else nowhere.
TEST(Console, NoMessageGoesIntoAFileOfTheRun) {
  enum Stage { Named, Open };  // The names looked at, before anything is opened; or both open.
  struct Case {
    const char* what;
    const char* out;  // What standard output and standard error are on at start: a file's
    const char* err;  // name, "stream" (their own pipes) or "closed". "log" and "other" are none
                      // of the run's ("log" empty, "other" holding bytes), "pipe" is a FIFO and
                      // "tty" a terminal.
    const char* listing;  // The listing's file.
    const char* source;   // The source's file, or "-".
    Stage stage;
    bool outputFails;
    const char* wantOut;
    const char* wantErrors;
  } cases[] = {
      {"neither is a file of the run", "stream", "stream", "listing", "source", Open, false,
       "message\n", ""},
      {"standard output is the listing", "listing", "stream", "listing", "source", Open, false, "",
       "message\n"},
      {"standard error is the listing", "stream", "listing", "listing", "source", Open, false,
       "message\n", ""},
      {"both are the listing", "listing", "listing", "listing", "source", Open, false, "", ""},
      {"standard output is the source", "source", "stream", "listing", "source", Open, false, "",
       "message\n"},
      {"standard error is the source", "stream", "source", "listing", "source", Open, false,
       "message\n", ""},
      {"standard output is the listing, standard error the source", "listing", "source", "listing",
       "source", Open, false, "", ""},
      {"standard output carries the source", "stream", "stream", "listing", "-", Open, false, "",
       "message\n"},
      {"both are one regular file that carries the source", "other", "other", "listing", "-", Open,
       false, "", ""},
      {"both are one pipe that carries the source", "pipe", "pipe", "listing", "-", Open, false, "",
       ""},
      {"standard output carries the source, standard error is a file of its own", "stream", "log",
       "listing", "-", Open, false, "", "message\n"},
      {"standard output closed", "closed", "stream", "listing", "source", Open, false, "",
       "message\n"},
      {"standard output closed, standard error the listing", "closed", "listing", "listing",
       "source", Open, false, "", ""},
      {"standard output fails, standard error the source", "stream", "source", "listing", "source",
       Open, true, "", ""},
      {"standard output fails", "stream", "stream", "listing", "source", Open, true, "",
       "message\n"},
      // Before anything is opened.
      {"standard output is a FIFO named as the listing", "pipe", "stream", "pipe", "source", Named,
       false, "", "message\n"},
      {"standard output is the named source's file", "source", "stream", "listing", "source", Named,
       false, "", "message\n"},
      {"both are the named source's file", "source", "source", "listing", "source", Named, false,
       "", ""},
      {"standard output fails, standard error is the named source's file", "stream", "source",
       "listing", "source", Named, true, "", ""},
      {"standard output holds bytes, and is to carry the source", "other", "stream", "listing", "-",
       Named, false, "", "message\n"},
      {"standard output is an empty file, and is to carry the source", "log", "stream", "listing",
       "-", Named, false, "message\n", ""},
      {"standard output is a pipe, and is to carry the source", "pipe", "stream", "listing", "-",
       Named, false, "message\n", ""},
      {"standard output is a FIFO named as the source", "pipe", "stream", "listing", "pipe", Named,
       false, "message\n", ""},
      // Once the source is open, of any kind but a terminal.
      {"standard output is the FIFO the source is open on", "pipe", "stream", "listing", "pipe",
       Open, false, "", "message\n"},
      {"a terminal as both files and both streams", "tty", "tty", "tty", "tty", Open, false,
       "message\n", ""},
      {"standard output is a terminal that carries the source", "tty", "tty", "listing", "-", Open,
       false, "", "message\n"},
  };
  for (const Case& c : cases) {
    ScriptedSystem system;
    system.AddFile("listing", "listing bytes");
    system.AddFile("source", "source bytes");
    system.AddFile("other", "other bytes");
    auto log = system.AddFile("log", "");
    auto pipe = system.AddFile("pipe", "", File::Stream);
    auto tty = system.AddFile("tty", "", File::Device);
    for (int fd : {1, 2}) {
      std::string on = fd == 1 ? c.out : c.err;
      if (on == "closed") system.CloseDescriptor(fd);
      if (on != "closed" && on != "stream") system.SetDescriptor(fd, system.Find(on));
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
    files.listing = identity(c.listing);
    files.sourceIsStandardOutput = std::string(c.source) == "-";
    files.source = files.sourceIsStandardOutput ? process.standard.File(1) : identity(c.source);
    if (c.stage == Open) {
      files.openListing = files.listing;
      files.openSource = files.source;
    }
    console.WriteString("message");
    console.WriteLn();
    for (int fd : {1, 2}) {
      std::string on = fd == 1 ? c.out : c.err;
      std::string want = fd == 1 ? c.wantOut : c.wantErrors;
      if (on == "stream") {
        EXPECT_EQ(system.OnDescriptor(fd)->data, want) << c.what << ", descriptor " << fd;
      }
    }
    // A file of the run keeps its bytes; the others hold what was written to them.
    EXPECT_EQ(system.Find("listing")->data, "listing bytes") << c.what;
    EXPECT_EQ(system.Find("source")->data, "source bytes") << c.what;
    EXPECT_EQ(system.Find("other")->data, "other bytes") << c.what;
    for (const auto& [name, file] : {std::pair{"log", log}, {"pipe", pipe}, {"tty", tty}}) {
      std::string want = std::string(c.out) == name ? c.wantOut : "";
      if (std::string(c.err) == name) want += c.wantErrors;
      EXPECT_EQ(file->data, want) << c.what << ", " << name;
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

// Nothing is left to tell of what standard error cannot take, but the next write tries it again:
// the rest of the message, and the next message.
TEST(Console, WhatStandardErrorCannotTakeIsLostAndItsNextWriteIsTried) {
  std::string text(2000, 'a');
  text[5] = 'b';
  text[1500] = 'c';
  struct Case {
    const char* what;
    std::deque<Step> outWrites;  // Standard output is closed where this is empty.
    std::deque<Step> errWrites;
    std::string wantOut, wantErrors;
  } cases[] = {
      {"at its first write", {}, {Step::Error(EIO)}, "", text.substr(1024) + "\nsecond\n"},
      {"within its first block",
       {},
       {Step::Bytes(10), Step::Error(EIO)},
       "",
       text.substr(0, 10) + text.substr(1024) + "\nsecond\n"},
      {"what standard output left",
       {Step::Bytes(1024), Step::Error(EPIPE)},
       {Step::Error(EIO)},
       text.substr(0, 1024),
       "second\n"},
  };
  for (const Case& c : cases) {
    ScriptedSystem system;
    if (c.outWrites.empty()) {
      system.CloseDescriptor(1);
    } else {
      system.OnDescriptor(1)->writes = c.outWrites;
    }
    system.OnDescriptor(2)->writes = c.errWrites;
    Process process(system);
    Console& console = process.console;
    console.WriteString(text.c_str());
    console.WriteLn();
    console.WriteString("second");
    console.WriteLn();
    if (!c.outWrites.empty()) {
      EXPECT_EQ(system.OnDescriptor(1)->data, c.wantOut) << c.what;
    }
    EXPECT_EQ(system.OnDescriptor(2)->data, c.wantErrors) << c.what;
  }
}

}  // namespace
}  // namespace quillarn::test
