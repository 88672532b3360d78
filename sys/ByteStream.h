// Buffered byte streams on file descriptors. Each stream owns one buffer; an input stream reads
// with requests of exactly 1024 bytes, an output stream writes full 1024-byte blocks, and the
// rest when it is closed. The name "-" is standard input or standard output.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstring>

#include "Compact.h"
#include "Process.h"
#include "System.h"

// Names of files are at most this long; a longer one is never opened, lest it be cut short into
// another file's name.
constexpr size_t MaxNameLength = 1000;
// The buffer a name is copied into for opening holds this many characters and a NUL.
constexpr size_t MaxFilenameLength = 1024;
// True when `name` is exactly "-".
inline bool IsStandardName(const char* name) { return name[0] == '-' && name[1] == '\0'; }

class ByteStream {
 public:
  explicit ByteStream(Process& process) : process_(process), system_(process.system) {}

  // Opens the file named `name` read-only. A directory, which holds no bytes to read, fails.
  void OpenInput(const char* name);
  // Opens the file named `name` for writing, creating it with mode 0666 (less the umask) if it is
  // missing. An existing file is not yet truncated, so that it can still be compared with the
  // listing: Truncate does that.
  void OpenOutput(const char* name);
  // Empties the regular file opened by OpenOutput. Standard output and other kinds of file are
  // left as they are, and so is a file that is empty already: on some file systems a truncation
  // makes the file's later close wait until its data is on disk.
  void Truncate();
  // True when both streams are on the same regular file.
  bool SameFile(const ByteStream& other) const;
  // True when descriptor `fd` is on this stream's file, and it is a regular file.
  bool SameFile(int fd) const;

  // The outcome of the most recent operation on this stream.
  bool Done() const { return done_; }

  // For an input stream: false while unread bytes are buffered. Otherwise reads the next block
  // and is true when the request returned 0 bytes. Nothing of that is remembered: the next call
  // reads again. A failed request is not end of input: the result is false and Done is false.
  bool Eof() {
    if (position_ == end_) return !Fill() && done_;
    done_ = true;
    return false;
  }
  // Takes the next byte into `ch`, reading a block first when the buffer is used up. When no
  // byte can be had, `ch` is left alone and Done is false.
  void GetByte(unsigned char& ch);

  // For an input stream whose buffer is used up: reads the next block, as Eof would, and takes
  // it whole, so that the buffer stays used up. Returns the number of bytes read, 0 at end of
  // input, or a negative value when the request failed; Done is false only then.
  ssize_t TakeBlock() {
    ssize_t n = system_.ReadBlock(fd_, Data(), BlockSize);
    done_ = n >= 0;
    return n;
  }
  // Where TakeBlock reads to, the block staying there until the next read. It lies in the
  // stream's buffer, with the copy's padding after it.
  const unsigned char* Block() const { return Data(); }

  // Appends to an output stream; a full buffer is written out only when the next byte arrives.
  // After a write fails, nothing more is written and Done stays false.
  void PutByte(unsigned char ch) { PutBytes(&ch, 1); }
  void PutBytes(const unsigned char* bytes, size_t count);

  // Appending in place: up to BlockSize bytes (and the copy's padding after them, as scratch) may
  // be stored at Tail(); Commit appends the first `count` of them.
  unsigned char* Tail() {
    if (end_ + BlockSize > Buffer::size) MakeRoom();
    return Data() + end_;
  }
  void Commit(size_t count) {
    end_ += count;
    if (end_ - position_ > BlockSize || failed_) Flush();
  }

  // Writes out what an output stream still holds, then closes the descriptor unless it is
  // standard input or output. Done is false when any write or the close failed. Closing a
  // stream that is not open does nothing.
  void Close();

 private:
  void Open(const char* name, int standardFd, int flags);
  void MakeRoom();
  // The rest of Flush, where its request wrote `n` bytes rather than the block: apart, so that
  // Flush need keep nothing across its request.
  void CompleteBlock(ssize_t n);
  // Writes out the full block that a byte now follows.
  void Flush() {
    if (!failed_) {
      ssize_t n = system_.Write(fd_, Data() + position_, BlockSize);
      if (n != static_cast<ssize_t>(BlockSize)) CompleteBlock(n);
      position_ += BlockSize;
    }
    if (failed_) position_ = end_ = 0;
    done_ = !failed_;
  }
  bool Fill() {
    ssize_t n = system_.ReadBlock(fd_, Data(), BlockSize);
    done_ = n >= 0;
    position_ = 0;
    end_ = n > 0 ? static_cast<size_t>(n) : 0;
    return n > 0;
  }

  Process& process_;
  System& system_;
  int fd_ = -1;
  bool output_ = false;
  bool standard_ = false;  // On standard input or output, which are never closed or truncated.
  bool done_ = false;
  bool failed_ = false;  // A write has failed: the stream takes no more.
  bool regular_ = false;
  bool empty_ = false;  // The file held no byte when it was opened.
  dev_t device_ = 0;
  ino_t inode_ = 0;
  size_t position_ = 0;  // Input: the next byte to take. Output: the first byte not written.
  size_t end_ = 0;       // The end of the buffered bytes.
  // An input stream reads into the start of the buffer. An output stream holds at most one full
  // block, which goes out once a byte follows it, and appends after it; its bytes move back to
  // the start only when the room after them runs short, which is seldom, as the buffer holds
  // several blocks.
  unsigned char* Data() { return buffer_.Data(); }
  const unsigned char* Data() const { return buffer_.Data(); }
  using Buffer = CompactBuffer<8 * BlockSize>;
  Buffer buffer_;
};
