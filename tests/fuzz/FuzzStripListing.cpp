// Fuzzes the filter over the scripted system. The input chooses the listing, where it comes from
// and where the source goes, and how every read and write request behaves; the run must match,
// byte for byte and request for request, what an independent model of the tool's promises
// predicts from the same choices. The model works on plain strings and knows nothing of the
// streams: it states what the requests, the source and the message must be.
//
// Input layout: two option bytes, a count of read steps and two bytes for each, a count of write
// steps and two bytes for each, then the listing (repeated as the first option byte says, so that
// short inputs still make listings of many blocks).

#include <errno.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "Model.h"

namespace quillarn::test {
namespace {

constexpr size_t Block = 1024;

// Takes bytes from the front of the input; 0 once it is used up.
struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t Next() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
};

Step ReadStep(uint8_t kind, uint8_t size) {
  switch (kind % 8) {
    case 0:
      return Step::NoBytes();
    case 1:
      return Step::Error(EINTR);
    case 2:
      return Step::Error(EIO);
    case 3:
    case 4:
      return Step::Bytes(1 + size % 16);
    case 5:
      return Step::Bytes(1 + size * 4U);
    case 6:
      return Step::Bytes(Block);
    default:
      return Step::Bytes(2 * Block);
  }
}

Step WriteStep(uint8_t kind, uint8_t size) {
  switch (kind % 6) {
    case 0:
      return Step::Error(EINTR);
    case 1:
      return Step::Error(ENOSPC);
    case 2:
      return Step::Bytes(0);
    case 3:
      return Step::Bytes(1 + size % 16);
    case 4:
      return Step::Bytes(1 + size * 4U);
    default:
      return Step::Bytes(2 * Block);
  }
}

Choices Decode(Input in) {
  Choices c;
  uint8_t options = in.Next();
  c.listFromStandardInput = (options & 1) != 0;
  c.sourceToStandardOutput = (options & 2) != 0;
  c.sourceExists = (options & 4) != 0;
  c.listCloseError = (options & 8) != 0 ? EIO : 0;
  c.sourceCloseError = (options & 16) != 0 ? EIO : 0;
  int repeat = 1 + (options >> 5);
  uint8_t more = in.Next();
  c.standardOutputFails = (more & 1) != 0;
  for (int n = in.Next() % 64; n > 0; --n) {
    uint8_t kind = in.Next();
    c.reads.push_back(ReadStep(kind, in.Next()));
  }
  for (int n = in.Next() % 16; n > 0; --n) {
    uint8_t kind = in.Next();
    c.writes.push_back(WriteStep(kind, in.Next()));
  }
  std::string piece(reinterpret_cast<const char*>(in.data), in.size);
  for (int i = 0; i < repeat; ++i) c.listing += piece;
  return c;
}

void Print(const char* what, const std::vector<std::string>& log) {
  fprintf(stderr, "%s requests:\n", what);
  for (const std::string& entry : log) fprintf(stderr, "  %s\n", entry.c_str());
}

}  // namespace
}  // namespace quillarn::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillarn::test;
  Choices c = Decode({data, size});
  Outcome expected = Predict(c);
  // No run may make more requests than the model does: a loop that does not end shows here.
  Outcome actual = RunTool(c, expected.log.size());
  if (actual == expected) return 0;
  fprintf(stderr, "mismatch:%s%s%s%s%s\n", actual.log != expected.log ? " requests" : "",
          actual.source != expected.source ? " source" : "",
          actual.out != expected.out ? " standard-output" : "",
          actual.errors != expected.errors ? " standard-error" : "",
          actual.listingKept ? "" : " the-listing-changed");
  Print("expected", expected.log);
  Print("actual", actual.log);
  abort();
}
