/*
 * Carries out file requests on files held in memory. Each request method builds the request's
 * text, lets Injected turn it into a failure before any file is touched, and ends in Record, which
 * logs the result and sets what Error() gives. Names and descriptors both point at shared File
 * objects, so bytes written through one name show through the others, and a file lives on while a
 * descriptor holds it. Offset, flags and view belong to the descriptor; the scripted steps belong
 * to the File, and requests on it use them up from the front.
 */
#include "ScriptedSystem.h"

#include <errno.h>
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace quillarn::test {

ScriptedSystem::ScriptedSystem() {
  for (int fd = 0; fd <= 2; ++fd) {
    auto file = std::make_shared<File>();
    file->type = File::Stream;
    file->inode = nextInode_++;
    open_[fd] = {file, 0, fd == 0 ? O_RDONLY : O_WRONLY, {}};
  }
  AddFile("/dev/null", "", File::Device);
}

std::shared_ptr<File> ScriptedSystem::AddFile(const std::string& name, const std::string& data,
                                              File::Type type) {
  auto file = std::make_shared<File>();
  file->type = type;
  file->data = data;
  file->inode = nextInode_++;
  if (type == File::Directory) file->mode = 0755;
  // An existing name is moved to the new file; descriptors already open on the old one keep it.
  names_[name] = file;
  return file;
}

void ScriptedSystem::Link(const std::string& name, const std::shared_ptr<File>& file) {
  names_[name] = file;
}

void ScriptedSystem::AddView(const std::string& name, const std::shared_ptr<File>& file,
                             bool showsEmpty) {
  names_[name] = file;
  // The added 100 makes a default file on device 1 show as device 101. The inode comes from the
  // same counter as the files' own, so it matches none of theirs.
  views_[name] = {file->device + 100, nextInode_++, showsEmpty};
}

std::shared_ptr<File> ScriptedSystem::Find(const std::string& name) const {
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : it->second;
}

std::shared_ptr<File> ScriptedSystem::OnDescriptor(int fd) const {
  auto it = open_.find(fd);
  return it == open_.end() ? nullptr : it->second.file;
}

void ScriptedSystem::SetDescriptor(int fd, const std::shared_ptr<File>& file) {
  // A regular file is entered at its end: with 5 bytes in it, the next write lands at offset 5 and
  // a read finds nothing. O_RDWR lets Write accept the descriptor.
  open_[fd] = {file, file->type == File::Regular ? file->data.size() : 0, O_RDWR, {}};
}

std::string ScriptedSystem::Requests(int fd, const std::string& calls) const {
  std::istringstream words(calls);
  std::vector<std::string> wanted;
  // The space after the number keeps "read 1 " from matching "read 10 4096". It still matches
  // "close 1 = 0", where the result follows at once.
  for (std::string w; words >> w;) wanted.push_back(w + " " + std::to_string(fd) + " ");
  std::string out;
  for (const std::string& entry : log) {
    for (const std::string& prefix : wanted) {
      if (entry.compare(0, prefix.size(), prefix) == 0) {
        if (!out.empty()) out += "; ";
        out += entry;
      }
    }
  }
  return out;
}

std::shared_ptr<File> ScriptedSystem::Resolve(const std::string& name) const {
  const std::string fdPrefix = "/dev/fd/";
  if (name.compare(0, fdPrefix.size(), fdPrefix) == 0) {
    // What follows the prefix must start with a number, or std::stoi throws. A closed descriptor
    // gives null, which Open and Stat report as ENOENT.
    return OnDescriptor(std::stoi(name.substr(fdPrefix.size())));
  }
  return Find(name);
}

// Zero counts as success, so callers can pass -error with error 0. A success leaves the last error
// value in place, as errno does.
long ScriptedSystem::Record(const std::string& request, long result) {
  log.push_back(request + " = " + std::to_string(result));
  if (result >= 0) return result;
  error_ = static_cast<int>(-result);
  return -1;
}

int ScriptedSystem::Injected(const std::string& request) {
  pending = request;
  // The request is not in the log yet, hence the 1 added to its size. For "write 1 40" the hook is
  // given just "write".
  return inject ? inject(log.size() + 1, request.substr(0, request.find(' '))) : 0;
}

int ScriptedSystem::Open(const char* name, int flags, mode_t mode) {
  std::string request = std::string("open ") + name;
  if (int error = Injected(request)) return static_cast<int>(Record(request, -error));
  auto refused = refused_.find(name);
  // This comes before the name is resolved, so a refused open neither creates nor truncates. Only
  // this exact name is refused; another name of the same file still opens.
  if (refused != refused_.end()) return static_cast<int>(Record(request, -refused->second));
  std::shared_ptr<File> file = Resolve(name);
  bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if (file == nullptr) {
    // O_CREAT makes a missing file, but not for an empty name or a descriptor path that leads
    // nowhere.
    if ((flags & O_CREAT) == 0 || *name == '\0' || std::string(name).rfind("/dev/fd/", 0) == 0) {
      return static_cast<int>(Record(request, -ENOENT));
    }
    file = AddFile(name, "");
    // With the default umask, a requested 0666 becomes 0644.
    file->mode = mode & ~umask;
  } else if (file->type == File::Directory && writing) {
    return static_cast<int>(Record(request, -EISDIR));
  }
  if ((flags & O_TRUNC) != 0 && file->type == File::Regular) file->data.clear();
  // The lowest free number is taken, as POSIX requires: 3 while 0 to 2 are open, but 0 once
  // standard input is closed.
  int fd = 0;
  while (open_.count(fd) != 0) ++fd;
  auto view = views_.find(name);
  open_[fd] = {file, 0, flags, view == views_.end() ? View{} : view->second};
  return static_cast<int>(Record(request, fd));
}

int ScriptedSystem::Fcntl(int fd, int command, int argument) {
  std::string request = "fcntl " + std::to_string(fd) + " " +
                        (command == F_DUPFD ? "F_DUPFD" : std::to_string(command)) + " " +
                        std::to_string(argument);
  if (int error = Injected(request)) return static_cast<int>(Record(request, -error));
  auto it = open_.find(fd);
  if (it == open_.end() || command != F_DUPFD) return static_cast<int>(Record(request, -EBADF));
  // The search starts at the argument, so the copy never lands below it.
  int copy = argument;
  while (open_.count(copy) != 0) ++copy;
  // The copy starts where the descriptor stands; the tool uses one of the two alone after.
  open_[copy] = it->second;
  return static_cast<int>(Record(request, copy));
}

ssize_t ScriptedSystem::Read(int fd, void* buffer, size_t count) {
  std::string request = "read " + std::to_string(fd) + " " + std::to_string(count);
  if (int error = Injected(request)) return Record(request, -error);
  auto it = open_.find(fd);
  if (it == open_.end()) return Record(request, -EBADF);
  Descriptor& d = it->second;
  File& file = *d.file;
  if (file.type == File::Directory) return Record(request, -EISDIR);
  size_t limit = count;
  // A step is used up only by a read that gets this far; injected failures, closed descriptors and
  // directories leave the script as it was.
  if (!file.reads.empty()) {
    Step step = file.reads.front();
    file.reads.pop_front();
    if (step.kind == Step::Fail) return Record(request, -step.error);
    if (step.kind == Step::Zero) return Record(request, 0);
    limit = std::min(limit, step.count);
  }
  // A stream's position is kept in the File, so all descriptors on it draw from the same remaining
  // bytes.
  size_t& offset = file.type == File::Regular ? d.offset : file.readOffset;
  // The comparison guards the unsigned subtraction when the file was cut below the offset. With 10
  // bytes, offset 8 and count 4, n is 2; a step of 1 byte makes it 1.
  size_t n = offset < file.data.size() ? std::min(limit, file.data.size() - offset) : 0;
  memcpy(buffer, file.data.data() + offset, n);
  offset += n;
  return Record(request, static_cast<long>(n));
}

ssize_t ScriptedSystem::Write(int fd, const void* buffer, size_t count) {
  std::string request = "write " + std::to_string(fd) + " " + std::to_string(count);
  if (int error = Injected(request)) return Record(request, -error);
  auto it = open_.find(fd);
  if (it == open_.end() || (it->second.flags & O_ACCMODE) == O_RDONLY) {
    return Record(request, -EBADF);
  }
  Descriptor& d = it->second;
  File& file = *d.file;
  size_t n = count;
  if (!file.writes.empty()) {
    Step step = file.writes.front();
    file.writes.pop_front();
    if (step.kind == Step::Fail) return Record(request, -step.error);
    // A Zero step has count 0, so it stores nothing and the write returns 0.
    n = std::min(n, step.count);
  }
  // Streams and devices always take bytes at their end; a regular file takes them at the
  // descriptor's offset.
  size_t offset = file.type == File::Regular ? d.offset : file.data.size();
  // An offset beyond the end leaves a gap of zero bytes: 3 bytes written at offset 10 of a 4-byte
  // file give 13 bytes, with 4 to 9 zero.
  if (file.data.size() < offset + n) file.data.resize(offset + n);
  memcpy(&file.data[offset], buffer, n);
  d.offset = offset + n;
  return Record(request, static_cast<long>(n));
}

int ScriptedSystem::Close(int fd) {
  std::string request = "close " + std::to_string(fd);
  if (int error = Injected(request)) {
    // The descriptor is gone even when close fails, as on Linux, so its number can be given out
    // again.
    open_.erase(fd);
    return static_cast<int>(Record(request, -error));
  }
  auto it = open_.find(fd);
  if (it == open_.end()) return static_cast<int>(Record(request, -EBADF));
  // Read before the erase, which ends the iterator and may free the file.
  int error = it->second.file->closeError;
  open_.erase(it);
  return static_cast<int>(Record(request, -error));
}

int ScriptedSystem::Fstat(int fd, struct stat* status) {
  std::string request = "fstat " + std::to_string(fd);
  if (int error = Injected(request)) return static_cast<int>(Record(request, -error));
  auto it = open_.find(fd);
  if (it == open_.end()) return static_cast<int>(Record(request, -EBADF));
  Describe(*it->second.file, it->second.view, status);
  return static_cast<int>(Record(request, 0));
}

int ScriptedSystem::Stat(const char* name, struct stat* status) {
  std::string request = std::string("stat ") + name;
  if (int error = Injected(request)) return static_cast<int>(Record(request, -error));
  std::shared_ptr<File> file = Resolve(name);
  if (file == nullptr) return static_cast<int>(Record(request, -ENOENT));
  auto view = views_.find(name);
  Describe(*file, view == views_.end() ? View{} : view->second, status);
  return static_cast<int>(Record(request, 0));
}

void ScriptedSystem::Describe(const File& file, const View& view, struct stat* status) {
  // Indexed by File::Type, so the order must follow that enum: Regular, Directory, Stream, Device.
  static const mode_t types[] = {S_IFREG, S_IFDIR, S_IFIFO, S_IFCHR};
  *status = {};
  status->st_mode = types[file.type] | file.mode;
  // A nonzero device marks a real view; View{} has 0 and lets the file's own numbers through.
  status->st_dev = view.device != 0 ? view.device : file.device;
  status->st_ino = view.device != 0 ? view.inode : file.inode;
  status->st_size = view.showsEmpty ? 0 : static_cast<off_t>(file.data.size());
}

int ScriptedSystem::Ftruncate(int fd, off_t length) {
  std::string request = "ftruncate " + std::to_string(fd) + " " + std::to_string(length);
  if (int error = Injected(request)) return static_cast<int>(Record(request, -error));
  auto it = open_.find(fd);
  if (it == open_.end()) return static_cast<int>(Record(request, -EBADF));
  File& file = *it->second.file;
  if (file.type != File::Regular) return static_cast<int>(Record(request, -EINVAL));
  // Offsets of open descriptors stay where they were, so a later write may start past the new end.
  // Growing adds zero bytes.
  file.data.resize(static_cast<size_t>(length));
  return static_cast<int>(Record(request, 0));
}

}  // namespace quillarn::test
