#include "StripListing.h"

#include <cstring>

#include "ByteStream.h"

namespace {

constexpr unsigned char Annotation = '@';
constexpr unsigned char LineFeed = '\n';

enum class Ending { Complete, ReadFailed, WriteFailed };

// The end of the run of kept bytes that starts at `p`, the first byte of a kept line or the
// continuation of one: the next line start in the block whose byte is "@", or the block's end.
const unsigned char* KeptRunEnd(const unsigned char* p, const unsigned char* end) {
  for (++p; p < end; ++p) {
    p = static_cast<const unsigned char*>(memchr(p, Annotation, static_cast<size_t>(end - p)));
    if (p == nullptr) return end;
    if (p[-1] == LineFeed) return p;
  }
  return end;
}

// Copies the listing into the source block by block, each run of kept lines with one copy. A
// line starts at the start of the listing, after a line feed, and after a read request that
// returned 0 bytes inside a line; a read request that returns 0 bytes at a line start ends the
// listing.
Ending Copy(ByteStream& ListFile, ByteStream& SourceFile) {
  bool lineStart = true;    // The next byte begins a line.
  bool annotation = false;  // The line being read is an annotation line.
  for (;;) {
    if (ListFile.Eof()) {
      if (lineStart) return Ending::Complete;
      lineStart = true;
      continue;
    }
    if (!ListFile.Done()) return Ending::ReadFailed;
    const unsigned char* p = ListFile.Buffered();
    const unsigned char* end = p + ListFile.Available();
    ListFile.Take(ListFile.Available());
    while (p < end) {
      if (lineStart) {
        annotation = *p == Annotation;
        lineStart = false;
      }
      if (annotation) {
        p = static_cast<const unsigned char*>(memchr(p, LineFeed, static_cast<size_t>(end - p)));
        if (p == nullptr) break;
        ++p;
        lineStart = true;
      } else {
        const unsigned char* run = KeptRunEnd(p, end);
        SourceFile.PutBytes(p, static_cast<size_t>(run - p));
        if (!SourceFile.Done()) return Ending::WriteFailed;
        lineStart = run[-1] == LineFeed;
        p = run;
      }
    }
  }
}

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
    Report(process.console, "Quillarn: Cannot read file '", listfilename);
    return;
  }

  Ending ending = Ending::WriteFailed;
  ByteStream SourceFile(process);
  SourceFile.OpenOutput(sourcefilename);
  // Writing to the listing itself would destroy it before it is read, so it is left as it is.
  bool sameFile = SourceFile.Done() && SourceFile.SameFile(ListFile);
  if (SourceFile.Done() && !sameFile) {
    SourceFile.Truncate();
    if (SourceFile.Done()) ending = Copy(ListFile, SourceFile);
  }
  ListFile.Close();
  SourceFile.Close();
  if (ending == Ending::Complete && !SourceFile.Done()) ending = Ending::WriteFailed;

  switch (ending) {
    case Ending::Complete:
      return;
    case Ending::ReadFailed:
      Report(process.console, "Quillarn: Cannot read file '", listfilename);
      return;
    case Ending::WriteFailed:
      // When the source "-" is the listing, standard output is the listing too.
      if (sameFile && IsStandardName(sourcefilename)) process.console.UseStandardError();
      Report(process.console, "Quillarn: Cannot write file '", sourcefilename);
      return;
  }
}
