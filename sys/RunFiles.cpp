#include "RunFiles.h"

namespace quillarn {

bool RunFiles::Bars(int fd, const FileIdentity& stream) const {
  if (fd == 1 && sourceIsStandardOutput && openSource.Known()) return true;
  auto carries = [&](const FileIdentity& file) {
    return file.Same(stream) && !stream.IsCharacterDevice();
  };
  if (carries(listing) || carries(openListing) || carries(openSource)) return true;
  // Before the source is opened, only a regular file is known to hold what the run must leave
  // as it was; for "-", only what standard output already holds.
  bool sourceBytes = !sourceIsStandardOutput || source.size > 0;
  return source.SameRegularFile(stream) && sourceBytes;
}

}  // namespace quillarn
