// A system for tests: files held in memory, a script for how each read and write request on a
// file behaves, and a log of every request made.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "System.h"

namespace quillarn::test {

// How one request behaves. For a read: return at most `count` bytes, return 0 bytes although
// more remain (a terminal's end of input), or fail with `error`. For a write: store at most
// `count` bytes, or fail.
struct Step {
  enum Kind { UpTo, Zero, Fail } kind;
  size_t count = 0;
  int error = 0;

  static Step Bytes(size_t count) { return {UpTo, count, 0}; }
  static Step NoBytes() { return {Zero, 0, 0}; }
  static Step Error(int error) { return {Fail, 0, error}; }
};

struct File {
  enum Type { Regular, Directory, Stream, Device } type = Regular;
  std::string data;
  mode_t mode = 0644;
  dev_t device = 1;  // The file system it is on.
  ino_t inode = 0;
  size_t readOffset = 0;  // For a stream or device: how much has been read.
  std::deque<Step> reads;
  std::deque<Step> writes;
  int closeError = 0;
};

class ScriptedSystem : public System {
 public:
  // Descriptors 0, 1 and 2 are open on streams: standard input (empty), standard output and
  // standard error. "/dev/null" exists, and "/dev/fd/N" leads to the file on descriptor N while
  // it is open, as on Linux.
  ScriptedSystem();
  ScriptedSystem(const ScriptedSystem&) = delete;
  ScriptedSystem& operator=(const ScriptedSystem&) = delete;

  std::shared_ptr<File> AddFile(const std::string& name, const std::string& data,
                                File::Type type = File::Regular);
  // Gives `file` one more name, as a hard or symbolic link does.
  void Link(const std::string& name, const std::shared_ptr<File>& file);
  // Gives `file` a name through another view of it, as an overlay mount or a FUSE mount gives:
  // looked at through that name, or a descriptor opened by it, it shows another device and
  // inode, and, where `showsEmpty`, no bytes, as a view that caches a stale size does.
  void AddView(const std::string& name, const std::shared_ptr<File>& file, bool showsEmpty = false);
  // Makes opening `name` fail with `error`.
  void RefuseOpen(const std::string& name, int error) { refused_[name] = error; }
  std::shared_ptr<File> Find(const std::string& name) const;

  // The file on descriptor `fd`; descriptor `fd` is put on `file`, or closed.
  std::shared_ptr<File> OnDescriptor(int fd) const;
  void SetDescriptor(int fd, const std::shared_ptr<File>& file);
  void CloseDescriptor(int fd) { open_.erase(fd); }

  // Decides, before each request is carried out, whether it fails instead: returns 0 to let it
  // go on, or a positive errno value. `number` counts the requests from 1.
  std::function<int(size_t number, const std::string& call)> inject;
  // The request that inject is deciding on, as the log will show it without its result
  // ("write 1 40").
  std::string pending;

  // Every request as "call fd count = result", in order; open as "open name = result".
  std::vector<std::string> log;
  // The log of the requests on descriptor `fd` whose call is one of `calls` (a space-separated
  // list), joined by "; ".
  std::string Requests(int fd, const std::string& calls = "read write close") const;

  mode_t umask = 022;

  int Open(const char* name, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buffer, size_t count) override;
  ssize_t Write(int fd, const void* buffer, size_t count) override;
  int Close(int fd) override;
  int Fstat(int fd, struct stat* status) override;
  int Stat(const char* name, struct stat* status) override;
  int Ftruncate(int fd, off_t length) override;
  int Fcntl(int fd, int command, int argument) override;
  int Error() const override { return error_; }

 private:
  // How a view shows its file.
  struct View {
    dev_t device = 0;  // 0: the file as it is.
    ino_t inode = 0;
    bool showsEmpty = false;
  };
  struct Descriptor {
    std::shared_ptr<File> file;
    size_t offset = 0;
    int flags = 0;
    View view;
  };
  // Logs the request with its result, as the system call gives it: the bytes, descriptor or 0, or
  // a negated errno value. Returns what the C library's call returns, -1 for a failure, whose
  // errno value Error() then gives.
  long Record(const std::string& request, long result);
  // The file that `name` leads to, or null.
  std::shared_ptr<File> Resolve(const std::string& name) const;
  static void Describe(const File& file, const View& view, struct stat* status);
  int Injected(const std::string& request);

  std::map<std::string, std::shared_ptr<File>> names_;
  std::map<std::string, int> refused_;
  std::map<std::string, View> views_;
  std::map<int, Descriptor> open_;
  ino_t nextInode_ = 1;
  int error_ = 0;
};

}  // namespace quillarn::test
