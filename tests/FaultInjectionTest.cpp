// Every request of a run made to fail: for each N from 1 to the number of requests a clean run
// makes, the Nth request fails once, and then every request from the Nth on fails; a failed read
// is also followed by a failure of the source's next request. What must hold is derived from the
// request that failed first and from what it was for, never from the code.

#include <errno.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Expected.h"
#include "Process.h"
#include "ScriptedSystem.h"
#include "StripListing.h"

namespace quillarn::test {
namespace {

const std::string OldSource = "the old source\n";

struct Scenario {
  const char* what;
  std::string listing;
  bool listFromStandardInput, sourceToStandardOutput;
};

std::string ManyBlocks() {
  std::string listing;
  for (int i = 0; i < 120; ++i) {
    listing += "@annotation " + std::to_string(i) + "\n";
    listing +=
        "line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 70), 'x') + "\n";
  }
  return listing + "a last line without a line feed";
}

struct Outcome {
  std::vector<std::string> log;
  std::string source;  // The source file, or what standard output holds besides a message.
  std::string out, errors, listingAfter;
  bool sourceOpened = false;
};

// More requests than this and the run is taken not to end.
constexpr size_t RequestBound = 10000;

// Runs the filter on `s`; `fails` decides for each request (its number and the request as the
// log shows it) whether it fails: it returns the errno value, or 0.
template <typename Fails>
Outcome RunWith(const Scenario& s, Fails fails) {
  ScriptedSystem system;
  auto listing = s.listFromStandardInput ? system.OnDescriptor(0) : system.AddFile("LISTING", "");
  listing->data = s.listing;
  if (!s.sourceToStandardOutput) system.AddFile("src", OldSource);
  system.inject = [&](size_t number, const std::string&) {
    if (number > RequestBound) {
      fprintf(stderr, "%s: more than %zu requests: the run does not end\n", s.what, RequestBound);
      abort();
    }
    return fails(number, system.pending);
  };
  {
    Process process(system);
    StripListing(process, s.sourceToStandardOutput ? "-" : "src",
                 s.listFromStandardInput ? "-" : "LISTING");
  }
  Outcome o;
  o.log = system.log;
  o.out = system.OnDescriptor(1)->data;
  o.errors = system.OnDescriptor(2)->data;
  o.listingAfter = listing->data;
  o.source = s.sourceToStandardOutput ? o.out : system.Find("src")->data;
  for (const std::string& entry : o.log) o.sourceOpened |= entry.rfind("open src", 0) == 0;
  return o;
}

std::vector<std::string> Words(const std::string& entry) {
  std::istringstream in(entry);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// What the failure of one request of a clean run means for the run.
enum class Effect {
  None,              // Nothing the run promises depends on it.
  ListingNotOpened,  // The listing cannot be read: the source is not to be touched.
  SourceNotOpened,   // The source cannot be written: it is to be left as it was.
  ReadFailed,        // The copy stops; what was read before is in the source.
  WriteFailed,       // The copy stops; what was written before is in the source.
  CloseFailed,       // Every byte was written, but the source's close failed.
};

struct Request {
  Effect effect;
  size_t bytesReadBefore, bytesWrittenBefore;  // By the requests before it.
  size_t readsBefore = 0;                      // The read requests before it.
};

// Classifies request `index` (from 0) of a clean run's log by what it was for.
Request Classify(const std::vector<std::string>& log, size_t index) {
  int listFd = 0, sourceFd = 1;
  bool truncated = false, sourceLooked = false;
  Request r{Effect::None, 0, 0};
  for (size_t i = 0; i < log.size(); ++i) {
    std::vector<std::string> w = Words(log[i]);
    const std::string& call = w[0];
    long result = std::stol(w.back());
    if (i < index) {
      if (call == "open") (w[1] == "LISTING" ? listFd : sourceFd) = static_cast<int>(result);
      if (call == "read") {
        r.bytesReadBefore += static_cast<size_t>(result);
        ++r.readsBefore;
      }
      if (call == "write") r.bytesWrittenBefore += static_cast<size_t>(result);
      truncated |= call == "ftruncate";
      sourceLooked |= call == "fstat" && i > 2 && std::stoi(w[1]) == sourceFd;
      continue;
    }
    // A failed look at a name, before anything is opened, at the listing after the source's
    // truncation, or at the source after its last write, tells nothing: the run goes on as if
    // the file were none of the others.
    if (call == "stat") return r;
    if (call == "fstat" && (truncated || (sourceLooked && std::stoi(w[1]) == sourceFd))) return r;
    int fd = call == "open" ? (w[1] == "LISTING" ? -1 : -2) : std::stoi(w[1]);
    // The first three are the look at descriptors 0, 1 and 2 at start: a failure there other
    // than "not open" leaves them as they are.
    if (i < 3) return r;
    if (fd == -1 || (call == "fstat" && fd == listFd)) {
      r.effect = Effect::ListingNotOpened;
    } else if (fd == -2 || (call == "fstat" && fd == sourceFd) || call == "ftruncate") {
      r.effect = Effect::SourceNotOpened;
    } else if (call == "read") {
      r.effect = Effect::ReadFailed;
    } else if (call == "write") {
      r.effect = Effect::WriteFailed;
    } else if (call == "close" && fd == sourceFd) {
      r.effect = Effect::CloseFailed;
    }
    // A failed close of the listing, after every byte of it has been read, changes nothing.
    return r;
  }
  return r;
}

std::string ListingMessage(const Scenario& s) {
  return ReadMessage(s.listFromStandardInput ? "-" : "LISTING");
}

std::string SourceMessage(const Scenario& s) {
  return WriteMessage(s.sourceToStandardOutput ? "-" : "src");
}

// The message a first failure of this kind must give, if any.
std::string Message(const Scenario& s, Effect effect) {
  switch (effect) {
    case Effect::ListingNotOpened:
    case Effect::ReadFailed:
      return ListingMessage(s);
    case Effect::SourceNotOpened:
    case Effect::WriteFailed:
    case Effect::CloseFailed:
      return SourceMessage(s);
    case Effect::None:
      break;
  }
  return "";
}

// Whether a run that stops at request `r` makes a request on the source after it: a file is
// closed, and standard output is still written what was read and not yet written.
bool SourceRequestFollows(const Scenario& s, const Request& r) {
  return !s.sourceToStandardOutput ||
         DropAnnotations(s.listing.substr(0, r.bytesReadBefore)).size() > r.bytesWrittenBefore;
}

// How the requests of a run fail, from the Nth on.
enum class Mode {
  Once,         // Only the Nth fails, so the message can reach standard output.
  FromThereOn,  // Every request from the Nth on fails but those on standard error.
  ThenSource,   // The Nth fails, and so does the first request on the source after it.
};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Checks what must hold after a run whose first failure that matters is `first`, failed as
// `mode` says; `clean` is the outcome of the run without failures.
void CheckRun(const Scenario& s, const Outcome& clean, const Outcome& o, const Request& first,
              Mode mode, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(o.listingAfter, s.listing);
  bool once = mode != Mode::FromThereOn;
  // After a failed read, what was read before it still goes to the source; when that fails too,
  // it is told after the read.
  bool sourceFails =
      first.effect == Effect::ReadFailed && mode != Mode::Once && SourceRequestFollows(s, first);
  std::string message = Message(s, first.effect) + (sourceFails ? SourceMessage(s) : "");
  std::string all = o.out + o.errors;
  // The right message lines, and no other.
  EXPECT_EQ(Count(all, "Quillarn:"), Count(message, "Quillarn:")) << all;
  if (!message.empty()) {
    // The messages come last, after anything of the source on standard output.
    EXPECT_TRUE(all.size() >= message.size() &&
                all.compare(all.size() - message.size(), message.size(), message) == 0)
        << all;
  }
  // Once the source is open on standard output, no message goes there.
  bool sourceOpen = first.effect == Effect::ReadFailed || first.effect == Effect::WriteFailed ||
                    first.effect == Effect::CloseFailed;
  bool keptOffOutput = s.sourceToStandardOutput && sourceOpen;
  if ((!once || keptOffOutput) && !message.empty()) {
    // Standard output fails too, or carries the source, so the messages are on standard error.
    EXPECT_EQ(o.errors, message);
  }
  std::string source = o.source;
  if (s.sourceToStandardOutput && !message.empty() && once && !keptOffOutput) {
    source.resize(source.size() - std::min(source.size(), message.size()));
  }
  switch (first.effect) {
    case Effect::ListingNotOpened:
      EXPECT_FALSE(o.sourceOpened);
      if (!s.sourceToStandardOutput) {
        EXPECT_EQ(o.source, OldSource);
      }
      break;
    case Effect::SourceNotOpened:
      if (!s.sourceToStandardOutput) {
        EXPECT_EQ(o.source, OldSource);
      }
      break;
    case Effect::ReadFailed: {
      // Nothing that was read is lost, unless the source's own request failed after it: then
      // what was written before the read stays. Where the first read fails, an existing source
      // is left as it was.
      std::string read = DropAnnotations(s.listing.substr(0, first.bytesReadBefore));
      if (first.readsBefore == 0 && !s.sourceToStandardOutput) {
        EXPECT_EQ(source, OldSource);
      } else if (sourceFails) {
        EXPECT_GE(source.size(), first.bytesWrittenBefore);
        EXPECT_EQ(read.compare(0, source.size(), source), 0);
      } else {
        EXPECT_EQ(source, read);
      }
      break;
    }
    case Effect::WriteFailed:
      EXPECT_EQ(source, clean.source.substr(0, first.bytesWrittenBefore));
      break;
    case Effect::CloseFailed:
    case Effect::None:
      EXPECT_EQ(source, clean.source);
      break;
  }
}

const Scenario Scenarios[] = {
    {"empty listing, files", "", false, false},
    {"one line, files", "one line\n", false, false},
    {"annotations, files", "@a\nkeep\n@b\n@c\nkeep too", false, false},
    {"many blocks, files", ManyBlocks(), false, false},
    {"empty listing, standard streams", "", true, true},
    {"one line, standard streams", "one line\n", true, true},
    {"many blocks, standard streams", ManyBlocks(), true, true},
    {"annotations, from standard input", "@a\nkeep\n@b\n", true, false},
    {"many blocks, to standard output", ManyBlocks(), false, true},
};

TEST(FaultInjection, EveryRequestFailingOnceOrFromThereOnKeepsThePromises) {
  for (const Scenario& s : Scenarios) {
    Outcome clean = RunWith(s, [](size_t, const std::string&) { return 0; });
    ASSERT_EQ(clean.source, DropAnnotations(s.listing)) << s.what;
    ASSERT_EQ(clean.out + clean.errors, s.sourceToStandardOutput ? DropAnnotations(s.listing) : "")
        << s.what;
    std::string sourceFd = "1";
    for (const std::string& entry : clean.log) {
      if (entry.rfind("open src = ", 0) == 0) sourceFd = Words(entry).back();
    }
    for (size_t n = 1; n <= clean.log.size(); ++n) {
      Request first = Classify(clean.log, n - 1);
      std::string what =
          std::string(s.what) + ", request " + std::to_string(n) + " (" + clean.log[n - 1] + ")";
      Outcome once =
          RunWith(s, [n](size_t number, const std::string&) { return number == n ? EIO : 0; });
      CheckRun(s, clean, once, first, Mode::Once, what + " fails once");

      if (first.effect == Effect::ReadFailed && SourceRequestFollows(s, first)) {
        bool failed = false;
        Outcome then = RunWith(s, [&](size_t number, const std::string& request) {
          bool onSource = request.rfind("write " + sourceFd + " ", 0) == 0 ||
                          request.rfind("close " + sourceFd, 0) == 0;
          if (number == n || (number > n && onSource && !failed)) {
            failed = number > n;
            return EIO;
          }
          return 0;
        });
        CheckRun(s, clean, then, first, Mode::ThenSource,
                 what + " fails, and then the source's next request");
      }

      // From the Nth request on everything fails but the writes on standard error, so that the
      // message the run gives is seen. The first failure that matters decides.
      Outcome on = RunWith(s, [n](size_t number, const std::string& request) {
        return number >= n && request.rfind("write 2 ", 0) != 0 ? EIO : 0;
      });
      size_t m = n - 1;
      while (m < clean.log.size() && Classify(clean.log, m).effect == Effect::None) ++m;
      Request decisive =
          m < clean.log.size() ? Classify(clean.log, m) : Request{Effect::None, 0, 0};
      CheckRun(s, clean, on, decisive, Mode::FromThereOn, what + " and all after it fail");
    }
  }
}

// An interrupted read or write is asked again: the run is the clean run with that one request
// more.
TEST(FaultInjection, AnInterruptedReadOrWriteChangesNothing) {
  for (const Scenario& s : Scenarios) {
    Outcome clean = RunWith(s, [](size_t, const std::string&) { return 0; });
    for (size_t n = 1; n <= clean.log.size(); ++n) {
      std::vector<std::string> w = Words(clean.log[n - 1]);
      if (w[0] != "read" && w[0] != "write") continue;
      Outcome o =
          RunWith(s, [n](size_t number, const std::string&) { return number == n ? EINTR : 0; });
      std::vector<std::string> log = clean.log;
      log.insert(log.begin() + static_cast<long>(n - 1), w[0] + " " + w[1] + " " + w[2] + " = -4");
      EXPECT_EQ(o.log, log) << s.what << ", request " << n;
      EXPECT_EQ(o.source, clean.source) << s.what << ", request " << n;
      EXPECT_EQ(o.out + o.errors, clean.out + clean.errors) << s.what << ", request " << n;
    }
  }
}

}  // namespace
}  // namespace quillarn::test
