#include "StripListing.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ByteStream.h"
#include "Expected.h"
#include "Model.h"
#include "ScriptedSystem.h"

namespace quillarn::test {
namespace {

using namespace std::string_literals;

// One run of the filter on a scripted system.
struct Filter {
  ScriptedSystem system;

  // The process lives only for this call, so its destructor has run before a test looks at the
  // system.
  void Strip(const std::string& source, const std::string& list) {
    Process process(system);
    StripListing(process, source.c_str(), list.c_str());
  }
  // A file that was never created gives "<missing>", so that it cannot pass for an empty source.
  std::string Source(const std::string& name = "src") const {
    auto file = system.Find(name);
    return file ? file->data : "<missing>";
  }
  // This is the data of whatever is on descriptor 1: once a test has put the listing there, it
  // returns the listing's bytes and not just a message.
  std::string Out() const { return system.OnDescriptor(1)->data; }
  std::string Errors() const { return system.OnDescriptor(2)->data; }
  // How many entries of the log begin with `prefix`.
  int Count(const std::string& prefix) const {
    int n = 0;
    // The comparison is 0 only where the entry starts with the whole prefix, and adds 1 then. A
    // prefix such as "write 1 " needs its last space, or it would also match descriptors 10 and
    // up.
    for (const std::string& entry : system.log) n += entry.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  // The position in the log of the first entry that begins with `prefix`, or -1.
  int Position(const std::string& prefix) const {
    for (size_t i = 0; i < system.log.size(); ++i) {
      if (system.log[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    }
    return -1;
  }
};

struct ByteCase {
  const char* what;
  std::string listing, source;
};

// Texts with a NUL carry the s suffix: made from a plain literal, the string would end at the
// first NUL.
const ByteCase ByteCases[] = {
    {"empty listing", "", ""},
    {"only annotations", "@a\n@b\n@\n", ""},
    {"annotations dropped with their line feeds", "a\n@b\nc\n", "a\nc\n"},
    {"@ anywhere but first keeps the line", " @x\n\t@y\nz@\n", " @x\n\t@y\nz@\n"},
    {"empty lines are copied", "\n@\n\n", "\n\n"},
    {"consecutive annotations", "a\n@1\n@2\n@3\nb\n", "a\nb\n"},
    {"last line without a line feed", "a\nb", "a\nb"},
    {"last annotation without a line feed goes whole", "a\n@b", "a\n"},
    {"a lone @ without a line feed", "@", ""},
    {"CR is data", "a\r\n@b\r\nc\r\n\r", "a\r\nc\r\n\r"},
    {"NUL and high bytes are data", "\0@\n\xff\x80\n@\0\n\0"s, "\0@\n\xff\x80\n\0"s},
    {"a line of only a NUL", "\0\n@\n"s, "\0\n"s},
};

TEST(StripListing, KeepsEveryByteOfEveryLineThatDoesNotBeginWithAnAt) {
  for (const ByteCase& c : ByteCases) {
    Filter run;
    run.system.AddFile("LISTING", c.listing);
    run.Strip("src", "LISTING");
    EXPECT_EQ(run.Source(), c.source) << c.what;
    EXPECT_EQ(run.Out(), "") << c.what;
    // The listing is only ever read, so it must come out of the run unchanged.
    EXPECT_EQ(run.system.Find("LISTING")->data, c.listing) << c.what;
  }
}

// A listing of many blocks whose lines, kept and dropped, run across the block boundaries.
std::string LongListing() {
  std::string listing;
  for (int i = 0; i < 300; ++i) {
    // The lengths step by 97 and wrap at 2600, so no two of the 300 lines are equally long: i = 26
    // gives 2522, more than two blocks, and i = 27 gives 19.
    size_t length = static_cast<size_t>((i * 97) % 2600);
    listing +=
        (i % 3 == 0 ? '@' : 'k') + std::string(length, static_cast<char>('a' + i % 26)) + "\n";
  }
  // The end falls inside an annotation of 1501 bytes, longer than a block and without a line feed,
  // so the dropping has to go on across a seam up to the end of input.
  return listing + "@" + std::string(1500, 'z');
}

TEST(StripListing, LinesAcrossBlocksAreHandledLikeAnyOther) {
  std::string listing = LongListing();
  for (size_t chunk : {1024, 1, 7, 1000}) {
    Filter run;
    auto file = run.system.AddFile("LISTING", listing);
    // One step for each byte is what reads of 1 byte need; the larger chunks use fewer.
    file->reads.assign(listing.size(), Step::Bytes(chunk));
    run.Strip("src", "LISTING");
    EXPECT_EQ(run.Source(), DropAnnotations(listing)) << "reads of " << chunk;
  }
}

// A 0-byte read ends the line it falls in, and ends the listing only at a line start. After "a\n"
// one is enough; after "a" the first ends the unfinished line and the second, now at a line start,
// ends the listing.
TEST(StripListing, MeetsOneZeroByteReadAfterALineFeedAndTwoInsideALine) {
  struct Case {
    std::string listing, reads;
  } cases[] = {
      {"", "read 3 1024 = 0"},
      {"a\n", "read 3 1024 = 2; read 3 1024 = 0"},
      {"a", "read 3 1024 = 1; read 3 1024 = 0; read 3 1024 = 0"},
      {"@a", "read 3 1024 = 2; read 3 1024 = 0; read 3 1024 = 0"},
      {std::string(1024, 'a'), "read 3 1024 = 1024; read 3 1024 = 0; read 3 1024 = 0"},
  };
  for (const Case& c : cases) {
    Filter run;
    run.system.AddFile("LISTING", c.listing);
    run.Strip("src", "LISTING");
    EXPECT_EQ(run.system.Requests(3, "read"), c.reads) << c.listing;
  }
}

// `count` bytes of `ch`.
std::string Repeat(size_t count, char ch = 'k') { return std::string(count, ch); }

// The log of read requests for 1024 bytes on descriptor 3 that returned `results`, in order.
std::string Reads(std::initializer_list<size_t> results) {
  // Reads({1024, 0}) gives "read 3 1024 = 1024; read 3 1024 = 0", joined in the same way as the
  // text that Requests returns.
  std::string log;
  for (size_t n : results) {
    log.append(log.empty() ? "" : "; ").append("read 3 1024 = ").append(std::to_string(n));
  }
  return log;
}
// The log of write requests on descriptor 4 for `counts` bytes, each written whole.
std::string Writes(std::initializer_list<size_t> counts) {
  // The count stands twice, as asked for and as taken: Writes({1024, 5}) gives "write 4 1024 =
  // 1024; write 4 5 = 5".
  std::string log;
  for (size_t n : counts) {
    std::string count = std::to_string(n);
    log.append(log.empty() ? "" : "; ")
        .append("write 4 ")
        .append(count)
        .append(" = ")
        .append(count);
  }
  return log;
}

// The 1024-byte seams, where a line feed, an "@", an annotation line or the kept bytes meet a
// block's end, and their neighbours one byte either side. Bytes are counted from 1: byte 1024 is
// the last of the first block. Reads ask for 1024 bytes; a full block of the source goes out
// when the next kept byte arrives, and the rest when the source is closed, after the listing.
TEST(StripListing, BlockSeams) {
  const std::string note = "@note\n", tail = "tail\n";
  struct Case {
    const char* what;
    std::string listing, source, reads, writes;
  } cases[] = {
      {"line feed as byte 1024, @ as byte 1025", Repeat(1023) + "\n" + note + tail,
       Repeat(1023) + "\n" + tail, Reads({1024, 11, 0}), Writes({1024, 5})},
      {"line feed as byte 1023, @ as byte 1024", Repeat(1022) + "\n" + note + tail,
       Repeat(1022) + "\n" + tail, Reads({1024, 10, 0}), Writes({1024, 4})},
      {"line feed as byte 1025, @ as byte 1026", Repeat(1024) + "\n" + note + tail,
       Repeat(1024) + "\n" + tail, Reads({1024, 12, 0}), Writes({1024, 6})},
      {"@ as byte 1025 inside a line", Repeat(1024) + "@x\n", Repeat(1024) + "@x\n",
       Reads({1024, 3, 0}), Writes({1024, 3})},
      {"annotation of 1024 bytes", "@" + Repeat(1022, 'a') + "\n" + tail, tail, Reads({1024, 5, 0}),
       Writes({5})},
      {"annotation of 1023 bytes", "@" + Repeat(1021, 'a') + "\n" + tail, tail, Reads({1024, 4, 0}),
       Writes({5})},
      {"annotation of 1025 bytes", "@" + Repeat(1023, 'a') + "\n" + tail, tail, Reads({1024, 6, 0}),
       Writes({5})},
      {"annotation of 1024 bytes across the seam", "k\n@" + Repeat(1022, 'a') + "\n" + tail,
       "k\n" + tail, Reads({1024, 7, 0}), Writes({7})},
      {"annotation of 1024 bytes without a line feed", "@" + Repeat(1023, 'a'), "",
       Reads({1024, 0, 0}), ""},
      {"1024 kept bytes, then end of input", Repeat(1023) + "\n", Repeat(1023) + "\n",
       Reads({1024, 0}), Writes({1024})},
      {"1024 kept bytes without a line feed", Repeat(1024), Repeat(1024), Reads({1024, 0, 0}),
       Writes({1024})},
      {"1023 kept bytes", Repeat(1022) + "\n", Repeat(1022) + "\n", Reads({1023, 0}),
       Writes({1023})},
      {"1025 kept bytes", Repeat(1024) + "\n", Repeat(1024) + "\n", Reads({1024, 1, 0}),
       Writes({1024, 1})},
      {"1024 kept bytes among annotations", "@x\n" + Repeat(1023) + "\n@y\n", Repeat(1023) + "\n",
       Reads({1024, 6, 0}), Writes({1024})},
      {"2048 kept bytes", Repeat(2047) + "\n", Repeat(2047) + "\n", Reads({1024, 1024, 0}),
       Writes({1024, 1024})},
  };
  for (const Case& c : cases) {
    Filter run;
    run.system.AddFile("LISTING", c.listing);
    run.Strip("src", "LISTING");
    EXPECT_EQ(run.Source(), c.source) << c.what;
    EXPECT_EQ(run.Out(), "") << c.what;
    EXPECT_EQ(run.system.Requests(3, "read"), c.reads) << c.what;
    EXPECT_EQ(run.system.Requests(4, "write close"),
              c.writes + (c.writes.empty() ? "" : "; ") + "close 4 = 0")
        << c.what;
    // The last write, a full block too, comes after the listing's close; then the source is
    // looked at once more, and closed.
    const std::vector<std::string>& log = run.system.log;
    if (!c.writes.empty() && log.size() >= 4) {
      EXPECT_EQ(log[log.size() - 4], "close 3 = 0") << c.what;
      EXPECT_EQ(log[log.size() - 2], "fstat 4 = 0") << c.what;
    }
  }
}

TEST(StripListing, AZeroByteReadInsideALineEndsThatLine) {
  // In the second case "@cut" is dropped and the 0-byte read ends that line, so "@more" starts a
  // new line and is dropped as well. In the third, "ab" is copied without an added line feed, and
  // "@c" then counts as an annotation.
  struct Case {
    std::string typed;
    std::vector<Step> reads;
    std::string source;
  } cases[] = {
      // The rest of a cut annotation line is a new line, copied unless it begins with "@".
      {"@cut rest\n", {Step::Bytes(4), Step::NoBytes()}, " rest\n"},
      {"@cut@more\nkeep\n", {Step::Bytes(4), Step::NoBytes()}, "keep\n"},
      {"ab@c\n", {Step::Bytes(2), Step::NoBytes()}, "ab"},
      // A short read alone does not end a line or the input.
      {"@cut rest\n", {Step::Bytes(4), Step::Bytes(3)}, ""},
      // A 0-byte read at a line start ends the listing.
      {"a\nb\n", {Step::Bytes(2), Step::NoBytes()}, "a\n"},
  };
  for (const Case& c : cases) {
    Filter run;
    auto in = run.system.OnDescriptor(0);
    in->data = c.typed;
    // Once these steps are used up, reads go on with the rest of the data.
    in->reads.assign(c.reads.begin(), c.reads.end());
    run.Strip("src", "-");
    EXPECT_EQ(run.Source(), c.source) << c.typed;
  }
}

TEST(StripListing, StandardInputToStandardOutput) {
  Filter run;
  std::string listing = LongListing();
  run.system.OnDescriptor(0)->data = listing;
  // 5000 reads of 300 bytes cover 1,500,000 bytes, while the listing has fewer than 782,000, so
  // the limit lasts for the whole run.
  run.system.OnDescriptor(0)->reads.assign(5000, Step::Bytes(300));  // Like a pipe.
  run.Strip("-", "-");
  EXPECT_EQ(run.Out(), DropAnnotations(listing));
  // The standard descriptors are not the filter's to close, even when they serve as listing and
  // source.
  EXPECT_EQ(run.system.Requests(0, "close") + run.system.Requests(1, "close"), "");
  // Full blocks, and the rest at the end.
  std::string writes = run.system.Requests(1, "write");
  // This and the counts below need an output whose size is not a multiple of 1024. Keep that in
  // mind when changing LongListing: at an exact multiple the last write would be a full block, and
  // there would be one write fewer.
  std::string rest = "write 1 " + std::to_string(run.Out().size() % 1024);
  EXPECT_EQ(writes.substr(writes.rfind(';') + 2, rest.size()), rest);
  EXPECT_EQ(run.Count("write 1 "), 1 + static_cast<int>(run.Out().size() / 1024));
  EXPECT_EQ(run.Count("write 1 1024 = 1024"), static_cast<int>(run.Out().size() / 1024));
}

TEST(StripListing, AListingThatCannotBeOpenedLeavesTheSourceAlone) {
  struct Case {
    std::string list;
  } cases[] = {{"missing"}, {"dir"}, {"unreadable"}, {""}, {std::string(1001, 'L')}};
  for (const Case& c : cases) {
    Filter run;
    run.system.AddFile("src", "precious");
    run.system.AddFile("dir", "", File::Directory);
    run.system.AddFile("unreadable", "x");
    run.system.RefuseOpen("unreadable", EACCES);
    // This file has the first 1000 bytes of the 1001-byte name, so a name cut to fit would open it
    // and the run would seem to succeed.
    run.system.AddFile(std::string(1000, 'L'), "cut short");
    run.Strip("src", c.list);
    EXPECT_EQ(run.Out(), ReadMessage(c.list));
    EXPECT_EQ(run.Source(), "precious");
    // Unchanged data is not enough here: the source must not even be opened until the listing is.
    EXPECT_EQ(run.Position("open src"), -1);
    EXPECT_EQ(run.Errors(), "");
  }
}

TEST(StripListing, ASourceThatCannotBeCreatedIsReported) {
  struct Case {
    std::string source;
  } cases[] = {{"dir"}, {"nodir/src"}, {""}, {std::string(1001, 'S')}};
  for (const Case& c : cases) {
    Filter run;
    run.system.AddFile("LISTING", "a\n");
    run.system.AddFile("dir", "", File::Directory);
    run.system.RefuseOpen("nodir/src", ENOENT);
    run.Strip(c.source, "LISTING");
    EXPECT_EQ(run.Out(), WriteMessage(c.source));
    EXPECT_EQ(run.system.Find("LISTING")->data, "a\n");
    // The prefix matches the name cut to 1000 bytes and the whole name too, so a name that is too
    // long must not reach open at all.
    EXPECT_EQ(run.Position("open " + std::string(1000, 'S')), -1);
    // The listing is already open when the source fails, and has to be closed although nothing is
    // copied.
    EXPECT_EQ(run.system.Requests(3, "close"), "close 3 = 0");
  }
}

// With the 1001-byte names refused above, this fixes the limit: 1000 bytes is the longest name
// that is opened.
TEST(StripListing, NamesOf1000BytesWorkAsAnyOther) {
  Filter run;
  std::string list(1000, 'L'), source(1000, 'S');
  run.system.AddFile(list, "a\n@b\n");
  run.Strip(source, list);
  EXPECT_EQ(run.Source(source), "a\n");
  EXPECT_EQ(run.Out(), "");
}

TEST(StripListing, TheListingIsNeverItsOwnSource) {
  struct Case {
    const char* what;
    std::string source, list;
    int standardFd;  // The descriptor put on the listing, or -1.
    bool fifo;       // The listing is a FIFO, not a regular file.
  } cases[] = {
      {"same name", "LISTING", "LISTING", -1, false},
      {"a link", "link", "LISTING", -1, false},
      {"standard input", "LISTING", "-", 0, false},
      {"standard output", "-", "LISTING", 1, false},
      {"both standard", "-", "-", 0, false},
      // What is written to a FIFO comes back from it: the copy would never end.
      {"one FIFO by two names", "link", "LISTING", -1, true},
      {"one FIFO by two names, the other way", "LISTING", "link", -1, true},
      {"one FIFO by one name", "LISTING", "LISTING", -1, true},
      {"standard input and output on one pipe", "-", "-", 0, true},
      {"a FIFO as the listing, and standard output on it", "-", "LISTING", 1, true},
      {"standard input on a FIFO named as the source", "LISTING", "-", 0, true},
  };
  const std::string listing = "keep\n@note\n";
  for (const Case& c : cases) {
    Filter run;
    auto file = run.system.AddFile("LISTING", listing, c.fifo ? File::Stream : File::Regular);
    run.system.Link("link", file);
    if (c.standardFd >= 0) run.system.SetDescriptor(c.standardFd, file);
    if (c.list == "-" && c.source == "-") run.system.SetDescriptor(1, file);
    run.Strip(c.source, c.list);
    EXPECT_EQ(file->data, listing) << c.what;
    std::string message = WriteMessage(c.source);
    bool toStandardError = c.source == "-";
    EXPECT_EQ(run.Errors(), toStandardError ? message : "") << c.what;
    if (!toStandardError) {
      EXPECT_EQ(run.Out(), message) << c.what;
    }
    EXPECT_EQ(run.Position("ftruncate"), -1) << c.what;
    EXPECT_EQ(run.Position("write 3"), -1) << c.what;
    EXPECT_EQ(run.Position("read"), -1) << c.what;
    // What was opened is closed. A FIFO is known from the names, before anything is opened:
    // the listing's open would wait for a writer for ever.
    EXPECT_EQ(run.Count("close "), run.Count("open ")) << c.what;
    if (c.fifo) {
      EXPECT_EQ(run.Count("open "), 0) << c.what;
    }
  }
}

// No message goes into the listing, opened or not, nor into the source once it is open: not
// through a standard stream on either's regular file, nor on standard output when it carries the
// source. It goes to the other standard stream, where that one may take it, else nowhere.
TEST(StripListing, NoMessageIsWrittenIntoTheListingOrTheSourceThroughAStandardStream) {
  enum Streams { None = 0, Output = 1, Error = 2, Both = 3 };
  enum Where { Out, Err, Nowhere };
  const std::string longName = std::string(1205, 'L'), longSource = std::string(1006, 'S');
  const std::string old = "old source\n", copied(1024, 'k');
  struct Case {
    const char* what;
    std::string list, source;
    Streams onListing, onSource;  // The standard streams put on the listing's or source's file.
    std::string message;
    Where where;
    std::string sourceAfter;  // What "src" holds afterwards.
  } cases[] = {
      {"the source is the listing", "LISTING", "LISTING", Output, None, WriteMessage("LISTING"),
       Err, old},
      {"the source cannot be created", "LISTING", "locked", Output, None, WriteMessage("locked"),
       Err, old},
      {"a read fails midway", "LISTING", "src", Output, None, ReadMessage("LISTING"), Err, copied},
      {"both streams are the listing", "LISTING", "LISTING", Both, None, "", Nowhere, old},
      {"standard error is the listing", "LISTING", "locked", Error, None, WriteMessage("locked"),
       Out, old},
      {"the listing cannot be opened", "unreadable", "src", Output, None, ReadMessage("unreadable"),
       Err, old},
      {"the listing cannot be opened, and both streams are it", "unreadable", "src", Both, None, "",
       Nowhere, old},
      {"the listing's name is too long to be opened", longName, "src", Output, None,
       ReadMessage(longName), Err, old},
      {"standard output is the source", "LISTING", "src", None, Output, ReadMessage("LISTING"), Err,
       copied},
      {"standard error is the source", "LISTING", "src", None, Error, ReadMessage("LISTING"), Out,
       copied},
      {"the source is standard output", "LISTING", "-", None, None, ReadMessage("LISTING"), Err,
       old},
      {"the source is standard output, the same file as standard error", "LISTING", "-", None, Both,
       "", Nowhere, old + copied},
      // Before the source is opened, its regular file is the user's: nothing is written into it.
      {"the listing is missing, and standard output is the source's file", "missing", "src", None,
       Output, ReadMessage("missing"), Err, old},
      {"the listing is missing, and standard output, to carry the source, holds bytes", "missing",
       "-", None, Output, ReadMessage("missing"), Err, old},
      {"the listing is missing, and both streams are the source's file", "missing", "src", None,
       Both, "", Nowhere, old},
      {"the source's name is too long to be opened, and standard output is its file", "LISTING",
       longSource, None, Output, WriteMessage(longSource), Err, old},
      {"the source refuses writing, and standard output is its file", "LISTING", "appendonly", None,
       Output, WriteMessage("appendonly"), Err, old},
      {"no descriptor is left for the source, and standard output is its file", "LISTING",
       "nodescriptor", None, Output, WriteMessage("nodescriptor"), Err, old},
  };
  const std::string listing = std::string(1500, 'k') + "\n@note\n";
  for (const Case& c : cases) {
    Filter run;
    auto file = run.system.AddFile("LISTING", listing);
    file->reads = {Step::Bytes(1024), Step::Error(EIO)};
    run.system.Link("unreadable", file);
    run.system.RefuseOpen("unreadable", EACCES);
    run.system.Link(longName, file);
    run.system.RefuseOpen("locked", EACCES);
    auto source = run.system.AddFile("src", old);
    run.system.Link(longSource, source);
    run.system.Link("appendonly", source);
    run.system.RefuseOpen("appendonly", EPERM);
    run.system.Link("nodescriptor", source);
    run.system.RefuseOpen("nodescriptor", EMFILE);
    for (int fd : {1, 2}) {
      if (c.onListing & fd) run.system.SetDescriptor(fd, file);
      if (c.onSource & fd) run.system.SetDescriptor(fd, source);
    }
    run.Strip(c.source, c.list);
    EXPECT_EQ(file->data, listing) << c.what;
    EXPECT_EQ(source->data, c.sourceAfter) << c.what;
    // A standard stream on a file of the run is checked above, with the file.
    std::string restored = c.source == "-" ? copied : "";
    if (((c.onListing | c.onSource) & Output) == 0) {
      EXPECT_EQ(run.Out(), restored + (c.where == Out ? c.message : "")) << c.what;
    }
    if (((c.onListing | c.onSource) & Error) == 0) {
      EXPECT_EQ(run.Errors(), c.where == Err ? c.message : "") << c.what;
    }
  }
}

TEST(StripListing, WhereStandardOutputFailsAMessageIsLostRatherThanWrittenIntoTheListing) {
  Filter run;
  auto file = run.system.AddFile("LISTING", "keep\n");
  run.system.SetDescriptor(2, file);
  run.system.OnDescriptor(1)->writes = {Step::Error(EPIPE)};
  run.Strip("LISTING", "LISTING");
  EXPECT_EQ(file->data, "keep\n");
  // The log shows a failed request as the negated errno value, and EPIPE is 32. One attempt is
  // made on standard output, and none follows on standard error, which is the listing.
  EXPECT_EQ(run.system.Requests(1),
            "write 1 " + std::to_string(WriteMessage("LISTING").size()) + " = -32");
  EXPECT_EQ(run.system.Requests(2), "");
}

// A source named by a path to standard output's pipe carries the restored data: a read that
// fails midway is told on standard error, not at the end of the data.
TEST(StripListing, ASourceNamedByAPathToStandardOutputsPipeTakesNoMessage) {
  for (const std::string list : {"LISTING", "-"}) {
    for (const std::string source : {"/dev/fd/1", "-"}) {
      Filter run;
      const std::string listing = std::string(1500, 'k') + "\n";
      auto file = list == "-" ? run.system.OnDescriptor(0) : run.system.AddFile("LISTING", "");
      file->data = listing;
      file->reads = {Step::Bytes(1024), Step::Error(EIO)};
      run.Strip(source, list);
      EXPECT_EQ(run.Out(), std::string(1024, 'k')) << source << " " << list;
      EXPECT_EQ(run.Errors(), ReadMessage(list)) << source << " " << list;
    }
  }
}

// Another view of the listing's file, with another device and inode, as the source: the
// truncation shows it, having taken the bytes just read, or, where the view showed no bytes and
// was not truncated, the source then holds other bytes than were written to it. Either way the
// run says so.
TEST(StripListing, TheListingThroughAnotherViewAsTheSourceIsTold) {
  struct Case {
    const char* what;
    std::string source, list;
    bool showsEmpty;
  } cases[] = {
      {"the source through the view", "view", "LISTING", false},
      {"the listing through the view", "LISTING", "view", false},
      {"the source through a view that shows no bytes", "view", "LISTING", true},
  };
  const std::string listing = std::string(3000, 'k') + "\n@note\n";
  for (const Case& c : cases) {
    Filter run;
    auto file = run.system.AddFile("LISTING", listing);
    run.system.AddView("view", file, c.showsEmpty);
    run.Strip(c.source, c.list);
    EXPECT_EQ(run.Out(), WriteMessage(c.source)) << c.what;
    EXPECT_EQ(run.Errors(), "") << c.what;
  }
  // A distinct source that held bytes is truncated and restored as ever, with no message.
  Filter run;
  run.system.AddFile("LISTING", listing);
  run.system.AddFile("src", "an older source, longer than the listing" + listing);
  run.Strip("src", "LISTING");
  EXPECT_EQ(run.Source(), std::string(3000, 'k') + "\n");
  EXPECT_EQ(run.Out(), "");
}

// A standard descriptor closed at start stays closed: a file the tool opens there moves above 2,
// and no message goes to the descriptor.
TEST(StripListing, AStandardDescriptorClosedAtStartIsLeftToNoFile) {
  struct Case {
    const char* what;
    std::vector<int> closed;
    std::string list;
    std::string source;  // What the source must hold.
  } cases[] = {
      {"all three closed", {0, 1, 2}, "LISTING", "a\n"},
      {"standard error closed, and standard output fails", {2}, "-", "a\n"},
  };
  for (const Case& c : cases) {
    Filter run;
    auto listing = run.system.AddFile("LISTING", "a\n@b\n");
    run.system.OnDescriptor(0)->data = "a\n@b\n";
    run.system.OnDescriptor(0)->reads = {Step::Bytes(5), Step::Error(EIO)};
    run.system.OnDescriptor(1)->writes = {Step::Error(EPIPE)};
    for (int fd : c.closed) run.system.CloseDescriptor(fd);
    run.Strip("src", c.list);
    EXPECT_EQ(run.Source(), c.source) << c.what;
    EXPECT_EQ(listing->data, "a\n@b\n") << c.what;
    for (int fd = 0; fd <= 2; ++fd) {
      std::string lost = "write 1 " + std::to_string(ReadMessage("-").size()) + " = -32";
      EXPECT_EQ(run.system.Requests(fd, "write"), fd == 1 && c.closed.size() == 1 ? lost : "")
          << c.what << ", descriptor " << fd;
    }
    // The files opened are above descriptor 2.
    for (const std::string& entry : run.system.log) {
      if (entry.rfind("fcntl", 0) == 0) {
        EXPECT_GE(std::stoi(entry.substr(entry.rfind(' '))), 3) << c.what << ": " << entry;
      }
    }
    EXPECT_GE(run.Position("fcntl"), 0) << c.what;
    for (int fd : c.closed) EXPECT_EQ(run.system.OnDescriptor(fd), nullptr) << c.what << fd;
  }
}

// Where a file opened on a low descriptor cannot be moved above 2, it is not opened at all.
TEST(StripListing, AFileThatCannotBeMovedAboveTheStandardDescriptorsIsNotOpened) {
  Filter run;
  run.system.AddFile("LISTING", "a\n");
  run.system.CloseDescriptor(0);
  run.system.inject = [&](size_t, const std::string& call) { return call == "fcntl" ? EMFILE : 0; };
  run.Strip("src", "LISTING");
  EXPECT_EQ(run.Out(), ReadMessage("LISTING"));
  EXPECT_EQ(run.Source(), "<missing>");
  EXPECT_EQ(run.Count("read"), 0);
  // Nothing is asked of the failed copy, and the low descriptor is closed again.
  EXPECT_EQ(run.Position("fstat -"), -1);
  EXPECT_EQ(run.system.Requests(0, "close"), "close 0 = 0");
  EXPECT_EQ(run.system.OnDescriptor(0), nullptr);
}

TEST(StripListing, ATerminalNamedTwiceIsNeverTheSameFile) {
  Filter run;
  auto terminal = run.system.AddFile("tty", "", File::Device);
  terminal->data = "a\n@b\n";
  run.system.SetDescriptor(0, terminal);
  run.system.SetDescriptor(1, terminal);
  run.Strip("-", "-");
  EXPECT_EQ(terminal->data, "a\n@b\na\n");
}

// An existing source is emptied only once the listing's first read has answered: when that read
// fails, the source is left as it was, and a new one stays the empty file its creation made.
TEST(StripListing, AFailedFirstReadLeavesTheSourceAsItWas) {
  struct Case {
    const char* what;
    std::string list;
    std::vector<Step> reads;
    bool sourceExists;
  } cases[] = {
      {"a file that cannot be read", "LISTING", {Step::Error(EIO)}, true},
      {"interrupted, then failed", "LISTING", {Step::Error(EINTR), Step::Error(EIO)}, true},
      {"standard input open for writing only", "-", {Step::Error(EBADF)}, true},
      {"a pipe set not to block", "-", {Step::Error(EAGAIN)}, true},
      {"a new source", "LISTING", {Step::Error(EIO)}, false},
  };
  for (const Case& c : cases) {
    Filter run;
    auto file = c.list == "-" ? run.system.OnDescriptor(0) : run.system.AddFile("LISTING", "");
    file->data = "a\n@b\n";
    file->reads.assign(c.reads.begin(), c.reads.end());
    if (c.sourceExists) run.system.AddFile("src", "precious");
    run.Strip("src", c.list);
    EXPECT_EQ(run.Source(), c.sourceExists ? "precious" : "") << c.what;
    EXPECT_EQ(run.Out(), ReadMessage(c.list)) << c.what;
    EXPECT_EQ(run.Position("ftruncate"), -1) << c.what;
    EXPECT_EQ(run.Position("write 4"), -1) << c.what;
  }
  // Once the first read has answered, the source is emptied, and only then.
  Filter run;
  run.system.AddFile("LISTING", "");
  run.system.AddFile("src", "precious");
  run.Strip("src", "LISTING");
  EXPECT_EQ(run.Source(), "");
  EXPECT_LT(run.Position("read 3"), run.Position("ftruncate 4 0"));
}

TEST(StripListing, AFailedReadStopsTheCopyKeepsWhatWasCopiedAndIsReported) {
  Filter run;
  std::string listing = std::string(1000, 'a') + "\n@b\n" + std::string(3000, 'c');
  auto file = run.system.AddFile("LISTING", listing);
  // The interrupted read is asked again, while EIO ends the reading, so the fourth step must stay
  // unused.
  file->reads = {Step::Bytes(1024), Step::Error(EINTR), Step::Error(EIO), Step::Bytes(1024)};
  run.Strip("src", "LISTING");
  // The first read takes 1000 + 1 bytes of the kept line, 3 of the annotation and 1024 - 1004 = 20
  // of the last line. Those 20 are kept although their line was never finished.
  EXPECT_EQ(run.Source(), std::string(1000, 'a') + "\n" + std::string(20, 'c'));
  EXPECT_EQ(run.Out(), ReadMessage("LISTING"));
  EXPECT_EQ(run.system.Requests(3, "read"),
            "read 3 1024 = 1024; read 3 1024 = -4; read 3 1024 = -5");
  // Position finds the first match, which is also the last write here: the 1021 kept bytes fit in
  // one block and go out in a single request.
  int closeListing = run.Position("close 3"), lastWrite = run.Position("write 4");
  int closeSource = run.Position("close 4"), message = run.Position("write 1");
  EXPECT_LT(closeListing, lastWrite);
  EXPECT_LT(lastWrite, closeSource);
  EXPECT_LT(closeSource, message);
}

TEST(StripListing, AFailedWriteOrCloseStopsTheCopyAtOnceWithOneMessage) {
  // A full block goes out when the next kept byte arrives, so the first write comes after the
  // second read and the third write after the fourth. A write that stores nothing counts as a
  // failure and is not repeated. If only the close fails, all 100 blocks are read, and then two
  // 0-byte reads follow, as the line has no line feed.
  struct Case {
    const char* what;
    std::vector<Step> writes;
    int closeError;
    int reads;  // Read requests made in all.
  } cases[] = {
      {"first write fails", {Step::Error(ENOSPC)}, 0, 2},
      {"third write fails", {Step::Bytes(1024), Step::Bytes(1024), Step::Error(EFBIG)}, 0, 4},
      {"a write stores nothing", {Step::Bytes(0)}, 0, 2},
      {"the close fails", {}, EIO, 100 + 2},
  };
  std::string listing(size_t{100} * 1024, 'x');
  for (const Case& c : cases) {
    Filter run;
    run.system.AddFile("LISTING", listing);
    auto source = run.system.AddFile("src", "old");
    source->writes.assign(c.writes.begin(), c.writes.end());
    source->closeError = c.closeError;
    run.Strip("src", "LISTING");
    EXPECT_EQ(run.Out(), WriteMessage("src")) << c.what;
    EXPECT_EQ(run.Count("read 3 "), c.reads) << c.what;
    // The source is closed once even after a failed write, where the result is 0; a failing close
    // is not tried again.
    EXPECT_EQ(run.system.Requests(4, "close"), "close 4 = " + std::to_string(-c.closeError))
        << c.what;
  }
}

// A standard descriptor closed at start is reached by no name: "-", /dev/fd/N or the like. The
// listing is then not read, the source not written (it stays as it was), and the message goes
// to the standard stream that is open. No file the tool opens stays on the descriptor.
TEST(StripListing, ADescriptorClosedAtStartIsReachedByNoName) {
  struct Case {
    int closed;
    std::string source, list, out, errors;
    std::string sourceAfter;
  } cases[] = {
      {0, "src", "-", ReadMessage("-"), "", "precious"},
      {0, "src", "/dev/fd/0", ReadMessage("/dev/fd/0"), "", "precious"},
      {1, "-", "LISTING", "", WriteMessage("-"), "precious"},
      {1, "/dev/fd/1", "LISTING", "", WriteMessage("/dev/fd/1"), "precious"},
      {2, "/dev/fd/2", "LISTING", WriteMessage("/dev/fd/2"), "", "precious"},
      {1, "src", "LISTING", "", "", "a\n"},
      // The listing is opened on descriptor 0 and moved above it: the name of 0 leads nowhere.
      {0, "/dev/fd/0", "LISTING", WriteMessage("/dev/fd/0"), "", "precious"},
  };
  for (const Case& c : cases) {
    Filter run;
    auto listing = run.system.AddFile("LISTING", "a\n@b\n");
    run.system.AddFile("src", "precious");
    run.system.CloseDescriptor(c.closed);
    run.Strip(c.source, c.list);
    std::string what = c.source + " " + c.list;
    if (c.closed != 1) {
      EXPECT_EQ(run.Out(), c.out) << what;
    }
    if (c.closed != 2) {
      EXPECT_EQ(run.Errors(), c.errors) << what;
    }
    EXPECT_EQ(run.Source(), c.sourceAfter) << what;
    EXPECT_EQ(listing->data, "a\n@b\n") << what;
    EXPECT_EQ(run.system.OnDescriptor(c.closed), nullptr) << what;
  }
}

// Random listings through random chunkings and failures: the filter must give the bytes,
// messages and requests that the model, written apart from the tool's streams, predicts.
TEST(StripListing, MatchesTheModel) {
  // The seed is fixed, and the standard lays down the numbers this generator gives, so a round
  // that fails can be run again.
  std::mt19937 random(20261218);
  // Gives 0 to n - 1, so n must not be 0.
  auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  // The line feed is there twice to make lines shorter: 2 bytes in 9 end one.
  const char alphabet[] = {'a', 'b', '@', '\n', '\n', '\r', '\0', '\xff', ' '};
  // Lines of one shape: at most `longest` bytes, one in `every` an annotation, and an "@"
  // inside some kept lines; from two-byte lines to long source lines, so that the copy meets
  // both its ways of working, within a block and from one block to the next.
  auto lines = [&](size_t count) {
    const unsigned longests[] = {1, 4, 12, 40, 200};
    unsigned longest = longests[below(5)];
    unsigned every = 1 + below(5);
    std::string text;
    for (size_t n = 0; n < count; ++n) {
      std::string line(below(longest + 1), 'x');
      for (char& ch : line) ch = alphabet[below(sizeof alphabet)] == '@' ? '@' : 'k';
      // The byte that decides is put before the random ones, so no line is empty. Where `every` is
      // 1, below gives 0 each time and all the lines are annotations.
      line.insert(0, below(every) == 0 ? "@" : "k");
      text += line + "\n";
    }
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string listing;
    // One listing in eight may run over several blocks, up to 5999 bytes; the others stay under 80
    // bytes.
    size_t length = below(8) == 0 ? below(6000) : below(80);
    if (below(2) == 0) {
      for (size_t i = 0; i < length; ++i) listing += alphabet[below(sizeof alphabet)];
    } else {
      // A mix of shapes, cut anywhere.
      while (listing.size() < length) listing += lines(1 + below(60));
      // The text is at least `length` bytes long here, so this only shortens it, often in the
      // middle of a line.
      listing.resize(length);
    }
    std::vector<Step> reads, writes;
    // The number of steps is drawn once, before the loop; drawn in the condition, it would change
    // on each pass.
    for (int i = 0, n = static_cast<int>(below(40)); i < n; ++i) {
      unsigned kind = below(100);
      // Of 100 reads about 10 give no bytes, 3 are interrupted, 1 fails and 86 give data, half of
      // those at most 16 bytes. The 1 + keeps a data step from becoming a 0-byte read, which would
      // end a line.
      reads.push_back(kind < 10   ? Step::NoBytes()
                      : kind < 13 ? Step::Error(EINTR)
                      : kind < 14 ? Step::Error(EIO)
                                  : Step::Bytes(1 + below(below(2) ? 1024 : 16)));
    }
    for (int i = 0, n = static_cast<int>(below(6)); i < n; ++i) {
      unsigned kind = below(100);
      writes.push_back(kind < 5    ? Step::Error(ENOSPC)
                       : kind < 20 ? Step::Error(EINTR)
                                   : Step::Bytes(1 + below(1024)));
    }
    Choices c;
    c.listFromStandardInput = below(4) == 0;
    c.sourceToStandardOutput = below(4) == 0;
    c.sourceExists = below(2) == 0;
    // Standard output is made to fail only where it carries nothing but messages.
    c.standardOutputFails = !c.sourceToStandardOutput && below(8) == 0;
    c.listCloseError = below(16) == 0 ? EIO : 0;
    c.sourceCloseError = below(16) == 0 ? EIO : 0;
    c.reads = reads;
    c.writes = writes;
    c.listing = listing;
    // The prediction comes first because RunTool is given the length of its log.
    Outcome expected = Predict(c);
    Outcome actual = RunTool(c, expected.log.size());
    // The first difference ends the test, and the log is compared first because it shows at which
    // request the two part.
    ASSERT_EQ(actual.log, expected.log) << "round " << round;
    ASSERT_EQ(actual.source, expected.source) << "round " << round;
    ASSERT_EQ(actual.out, expected.out) << "round " << round;
    ASSERT_EQ(actual.errors, expected.errors) << "round " << round;
    ASSERT_TRUE(actual.listingKept) << "round " << round;
  }
}

}  // namespace
}  // namespace quillarn::test
