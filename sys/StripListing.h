#pragma once

#include "Process.h"

namespace quillarn {

// Restores the source named `sourcefilename` from the listing named `listfilename`: copies the
// listing byte for byte and leaves out every annotation line, a line whose first byte is "@",
// with its line end. The listing is opened first, and an existing source is emptied only once
// the listing's first read has answered, so a listing that cannot be opened or read leaves the
// source as it was. A file that cannot be read or written is reported in one message line; when
// a read fails and then writing out what was read before it fails too, both are, the read
// first. No message goes into a file of the run, opened or not (see RunFiles).
void StripListing(Process& process, const char* sourcefilename, const char* listfilename);

}  // namespace quillarn
