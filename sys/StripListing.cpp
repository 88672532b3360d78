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
  // An existing source is emptied only once the listing's first read has answered, so that a
  // listing that cannot be read at all leaves it as it was.
  ssize_t count = ListFile.TakeBlock();
  if (count < 0) return Ending::ReadFailed;
  bool truncated = SourceFile.Truncate();
  if (!SourceFile.Done()) return Ending::WriteFailed;
  // The source may be the listing seen through another view, with another device and inode (an
  // overlay's merged view and its layer, a FUSE mount and the directory beneath it): then the
  // truncation has taken from the listing the bytes just read. Nothing more is written.
  if (truncated && ListFile.Identity().IsRegular()) {
    FileIdentity listing = ListFile.LookNow();
    if (listing.Known() && listing.size < count) return Ending::WriteFailed;
  }

  copy::Function copyBlock = copy::Select().copy;
  copy::Line line = copy::Line::Start;
  const unsigned char* p = ListFile.Block();
  for (;; count = ListFile.TakeBlock()) {
    if (count <= 0) {
      if (count < 0) return Ending::ReadFailed;
      if (line == copy::Line::Start) return Ending::Complete;
      line = copy::Line::Start;
      continue;
    }
    unsigned char* tail = SourceFile.Tail();
    SourceFile.Commit(static_cast<size_t>(copyBlock(line, p, p + count, tail) - tail));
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
  Console& console = process.console;
  RunFiles& files = process.files;
  // Both names are looked at before anything is opened, so that no message goes into either
  // file, whether it is opened or not (see RunFiles).
  files.listing = Look(process.system, process.standard, listfilename, 0);
  files.source = Look(process.system, process.standard, sourcefilename, 1);
  files.sourceIsStandardOutput = IsStandardName(sourcefilename);
  // One FIFO as both files: the tool would be its only writer, so the listing's open would wait
  // for ever. It is refused before anything is opened.
  if (files.listing.IsFifo() && files.listing.Same(files.source)) {
    Report(console, CannotWrite, sourcefilename);
    return;
  }

  ByteStream ListFile(process.system, process.standard);
  ListFile.OpenInput(listfilename);
  if (!ListFile.Done()) {
    Report(console, CannotRead, listfilename);
    return;
  }
  files.openListing = ListFile.Identity();

  ByteStream SourceFile(process.system, process.standard);
  SourceFile.OpenOutput(sourcefilename);
  if (!SourceFile.Done()) {
    ListFile.Close();
    Report(console, CannotWrite, sourcefilename);
    return;
  }
  files.openSource = SourceFile.Identity();
  // Writing to the listing itself would destroy it before it is read, and a FIFO would give
  // back what was written to it, without end: the source is left as it is.
  if (SourceFile.Identity().SameRegularFileOrFifo(ListFile.Identity())) {
    ListFile.Close();
    SourceFile.Close();
    Report(console, CannotWrite, sourcefilename);
    return;
  }

  Ending ending = Copy(ListFile, SourceFile);
  ListFile.Close();
  SourceFile.Close();
  // What was read before a failed read still goes out when the source is closed, so that write
  // can fail too: then both are told, the read first.
  if (ending == Ending::ReadFailed) Report(console, CannotRead, listfilename);
  if (ending == Ending::WriteFailed || !SourceFile.Done()) {
    Report(console, CannotWrite, sourcefilename);
  }
}

}  // namespace quillarn
