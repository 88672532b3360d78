// quillarn src [list]: restores the source `src` from the listing `list` (default "LISTING"),
// leaving out every line whose first byte is "@". "-" is standard input or standard output.
// Every run that ends by itself exits with status 0; failures are told in one message line.

#include "Console.h"
#include "Process.h"
#include "StripListing.h"
#include "System.h"

namespace quillarn {

// The command-line words; word 0 is the program's name.
using ArgTable = const char* const*;

namespace {

void Main(Process& process, int argc, ArgTable argv) {
  if (argc < 2 || argc > 3) {
    process.console.WriteString("USAGE Quillarn src [list]");
    process.console.WriteLn();
    return;
  }
  const char* listfilename = argc == 3 ? argv[2] : "LISTING";
  StripListing(process, argv[1], listfilename);
}

}  // namespace
}  // namespace quillarn

int main(int argc, char** argv) {
  quillarn::PosixSystem system;
  quillarn::Process process(system);
  quillarn::Main(process, argc, argv);
  return 0;
}
