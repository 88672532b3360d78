#pragma once

#include "Process.h"

// Restores the source named `sourcefilename` from the listing named `listfilename`: copies the
// listing byte for byte and leaves out every annotation line, a line whose first byte is "@",
// with its line end. The listing is opened first, so a listing that cannot be read leaves the
// source alone. A file that cannot be read or written is reported in one message line.
void StripListing(Process& process, const char* sourcefilename, const char* listfilename);
