/*
 * Checks how a message given through WriteString and ended by WriteLn turns into write requests on
 * descriptors 1 and 2. Where writes are to fail or streams are to be avoided, a test sets that up
 * before the first text goes in, and then compares the request log or the bytes the descriptors
 * took. The system and the console are built anew for each case, since a failed or avoided stream
 * stays out of use for the console that met it.
 */
#include "Console.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ScriptedSystem.h"

namespace quillarn::test {
namespace {

TEST(Console, AMessageReachesStandardOutputWholeAtItsLineEnd) {
  ScriptedSystem system;
  Console console(system);
  console.WriteString("one");
  console.WriteString(" two");
  // The text is held until the line ends, so the two calls make one request of 3 + 4 + 1 = 8
  // bytes.
  EXPECT_EQ(system.Requests(1), "");
  console.WriteLn();
  EXPECT_EQ(system.Requests(1), "write 1 8 = 8");
  EXPECT_EQ(system.OnDescriptor(1)->data, "one two\n");
}

TEST(Console, ALongMessageGoesOutIn1024BytePiecesAndTheRestAtItsLineEnd) {
  // The line feed counts toward a piece: 1023 + 1 fills one write exactly, 1024 + 1 leaves a write
  // of 1 byte, and 3000 + 1 is 1024 + 1024 + 953.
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
    Console console(system);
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
    // One failure is scripted, yet "second" is expected on standard error too: after a failure the
    // console does not go back to standard output.
    system.OnDescriptor(1)->writes = {c.failure};
    Console console(system);
    console.WriteString("first");
    console.WriteLn();
    console.WriteString("second");
    console.WriteLn();
    EXPECT_EQ(system.OnDescriptor(1)->data, "") << c.what;
    EXPECT_EQ(system.OnDescriptor(2)->data, "first\nsecond\n") << c.what;
  }
}

// Standard output is kept off when it was closed at start or is the listing, standard error
// likewise; where standard output then fails, what it could not take goes where it may.
TEST(Console, KeepsOffTheStandardStreamsItIsToldToAvoid) {
  struct Case {
    bool output, error, outputFails;
    std::string out, errors;
  } cases[] = {
      {true, false, false, "", "message\n"}, {false, true, false, "message\n", ""},
      {true, true, false, "", ""},           {false, true, true, "", ""},
      {false, false, true, "", "message\n"},
  };
  for (const Case& c : cases) {
    ScriptedSystem system;
    if (c.outputFails) system.OnDescriptor(1)->writes = {Step::Error(EPIPE)};
    Console console(system);
    console.Avoid(c.output, c.error);
    console.WriteString("message");
    console.WriteLn();
    std::string what =
        std::to_string(c.output) + std::to_string(c.error) + std::to_string(c.outputFails);
    EXPECT_EQ(system.OnDescriptor(1)->data, c.out) << what;
    EXPECT_EQ(system.OnDescriptor(2)->data, c.errors) << what;
    // Empty data would not tell an avoided stream from one that was tried and failed; an empty
    // request log does.
    if (c.output) {
      EXPECT_EQ(system.Requests(1), "") << what;
    }
    if (c.error) {
      EXPECT_EQ(system.Requests(2), "") << what;
    }
  }
}

// What was avoided stays avoided: standard output closed at start, and then standard error found
// to be the listing, leaves no stream to write to.
TEST(Console, AvoidingAgainKeepsWhatWasAvoided) {
  ScriptedSystem system;
  Console console(system);
  console.Avoid(true, false);
  // The false for standard output must not undo the earlier true.
  console.Avoid(false, true);
  console.WriteString("message");
  console.WriteLn();
  EXPECT_EQ(system.log, std::vector<std::string>{});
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
    Console console(system);
    std::string text(2000, 'a');
    // The one 'b' marks a place: bytes lost and repeated in equal number before it would keep the
    // length but move the mark.
    text[1500] = 'b';
    console.WriteString(text.c_str());
    console.WriteLn();
    EXPECT_EQ(system.OnDescriptor(1)->data + system.OnDescriptor(2)->data, text + "\n") << c.what;
  }
}

}  // namespace
}  // namespace quillarn::test
