/*
 * Tests a ByteStream against a ScriptedSystem that stands in for the kernel, checking both what
 * the stream delivers and which requests it makes. A test adds files, gives their next reads or
 * writes an outcome as Steps, drives the stream through its calls, then compares the data, Done()
 * and the log. Steps are used up in order; after the last, a request is served as far as the data
 * goes. A log entry ends in the request's result, a negative one being the errno: -4 is EINTR, -5
 * EIO. The first file opened on a fresh system gets descriptor 3, which the expected logs rely on.
 */
#include "ByteStream.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScriptedSystem.h"

namespace quillarn::test {
namespace {

// GoogleTest builds a new fixture for each test, so no log, file or descriptor carries over from
// one test to the next.
struct Streams : ::testing::Test {
  ScriptedSystem system;
  // Built from `system`, so it has to be declared after it: members are initialized in the order
  // of their declaration.
  StandardDescriptors standard{system};

  static void PutAll(ByteStream& stream, const std::string& bytes) {
    for (char ch : bytes) stream.PutByte(static_cast<unsigned char>(ch));
  }

  // Eof has to come before each GetByte, as it is what finds the end. This suits inputs whose
  // reads succeed: Eof is false after a failed read too, and the loop would then append whatever
  // `ch` holds.
  static std::string ReadAll(ByteStream& stream) {
    std::string bytes;
    unsigned char ch;
    while (!stream.Eof()) {
      stream.GetByte(ch);
      bytes += static_cast<char>(ch);
    }
    return bytes;
  }
};

TEST_F(Streams, EveryReadAsksFor1024BytesAndShortReadsDoNotEndInput) {
  auto file = system.AddFile("in", std::string(3000, 'x'));
  // With the script used up, the rest comes in whole requests: 1 + 700 + 1024 + 1024 + 251 = 3000
  // bytes. The read of 251 is as short as the scripted ones and no more an end than they are; the
  // read of 0 after it is.
  file->reads = {Step::Bytes(1), Step::Bytes(700)};
  ByteStream in(system, standard);
  in.OpenInput("in");
  ASSERT_TRUE(in.Done());
  EXPECT_EQ(ReadAll(in), std::string(3000, 'x'));
  EXPECT_EQ(system.Requests(3, "read"),
            "read 3 1024 = 1; read 3 1024 = 700; read 3 1024 = 1024; read 3 1024 = 1024; "
            "read 3 1024 = 251; read 3 1024 = 0");
}

TEST_F(Streams, EofReadsAgainAtEveryCallOnceTheBufferIsUsedUp) {
  auto file = system.AddFile("in", "ab");
  // The 0-byte read in the middle is like a terminal's end of input, after which more bytes can
  // still be typed.
  file->reads = {Step::Bytes(1), Step::NoBytes(), Step::Bytes(1)};
  ByteStream in(system, standard);
  in.OpenInput("in");
  EXPECT_FALSE(in.Eof());
  EXPECT_FALSE(in.Eof());  // A byte is buffered: no request.
  unsigned char ch = 0;
  in.GetByte(ch);
  EXPECT_EQ(ch, 'a');
  EXPECT_TRUE(in.Eof());  // A 0-byte read is end of input...
  EXPECT_TRUE(in.Done());
  EXPECT_FALSE(in.Eof());  // ...but is not remembered.
  in.GetByte(ch);
  EXPECT_EQ(ch, 'b');
  EXPECT_TRUE(in.Eof());
  EXPECT_TRUE(in.Eof());
  // GetByte at end of input delivers nothing.
  in.GetByte(ch);
  // Eof finding the end leaves Done true, but asking for a byte that is not there makes it false,
  // with `ch` left as it was.
  EXPECT_FALSE(in.Done());
  EXPECT_EQ(ch, 'b');
  // Six requests: one each for 'a', the first end and 'b', then three of 0 bytes, from the two
  // calls of Eof and the last GetByte.
  EXPECT_EQ(system.Requests(3, "read"),
            "read 3 1024 = 1; read 3 1024 = 0; read 3 1024 = 1; read 3 1024 = 0; read 3 1024 = 0; "
            "read 3 1024 = 0");
}

TEST_F(Streams, AFailedReadIsNotEndOfInputAndDeliversNoByte) {
  auto file = system.AddFile("in", "ab");
  // The first GetByte uses up two steps, the interruption and the byte; Eof takes the first EIO
  // and the second GetByte the other. The third finds no step left and reads 'b'.
  file->reads = {Step::Error(EINTR), Step::Bytes(1), Step::Error(EIO), Step::Error(EIO)};
  ByteStream in(system, standard);
  in.OpenInput("in");
  unsigned char ch = 0;
  in.GetByte(ch);  // The interrupted request is made again.
  EXPECT_TRUE(in.Done());
  EXPECT_EQ(ch, 'a');
  // False means no more than that no end was found, so a caller has to look at Done to tell a
  // failure from a byte that is ready.
  EXPECT_FALSE(in.Eof());
  EXPECT_FALSE(in.Done());
  in.GetByte(ch);
  EXPECT_FALSE(in.Done());
  EXPECT_EQ(ch, 'a');
  in.GetByte(ch);
  EXPECT_TRUE(in.Done());
  EXPECT_EQ(ch, 'b');
}

// TakeBlock, the copy's way in: one request of 1024 bytes a call, its bytes left in Block(),
// an interrupted request asked again, and nothing of an end of input or a failure remembered.
TEST_F(Streams, TakeBlockReadsOneBlockACallAndRemembersNothing) {
  // 8 + 2000 bytes: the scripted reads of 3 and 5 take the letters, and the 2000 left come as 1024
  // and 976.
  auto file = system.AddFile("in", "abcdefgh" + std::string(2000, 'x'));
  file->reads = {Step::Bytes(3),  Step::Error(EINTR), Step::Bytes(5),
                 Step::NoBytes(), Step::Error(EIO),   Step::Bytes(1024)};
  ByteStream in(system, standard);
  in.OpenInput("in");
  struct Expected {
    // A failure gives -1 whatever its errno, and 0 is an end of input with Done still true. Eight
    // calls make nine requests, as the second call asks again after EINTR.
    ssize_t count;
    bool done;
    std::string bytes;
  } expected[] = {
      {3, true, "abc"},
      {5, true, "defgh"},
      {0, true, ""},
      {-1, false, ""},
      {1024, true, std::string(1024, 'x')},
      {976, true, std::string(976, 'x')},
      {0, true, ""},
      {0, true, ""},
  };
  for (const Expected& e : expected) {
    ssize_t n = in.TakeBlock();
    EXPECT_EQ(n, e.count);
    EXPECT_EQ(in.Done(), e.done) << n;
    if (n > 0) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(in.Block()), static_cast<size_t>(n)),
                e.bytes);
    }
  }
  EXPECT_EQ(system.Requests(3, "read"),
            "read 3 1024 = 3; read 3 1024 = -4; read 3 1024 = 5; read 3 1024 = 0; "
            "read 3 1024 = -5; read 3 1024 = 1024; read 3 1024 = 976; read 3 1024 = 0; "
            "read 3 1024 = 0");
}

// A stream never opened, or closed, or whose open failed, has no descriptor: it makes no
// request, what it would write is dropped, and it is the same file as none.
TEST_F(Streams, AStreamThatIsNotOpenMakesNoRequest) {
  system.AddFile("file", "x");
  system.RefuseOpen("refused", EACCES);
  ByteStream never(system, standard), closed(system, standard), failed(system, standard);
  closed.OpenOutput("file");
  closed.Close();
  failed.OpenInput("refused");
  // Drops the requests of the opens and the close above, so that whatever the log holds at the end
  // was made by the loop.
  system.log.clear();
  for (ByteStream* stream : {&never, &closed, &failed}) {
    stream->Truncate();
    EXPECT_FALSE(stream->Identity().SameRegularFileOrFifo(stream->Identity()));
    EXPECT_TRUE(stream->Identity().kind == FileIdentity::Kind::None);
    // One byte more than a block: on an open stream the last byte would force a write.
    PutAll(*stream, std::string(BlockSize + 1, 'x'));
    stream->WriteRest();
    // True for `failed` as well, though its open was refused: dropping bytes does not count as a
    // failure.
    EXPECT_TRUE(stream->Done());
    stream->Close();
  }
  EXPECT_EQ(system.log, std::vector<std::string>{});
}

TEST_F(Streams, OutputGoesOutInFullBlocksOnlyWhenTheNextByteArrives) {
  // A full block waits for the byte after it: at 1024 bytes nothing has gone out before Close, at
  // 1025 the first block has. So 2048 bytes leave a whole block to Close, and an empty output
  // makes no write at all.
  struct Case {
    size_t bytes;
    std::string writesBeforeClose, writesAtClose;
  } cases[] = {
      {0, "", ""},
      {1, "", "write 3 1 = 1"},
      {1024, "", "write 3 1024 = 1024"},
      {1025, "write 3 1024 = 1024", "write 3 1 = 1"},
      {2048, "write 3 1024 = 1024", "write 3 1024 = 1024"},
  };
  for (const Case& c : cases) {
    // A system of its own for each case, hiding the fixture's, so that the file is new and its
    // descriptor is 3 again.
    ScriptedSystem system;
    StandardDescriptors standard(system);
    ByteStream out(system, standard);
    out.OpenOutput("out");
    for (size_t i = 0; i < c.bytes; ++i) out.PutByte(static_cast<unsigned char>('a' + i % 26));
    EXPECT_EQ(system.Requests(3, "write"), c.writesBeforeClose) << c.bytes << " bytes";
    system.log.clear();
    out.Close();
    EXPECT_TRUE(out.Done());
    EXPECT_EQ(system.Requests(3, "write"), c.writesAtClose) << c.bytes << " bytes";
    EXPECT_EQ(system.Find("out")->data.size(), c.bytes);
  }
}

TEST_F(Streams, ShortAndInterruptedWritesAreCompleted) {
  ByteStream out(system, standard);
  out.OpenOutput("out");
  // Set after the open, which is what creates the file.
  system.Find("out")->writes = {Step::Bytes(1), Step::Error(EINTR), Step::Bytes(1000)};
  std::string text(1500, 'q');
  // Distinct first and last bytes: the first write stores just the 'a', so one resumed from the
  // wrong place would repeat it or lose the 'z'.
  text[0] = 'a';
  text[1499] = 'z';
  PutAll(out, text);
  out.Close();
  EXPECT_TRUE(out.Done());
  EXPECT_EQ(system.Find("out")->data, text);
  // The first block takes 1 + 1000 + 23 = 1024 bytes, each request asking for what is left of it;
  // the other 476 bytes go out at Close.
  EXPECT_EQ(system.Requests(3, "write"),
            "write 3 1024 = 1; write 3 1023 = -4; write 3 1023 = 1000; write 3 23 = 23; "
            "write 3 476 = 476");
}

TEST_F(Streams, AFailedWriteStopsTheStream) {
  struct Case {
    Step failure;
  } cases[] = {{Step::Error(ENOSPC)}, {Step::Bytes(0)}};  // A write that stores nothing fails.
  for (const Case& c : cases) {
    ScriptedSystem system;
    StandardDescriptors standard(system);
    ByteStream out(system, standard);
    out.OpenOutput("out");
    // A single step, so a second write would succeed and show in the log. 5000 bytes fill four
    // blocks, yet one request is expected.
    system.Find("out")->writes = {c.failure};
    std::string text(5000, 'x');
    PutAll(out, text);
    EXPECT_FALSE(out.Done());
    out.PutByte('y');
    EXPECT_FALSE(out.Done());
    // Appending in place, more than a block, writes nothing either.
    for (int i = 0; i < 2; ++i) {
      // Tail must still give room for a whole block after the failure, or this would write out of
      // bounds.
      memset(out.Tail(), 'z', BlockSize);
      out.Commit(BlockSize);
    }
    EXPECT_FALSE(out.Done());
    out.Close();
    EXPECT_FALSE(out.Done());
    // Close still gives the descriptor back but does not try the rest of the bytes, and its own
    // success does not hide the failed write. For the write of 0 bytes `error` is 0, so the entry
    // ends in 0.
    EXPECT_EQ(system.Requests(3),
              "write 3 1024 = " + std::to_string(-c.failure.error) + "; close 3 = 0");
  }
}

TEST_F(Streams, AFailedCloseIsReported) {
  ByteStream out(system, standard);
  out.OpenOutput("out");
  // No write is scripted to fail, so the close alone can make Done false.
  system.Find("out")->closeError = EIO;
  out.PutByte('x');
  out.Close();
  EXPECT_FALSE(out.Done());
}

TEST_F(Streams, OnlyTheNameThatIsExactlyAHyphenIsAStandardStream) {
  system.AddFile("-x", "file -x");
  system.AddFile("--", "file --");
  system.OnDescriptor(0)->data = "standard input";
  for (const char* name : {"-", "-x", "--"}) {
    ByteStream in(system, standard);
    in.OpenInput(name);
    ASSERT_TRUE(in.Done()) << name;
    // The second character tells "-" from the other two names, whose files hold "file " and their
    // own name.
    EXPECT_EQ(ReadAll(in), name[1] == '\0' ? "standard input" : std::string("file ") + name);
    in.Close();
  }
  EXPECT_EQ(system.Requests(0, "close"), "");  // Standard input is never closed.
  ByteStream out(system, standard);
  out.OpenOutput("-");
  out.PutByte('!');
  out.Close();
  EXPECT_EQ(system.OnDescriptor(1)->data, "!");
  EXPECT_EQ(system.Requests(1, "close"), "");
}

// Closing standard input makes no request, and succeeds whatever its last read did.
TEST_F(Streams, ClosingStandardInputSucceedsAfterAFailedRead) {
  system.OnDescriptor(0)->reads = {Step::Error(EIO)};
  ByteStream in(system, standard);
  in.OpenInput("-");
  EXPECT_LT(in.TakeBlock(), 0);
  EXPECT_FALSE(in.Done());
  // Unlike a failed write, which Done still tells of after Close, the failed read is forgotten
  // here.
  in.Close();
  EXPECT_TRUE(in.Done());
  EXPECT_EQ(system.Requests(0, "close"), "");
}

TEST_F(Streams, NamesLongerThan1000BytesAreNeverOpened) {
  std::string name1000(1000, 'n');
  std::string name1001(1001, 'n');
  system.AddFile(name1000, "x");
  // The long name's first 1000 bytes do name a file, so a stream that cut the name short would
  // open it and the test would fail.
  system.AddFile(name1001.substr(0, 1000), "x");
  ByteStream stream(system, standard);
  stream.OpenInput(name1000.c_str());
  EXPECT_TRUE(stream.Done());
  stream.Close();
  system.log.clear();
  stream.OpenInput(name1001.c_str());
  EXPECT_FALSE(stream.Done());
  stream.OpenOutput(name1001.c_str());
  EXPECT_FALSE(stream.Done());
  // The length is checked before any request is made, for input and output alike.
  EXPECT_TRUE(system.log.empty());
}

TEST_F(Streams, ADirectoryCannotBeReadAndItsDescriptorIsClosed) {
  system.AddFile("dir", "", File::Directory);
  ByteStream in(system, standard);
  in.OpenInput("dir");
  EXPECT_FALSE(in.Done());
  // The open itself succeeds, with descriptor 3; the stream then finds a directory and has to
  // close it, or the descriptor would leak.
  EXPECT_EQ(system.Requests(3, "close"), "close 3 = 0");
  ByteStream out(system, standard);
  out.OpenOutput("dir");
  EXPECT_FALSE(out.Done());
}

TEST_F(Streams, ANewFileGetsMode0666LessTheUmaskAndAnExistingOneKeepsItsMode) {
  system.umask = 027;
  system.AddFile("old", "old content")->mode = 0600;
  for (const char* name : {"new", "old"}) {
    ByteStream out(system, standard);
    out.OpenOutput(name);
    out.Truncate();
    ASSERT_TRUE(out.Done());
    out.Close();
  }
  // 0666 without the bits of 027 is 0640: the group loses write, the others lose everything.
  EXPECT_EQ(system.Find("new")->mode, 0640U);
  EXPECT_EQ(system.Find("old")->mode, 0600U);
  EXPECT_EQ(system.Find("old")->data, "");
}

TEST_F(Streams, OnlyAFileThatHoldsBytesIsTruncated) {
  system.AddFile("full", "old content");
  system.AddFile("empty", "");
  struct Case {
    const char* name;
    // Opening alone leaves the content in place; Truncate empties it, and makes no request where
    // there is nothing to empty.
    std::string truncations;
  } cases[] = {{"full", "ftruncate 3 0 = 0"}, {"empty", ""}, {"new", ""}};
  for (const Case& c : cases) {
    system.log.clear();
    ByteStream out(system, standard);
    out.OpenOutput(c.name);
    out.Truncate();
    EXPECT_TRUE(out.Done()) << c.name;
    EXPECT_EQ(system.Requests(3, "ftruncate"), c.truncations) << c.name;
    EXPECT_EQ(system.Find(c.name)->data, "") << c.name;
    out.Close();
  }
}

TEST_F(Streams, TruncateLeavesStandardOutputAndOtherKindsOfFileAlone) {
  // Standard output is here a regular file that holds bytes, which Truncate would empty under any
  // other name. It must be kept, as after a shell's `>>`.
  system.SetDescriptor(1, system.AddFile("appended", "kept"));
  system.AddFile("fifo", "", File::Stream);
  for (const char* name : {"-", "fifo"}) {
    ByteStream out(system, standard);
    out.OpenOutput(name);
    out.Truncate();
    EXPECT_TRUE(out.Done()) << name;
    out.Close();
  }
  EXPECT_EQ(system.Find("appended")->data, "kept");
  // Searches the whole log rather than one descriptor's requests, as the two outputs have
  // different descriptors.
  for (const std::string& entry : system.log) EXPECT_EQ(entry.find("ftruncate"), std::string::npos);
}

// The listing and the source are one file when both are the same regular file or the same FIFO,
// by any name: the same inode on the same file system. Devices, a terminal among them, never are.
TEST_F(Streams, IdentityTellsTheSameRegularFileOrFifoByAnyName) {
  auto file = system.AddFile("listing", "x");
  system.Link("link", file);
  system.AddFile("other", "x");
  // The same inode number on another file system is another file.
  system.AddFile("elsewhere", "x")->inode = file->inode;
  // The inode numbers are equal, so the device alone tells the two files apart.
  system.Find("elsewhere")->device = 2;
  auto fifo = system.AddFile("fifo", "", File::Stream);
  system.Link("fifo link", fifo);
  system.AddFile("tty", "", File::Device);
  // Makes "-" as input the listing itself, so a redirected standard input is recognized too.
  system.SetDescriptor(0, file);
  struct Case {
    const char* input;
    const char* output;
    bool same;
  } cases[] = {{"listing", "listing", true},
               {"listing", "link", true},
               {"-", "listing", true},
               {"listing", "other", false},
               {"listing", "elsewhere", false},
               {"/dev/null", "/dev/null", false},
               {"tty", "tty", false},
               {"fifo", "fifo link", true},
               {"fifo", "-", false}};
  for (const Case& c : cases) {
    ByteStream in(system, standard), out(system, standard);
    in.OpenInput(c.input);
    out.OpenOutput(c.output);
    // Needed for the cases that expect false: a stream whose open failed is the same file as none,
    // and would pass them for the wrong reason.
    ASSERT_TRUE(in.Done() && out.Done()) << c.input << " " << c.output;
    EXPECT_EQ(out.Identity().SameRegularFileOrFifo(in.Identity()), c.same)
        << c.input << " " << c.output;
    in.Close();
    out.Close();
  }
}

// A stream opened again keeps nothing of its earlier file when the new open fails: it is the
// same file as no other, and Truncate has nothing to empty.
TEST_F(Streams, AFailedOpenKeepsNothingOfTheFileOpenedBefore) {
  system.AddFile("listing", "old content");
  system.AddFile("dir", "", File::Directory);
  system.RefuseOpen("refused", EACCES);
  ByteStream in(system, standard), out(system, standard);
  in.OpenInput("listing");
  out.OpenOutput("listing");
  // Shows that the two match at first; without it the checks for false below would prove nothing.
  ASSERT_TRUE(out.Identity().SameRegularFile(in.Identity()));
  out.Close();
  out.OpenOutput("refused");
  EXPECT_FALSE(out.Done());
  EXPECT_FALSE(out.Identity().SameRegularFile(in.Identity()));
  system.log.clear();
  out.Truncate();
  // Had the size of the earlier file been kept, Truncate would have asked for an ftruncate here.
  EXPECT_EQ(system.log, std::vector<std::string>{});
  EXPECT_EQ(system.Find("listing")->data, "old content");
  // A directory fails after its descriptor was looked at.
  out.OpenOutput("listing");
  in.Close();
  in.OpenInput("dir");
  EXPECT_FALSE(in.Done());
  // `out` is on the listing again, so this would be true if `in` still had the identity from its
  // first open.
  EXPECT_FALSE(out.Identity().SameRegularFile(in.Identity()));
}

}  // namespace
}  // namespace quillarn::test
