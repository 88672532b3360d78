// Buffered byte streams on file descriptors. Each stream owns one buffer; an input stream reads
// with requests of exactly 1024 bytes, an output stream writes full 1024-byte blocks, and the
// rest when it is closed, or when its owner asks for it (the console, at a message's line end).
// The name "-" is standard input or standard output.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "Buffer.h"
#include "FileIdentity.h"
#include "StandardDescriptors.h"
#include "System.h"

namespace quillarn {

// Names of files are at most this long; a longer one is never opened, lest it be cut short into
// another file's name.
constexpr size_t MaxNameLength = 1000;
// The buffer a name is copied into for opening holds this many characters and a NUL.
constexpr size_t MaxFilenameLength = 1024;
static_assert(MaxNameLength <= MaxFilenameLength,
              "a name the tool opens must fit the buffer whole, with its NUL after it");
// True when `name` is exactly "-".
inline bool IsStandardName(const char* name) { return name[0] == '-' && name[1] == '\0'; }

// What `name` leads to, looked at without opening it: for "-", what standard descriptor
// `standardFd` (0 for a listing, 1 for a source) was at start. A name of any length is looked at,
// whole. Kind::None where the look fails.
FileIdentity Look(System& system, const StandardDescriptors& standard, const char* name,
                  int standardFd);

class ByteStream {
 public:
  // The buffer a stream owns: several blocks, so that an output stream's bytes seldom move back
  // to its start (see State).
  using Buffer = PaddedBuffer<8 * BlockSize>;

  // `standard` is what descriptors 0 to 2 were at start, which "-" names.
  ByteStream(System& system, const StandardDescriptors& standard)
      : system_(system), standard_(standard) {}

  // A stream is opened once, or again once it is closed.
  // Opens the file named `name` read-only. A directory, which holds no bytes to read, fails.
  void OpenInput(const char* name);
  // Opens the file named `name` for writing, creating it with mode 0666 (less the umask) if it is
  // missing. An existing file is not yet truncated, so that it can still be compared with the
  // listing: Truncate does that.
  void OpenOutput(const char* name);
  // Empties the regular file opened by OpenOutput, and returns true when it did. Standard output
  // and other kinds of file are left as they are, and so is a file that is empty already: on some
  // file systems a truncation makes the file's later close wait until its data is on disk.
  bool Truncate();
  // The file the stream was opened on, as it was at the open; Kind::None when it is not open.
  const FileIdentity& Identity() const { return state_.file; }
  // The file the stream is open on, looked at now; Kind::None where the look fails.
  FileIdentity LookNow() const;

  // The outcome of the most recent operation on this stream.
  bool Done() const { return done_; }

  // The stream operation EOF, named Eof as EOF is the C library's macro.
  // For an input stream: false while unread bytes are buffered. Otherwise reads the next block
  // and is true when the request returned 0 bytes. Nothing of that is remembered: the next call
  // reads again. A failed request is not end of input: the result is false and Done is false.
  bool Eof() {
    if (state_.readPosition == state_.readEnd) return !Fill() && done_;
    done_ = true;
    return false;
  }
  // Takes the next byte into `ch`, reading a block first when the buffer is used up. When no
  // byte can be had, `ch` is left alone and Done is false.
  void GetByte(unsigned char& ch);

  // For an input stream whose buffer is used up: reads the next block, as Eof would, and takes
  // it whole, so that the buffer stays used up. Returns the number of bytes read, 0 at end of
  // input, or -1 when the request failed; Done is false only then.
  ssize_t TakeBlock() {
    ssize_t n = system_.ReadBlock(state_.fd, buffer_.Data(), BlockSize);
    done_ = n >= 0;
    return n;
  }
  // Where TakeBlock reads to, the block staying there until the next read: in the stream's
  // buffer, with its padding after it.
  const unsigned char* Block() const { return buffer_.Data(); }

  // Appends to an output stream, as Tail and Commit do; a full block is written out only when
  // the next byte arrives. After a write fails, the stream takes no more and writes nothing
  // more (until Redirect), and Done stays false.
  void PutByte(unsigned char ch) {
    done_ = true;
    *Tail() = ch;
    Commit(1);
  }

  // Appending in place: up to BlockSize bytes (and the buffer's padding after them, as scratch)
  // may be stored at Tail(); Commit appends the first `count` of them.
  unsigned char* Tail() {
    if (state_.writeEnd + BlockSize > Buffer::Bytes) MakeRoom();
    return buffer_.Data() + state_.writeEnd;
  }
  void Commit(size_t count) {
    if (state_.left != 0) {
      done_ = false;
      return;
    }
    state_.writeEnd += count;
    if (state_.writeEnd - state_.writePosition > BlockSize) Flush();
  }

  // Writes out all that an output stream holds, the rest after the full blocks that went out, as
  // Close does first, and leaves the stream open. Done is false when the write failed, or one
  // had failed before.
  void WriteRest();

  // For the console, which chooses at each write where a message may go: the output stream goes
  // on with the bytes it holds on standard descriptor `fd` (1 or 2, which are never closed or
  // truncated), or on none when `fd` is -1. After a failed write, what that write left goes out
  // on `fd` at once, and what `fd` does not take of it either is dropped: the stream takes bytes
  // again. Done is false when that write failed.
  void Redirect(int fd);

  // Writes out what an output stream still holds, then closes the descriptor unless it is a
  // standard one. Done is false when any write or the close failed, and when a regular file that
  // was empty at the open, or was emptied by Truncate, then holds other bytes than the stream
  // wrote to it (another view of a file that the run also reads, or one that showed a stale
  // size). Closing a stream that is not open does nothing.
  //
  // A stream that is not open makes no request: what it would write is dropped, and Done stays
  // true.
  void Close();

 private:
  enum class Direction : unsigned char { Input, Output };

  // Everything an open sets: a stream that is not open, or whose open failed, holds the state as
  // it is given here.
  struct State {
    int fd = -1;
    bool standard = false;  // On a standard descriptor, which is never closed or truncated.
    // The file as it was at the open.
    FileIdentity file;
    // Output to a regular file that was empty at the open, or was emptied: it is to hold the
    // `written` bytes the stream wrote, and nothing else.
    bool emptied = false;
    off_t written = 0;
    // Input: the bytes not yet taken, from readPosition to readEnd.
    size_t readPosition = 0;
    size_t readEnd = 0;
    // Output: the bytes not yet written, from writePosition to writeEnd. The stream holds at
    // most one full block, which goes out once a byte follows it, and appends after it; its
    // bytes move back to the start only when the room after them runs short, which is seldom,
    // as the buffer holds several blocks.
    size_t writePosition = 0;
    size_t writeEnd = 0;
    // A write has failed: it left these bytes unwritten, from writePosition on, and the stream
    // takes no more. A failed write always leaves some.
    size_t left = 0;
  };

  void Open(const char* name, int standardFd, Direction direction);
  void MakeRoom();
  // Writes out the full block that a byte now follows.
  void Flush() { Write(BlockSize); }
  // Writes the `count` bytes from writePosition on; Done tells whether all were written. Inline,
  // as the copy's loop writes each block through it (see System.h).
  void Write(size_t count) {
    const unsigned char* bytes = buffer_.Data() + state_.writePosition;
    size_t written = state_.fd < 0 ? count : system_.WriteAll(state_.fd, bytes, count);
    state_.writePosition += written;
    state_.written += static_cast<off_t>(written);
    state_.left = count - written;
    done_ = state_.left == 0;
  }
  // Reads the next block, as TakeBlock does, for GetByte and Eof to take a byte at a time.
  bool Fill() {
    ssize_t n = TakeBlock();
    state_.readPosition = 0;
    state_.readEnd = n > 0 ? static_cast<size_t>(n) : 0;
    return n > 0;
  }

  System& system_;
  const StandardDescriptors& standard_;
  State state_;
  bool done_ = false;
  Buffer buffer_;
};

}  // namespace quillarn
