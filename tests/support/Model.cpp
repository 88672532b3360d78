#include "Model.h"

#include <errno.h>

#include <algorithm>
#include <deque>
#include <memory>

#include "Expected.h"
#include "Process.h"
#include "StripListing.h"

namespace quillarn::test {
namespace {

constexpr size_t Block = 1024;
// What an existing source holds before the run.
const char* const OldSource = "an old source\n";

// The model. A read request takes the next read step (none left: as many bytes as are left); an
// interrupted one is asked again. A write request takes the next write step of its file.
class Model {
 public:
  explicit Model(const Choices& c) : c_(c), reads_(c.reads.begin(), c.reads.end()) {
    if (c.sourceToStandardOutput) {
      standardWrites_.assign(c.writes.begin(), c.writes.end());
    } else {
      sourceWrites_.assign(c.writes.begin(), c.writes.end());
      if (c.standardOutputFails) standardWrites_.push_back(Step::Error(EPIPE));
      if (c.sourceExists) o_.source = OldSource;
    }
  }

  Outcome Run() {
    // Descriptors 0, 1 and 2 are looked at once at start.
    for (int fd = 0; fd <= 2; ++fd) Log("fstat " + std::to_string(fd), 0);
    // Then the names, before anything is opened: "-" is what was looked at already.
    if (!c_.listFromStandardInput) Log("stat LISTING", 0);
    if (!c_.sourceToStandardOutput) Log("stat src", c_.sourceExists ? 0 : -ENOENT);
    // The listing, then the source: a named file is opened on the next descriptor free; either
    // is looked at once it is there.
    int next = 3;
    auto openStream = [&](bool standard, int fd, const std::string& name) {
      if (!standard) {
        fd = next++;
        Log("open " + name, fd);
      }
      Log("fstat " + std::to_string(fd), 0);
      return fd;
    };
    int listFd = openStream(c_.listFromStandardInput, 0, "LISTING");
    int sourceFd = openStream(c_.sourceToStandardOutput, 1, "src");
    std::string& sink = c_.sourceToStandardOutput ? o_.out : o_.source;
    std::deque<Step>& sinkSteps = c_.sourceToStandardOutput ? standardWrites_ : sourceWrites_;

    // Lines begin at the start, after a line feed and after a 0-byte read inside a line; a
    // 0-byte read at a line start ends the listing.
    enum { Complete, ReadFailed, WriteFailed } ending = Complete;
    std::string block;
    bool lineStart = true, kept = true, failed = false, first = true;
    // A named source that was empty at the open, or was emptied, is looked at once more after
    // its last write: it must hold what was written to it.
    bool emptied = !c_.sourceExists;
    while (ending == Complete) {
      long n = Read(listFd);
      if (n < 0) {
        ending = ReadFailed;
        break;
      }
      // Only a source that holds bytes is truncated, and only once the first read has answered.
      if (first && !c_.sourceToStandardOutput && c_.sourceExists) {
        Log("ftruncate " + std::to_string(sourceFd) + " 0", 0);
        o_.source.clear();
        emptied = true;
        // The listing's file is looked at again: still holding what was read, it is not the
        // source under another view.
        if (!c_.listFromStandardInput) Log("fstat " + std::to_string(listFd), 0);
      }
      first = false;
      if (n == 0) {
        if (lineStart) break;
        lineStart = true;
        continue;
      }
      for (long i = 0; i < n; ++i) {
        char ch = c_.listing[offset_ - static_cast<size_t>(n) + static_cast<size_t>(i)];
        if (lineStart) kept = ch != '@';
        lineStart = ch == '\n';
        if (!kept) continue;
        // A full block goes out only when the next byte arrives.
        if (block.size() == Block) {
          failed = WriteAll(sourceFd, block, sinkSteps, sink) != block.size();
          block.clear();
          if (failed) {
            ending = WriteFailed;
            break;
          }
        }
        block += ch;
      }
    }
    // The listing is closed first, then the source, whose rest goes out first.
    if (!c_.listFromStandardInput) Log("close " + std::to_string(listFd), -c_.listCloseError);
    if (!failed && !block.empty())
      failed = WriteAll(sourceFd, block, sinkSteps, sink) != block.size();
    if (!c_.sourceToStandardOutput) {
      if (!failed && emptied) Log("fstat " + std::to_string(sourceFd), 0);
      Log("close " + std::to_string(sourceFd), -c_.sourceCloseError);
      failed = failed || c_.sourceCloseError != 0;
    }

    // A failed read is told first, and then a failed write, also one of what was read before it.
    std::vector<std::string> messages;
    if (ending == ReadFailed)
      messages.push_back(ReadMessage(c_.listFromStandardInput ? "-" : "LISTING"));
    if (failed) messages.push_back(WriteMessage(c_.sourceToStandardOutput ? "-" : "src"));
    // What of a message standard output cannot take goes to standard error, and so does every
    // message after it. Standard output that carries the source takes none.
    bool toStandardError = c_.sourceToStandardOutput;
    for (const std::string& message : messages) {
      size_t told = toStandardError ? 0 : WriteAll(1, message, standardWrites_, o_.out);
      if (told < message.size()) {
        toStandardError = true;
        std::deque<Step> none;
        WriteAll(2, message.substr(told), none, o_.errors);
      }
    }
    return o_;
  }

 private:
  void Log(const std::string& request, long result) {
    o_.log.push_back(request + " = " + std::to_string(result));
  }

  // The result of a request for `count` bytes under the next of `steps` (with none left, it
  // gets all of them), logged.
  long Next(std::deque<Step>& steps, const std::string& request, size_t count) {
    long result = static_cast<long>(count);
    if (!steps.empty()) {
      Step step = steps.front();
      steps.pop_front();
      if (step.kind == Step::Fail) result = -step.error;
      if (step.kind == Step::Zero) result = 0;
      if (step.kind == Step::UpTo) result = static_cast<long>(std::min(count, step.count));
    }
    Log(request, result);
    return result;
  }

  long Read(int fd) {
    for (;;) {
      long n = Next(reads_, "read " + std::to_string(fd) + " 1024",
                    std::min(Block, c_.listing.size() - offset_));
      if (n == -EINTR) continue;
      if (n > 0) offset_ += static_cast<size_t>(n);
      return n;
    }
  }

  // Short writes are completed and interrupted ones asked again; a write that fails or stores
  // nothing ends the attempt. Returns how many bytes went out: all of them on success.
  size_t WriteAll(int fd, const std::string& bytes, std::deque<Step>& steps, std::string& file) {
    size_t done = 0;
    while (done < bytes.size()) {
      size_t count = bytes.size() - done;
      long n = Next(steps, "write " + std::to_string(fd) + " " + std::to_string(count), count);
      if (n == -EINTR) continue;
      if (n <= 0) break;
      file += bytes.substr(done, static_cast<size_t>(n));
      done += static_cast<size_t>(n);
    }
    return done;
  }

  const Choices& c_;
  std::deque<Step> reads_, sourceWrites_, standardWrites_;
  size_t offset_ = 0;
  Outcome o_;
};

}  // namespace

Outcome Predict(const Choices& choices) { return Model(choices).Run(); }

Outcome RunTool(const Choices& c, size_t limit) {
  ScriptedSystem system;
  std::shared_ptr<File> listing;
  if (c.listFromStandardInput) {
    listing = system.OnDescriptor(0);
    listing->data = c.listing;
  } else {
    listing = system.AddFile("LISTING", c.listing);
    listing->closeError = c.listCloseError;
  }
  listing->reads.assign(c.reads.begin(), c.reads.end());
  std::shared_ptr<File> out = system.OnDescriptor(1);
  if (c.sourceToStandardOutput) {
    out->writes.assign(c.writes.begin(), c.writes.end());
  } else {
    if (c.sourceExists) system.AddFile("src", OldSource);
    if (c.standardOutputFails) out->writes.push_back(Step::Error(EPIPE));
  }
  // The source's script is put in place as soon as it exists, before any request on it.
  bool scripted = c.sourceToStandardOutput;
  system.inject = [&](size_t number, const std::string&) {
    std::shared_ptr<File> source = scripted ? nullptr : system.Find("src");
    if (source != nullptr) {
      source->writes.assign(c.writes.begin(), c.writes.end());
      source->closeError = c.sourceCloseError;
      scripted = true;
    }
    return number > limit ? EIO : 0;
  };
  {
    Process process(system);
    StripListing(process, c.sourceToStandardOutput ? "-" : "src",
                 c.listFromStandardInput ? "-" : "LISTING");
  }
  Outcome o;
  o.log = system.log;
  std::shared_ptr<File> source = system.Find("src");
  o.source = c.sourceToStandardOutput ? "" : source != nullptr ? source->data : "<missing>";
  o.out = out->data;
  o.errors = system.OnDescriptor(2)->data;
  o.listingKept = listing->data == c.listing;
  return o;
}

}  // namespace quillarn::test
