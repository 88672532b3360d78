#include "StripListing.h"

#include "ByteStream.h"
#include "copy/Copy.h"

namespace quillarn {
namespace {

enum class Ending { Complete, ReadFailed, WriteFailed };

// Copies the listing into the source block by block. A line starts at the start of the
// listing, after a line feed, and after a read request that returned 0 bytes inside a line; a
// read request that returns 0 bytes at a line start ends the listing.
Ending Copy(ByteStream& ListFile, ByteStream& SourceFile) {
  copy::Function compact = copy::Select().copy;
  copy::Line line = copy::Line::Start;
  const unsigned char* p = ListFile.Block();
  for (;;) {
    ssize_t count = ListFile.TakeBlock();
    if (count <= 0) {
      if (count < 0) return Ending::ReadFailed;
      if (line == copy::Line::Start) return Ending::Complete;
      line = copy::Line::Start;
      continue;
    }
    unsigned char* tail = SourceFile.Tail();
    SourceFile.Commit(static_cast<size_t>(compact(line, p, p + count, tail) - tail));
    if (!SourceFile.Done()) return Ending::WriteFailed;
  }
}

const char* const CannotRead = "Quillarn: Cannot read file '";
const char* const CannotWrite = "Quillarn: Cannot write file '";

// One message line: `message`, the name as given, and the end of the quote.
void Report(Console& console, const char* message, const char* name) {
  console.WriteString(message);
  console.WriteString(name);
  console.WriteString("'.");
  console.WriteLn();
}

}  // namespace

void StripListing(Process& process, const char* sourcefilename, const char* listfilename) {
  ByteStream ListFile(process);
  ListFile.OpenInput(listfilename);
  if (!ListFile.Done()) {
    Report(process.console, CannotRead, listfilename);
    return;
  }

  Ending ending = Ending::WriteFailed;
  ByteStream SourceFile(process);
  SourceFile.OpenOutput(sourcefilename);
  // No message goes into the listing, which standard output or standard error may be too.
  process.console.Avoid(ListFile.SameFile(1), ListFile.SameFile(2));
  // Writing to the listing itself would destroy it before it is read, so it is left as it is.
  bool sameFile = SourceFile.Done() && SourceFile.SameFile(ListFile);
  if (SourceFile.Done() && !sameFile) {
    SourceFile.Truncate();
    if (SourceFile.Done()) ending = Copy(ListFile, SourceFile);
  }
  ListFile.Close();
  SourceFile.Close();
  // What was read before a failed read still goes out when the source is closed, so that write
  // can fail too: then both are told, the read first.
  if (ending == Ending::ReadFailed) Report(process.console, CannotRead, listfilename);
  if (ending == Ending::WriteFailed || !SourceFile.Done()) {
    Report(process.console, CannotWrite, sourcefilename);
  }
}

}  // namespace quillarn
