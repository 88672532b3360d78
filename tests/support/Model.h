// An independent model of the filter, for the tests that compare the tool with it: the random
// rounds of the unit tests and the fuzz target. The model works on plain strings and knows
// nothing of the tool's streams: it states what the requests, the source and the messages of a
// run must be, from the choices the run is made with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ScriptedSystem.h"

namespace quillarn::test {

// How a run is made: the listing, where it comes from and where the source goes, and how every
// read and write request behaves.
struct Choices {
  bool listFromStandardInput = false;
  bool sourceToStandardOutput = false;
  bool sourceExists = false;
  int listCloseError = 0;
  int sourceCloseError = 0;
  bool standardOutputFails = false;  // Only for a source that is a file: the message's write.
  std::vector<Step> reads;   // The listing's reads, in order; past them, every read is whole.
  std::vector<Step> writes;  // The source's writes, likewise.
  std::string listing;
};

// What a run did, or must do: every request in order, what the source and the standard streams
// end up holding, and whether the listing was left as it was.
struct Outcome {
  std::vector<std::string> log;
  std::string source, out, errors;
  bool listingKept = true;
  bool operator==(const Outcome& other) const {
    return log == other.log && source == other.source && out == other.out &&
           errors == other.errors && listingKept == other.listingKept;
  }
};

// What the tool's promises say a run with these choices does.
Outcome Predict(const Choices& choices);

// The tool's run with these choices, on a scripted system. Requests past the first `limit` all
// fail, so that a run that would not end does, with a log longer than the model's.
Outcome RunTool(const Choices& choices, size_t limit);

}  // namespace quillarn::test
