#include "Console.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "ScriptedSystem.h"

namespace {

TEST(Console, AMessageReachesStandardOutputWholeAtItsLineEnd) {
  ScriptedSystem system;
  Console console(system, false);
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
    Console console(system, false);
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
    Console console(system, false);
    console.WriteString("first");
    console.WriteLn();
    console.WriteString("second");
    console.WriteLn();
    EXPECT_EQ(system.OnDescriptor(1)->data, "") << c.what;
    EXPECT_EQ(system.OnDescriptor(2)->data, "first\nsecond\n") << c.what;
  }
}

TEST(Console, StandardOutputClosedAtStartSendsMessagesToStandardError) {
  ScriptedSystem system;
  Console console(system, true);
  console.WriteString("message");
  console.WriteLn();
  EXPECT_EQ(system.Requests(1), "");
  EXPECT_EQ(system.OnDescriptor(2)->data, "message\n");
}

TEST(Console, ALongMessageLosesNoByteWhenStandardOutputFailsMidway) {
  ScriptedSystem system;
  system.OnDescriptor(1)->writes = {Step::Bytes(1024), Step::Error(EPIPE)};
  Console console(system, false);
  std::string text(2000, 'a');
  text[1500] = 'b';
  console.WriteString(text.c_str());
  console.WriteLn();
  EXPECT_EQ(system.OnDescriptor(1)->data + system.OnDescriptor(2)->data, text + "\n");
}

}  // namespace
