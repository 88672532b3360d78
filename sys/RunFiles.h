// The files of a run, as the run has looked at them so far, and the one rule of where a message
// may go: into none of them. The filter fills this in as it goes, and the console asks it before
// every write of a message.
#pragma once

#include "FileIdentity.h"

namespace quillarn {

struct RunFiles {
  // The listing as named, looked at before it is opened (for "-", standard input at start), and
  // again once it is open.
  FileIdentity listing;
  FileIdentity openListing;
  // The source as named, looked at before anything is opened (for "-", standard output at
  // start), and again once it is open.
  FileIdentity source;
  FileIdentity openSource;
  bool sourceIsStandardOutput = false;

  // True when standard descriptor `fd` (1 or 2), on the file `stream` at start, must take no
  // message, as that file is one of the run's:
  // - the listing, opened or not, of any kind but a character device;
  // - the source once it is open, of any kind but a character device, and standard output
  //   whatever its kind once it carries the source "-";
  // - before the source is opened: a named source's regular file, empty or not; for "-",
  //   standard output's regular file where it holds bytes at start, which are the user's.
  // A terminal or /dev/null, a character device, is never barred for being named as a file.
  bool Bars(int fd, const FileIdentity& stream) const;
};

}  // namespace quillarn
