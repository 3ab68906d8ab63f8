#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

namespace zeda::platform {

namespace {

std::string Describe(int error) {
  return std::generic_category().message(error);
}

[[noreturn]] void Fail(const std::string& action, const std::string& path, int error) {
  throw FileError(path, "cannot " + action + " '" + path + "': " + Describe(error));
}

// Closes on every exit path; Release hands over the descriptor when the caller must check close.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Reads to end of file rather than trusting st_size: /proc files report 0 and others may grow.
std::vector<uint8_t> ReadAll(int fd, size_t sizeHint, const std::string& nameForErrors) {
  std::vector<uint8_t> bytes;
  // One spare byte lets a file of exactly the expected size finish without a regrowth.
  size_t capacity = sizeHint > 0 ? sizeHint + 1 : 64 * 1024;
  bytes.resize(capacity);
  size_t used = 0;
  for (;;) {
    if (used == capacity) {
      capacity *= 2;
      bytes.resize(capacity);
    }
    const ssize_t count = ::read(fd, bytes.data() + used, capacity - used);
    if (count < 0) {
      if (errno == EINTR) continue;
      Fail("read", nameForErrors, errno);
    }
    if (count == 0) break;
    used += static_cast<size_t>(count);
  }
  bytes.resize(used);
  bytes.shrink_to_fit();
  return bytes;
}

// The process umask without changing it: umask() can only be read by setting it, and another
// thread creating a file in between would get the wrong permissions.
mode_t CurrentUmask() {
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned value = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, status)) {
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        found = true;
        break;
      }
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(value);
  }
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// Saving through a symbolic link must update the file it points to, not replace the link.
std::string ResolveTarget(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      std::string target = resolved;
      std::free(resolved);
      return target;
    }
  }
  return path;
}

}  // namespace

FileError::FileError(std::string path, const std::string& message)
    : std::runtime_error(message), path_(std::move(path)) {}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail("open", path, errno);
  const Descriptor file(fd);

  struct stat info;
  if (::fstat(fd, &info) != 0) Fail("read", path, errno);
  if (S_ISDIR(info.st_mode)) Fail("read", path, EISDIR);
  const size_t hint = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0;
  return ReadAll(fd, hint, path);
}

std::vector<uint8_t> ReadDescriptorBytes(int fd, const std::string& nameForErrors) {
  return ReadAll(fd, 0, nameForErrors);
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string target = ResolveTarget(path);

  mode_t mode;
  bool existing = false;
  struct stat info;
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) Fail("write", path, EISDIR);
    existing = true;
    mode = info.st_mode & 07777;
  } else {
    mode = 0666 & ~CurrentUmask();
  }

  // The temporary file must live in the target's directory: rename is atomic only within one
  // file system.
  const size_t slash = target.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // Leave room for the prefix and suffix within NAME_MAX.
  if (base.size() > 200) base.resize(200);
  std::string temporary = directory + (directory == "/" ? "." : "/.") + base + ".XXXXXX";

  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) Fail("write", path, errno);
  Descriptor file(fd);

  auto abandon = [&](int error) {
    ::unlink(temporary.c_str());
    Fail("write", path, error);
  };

  const uint8_t* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t count = ::write(fd, data, left);
    if (count < 0) {
      if (errno == EINTR) continue;
      abandon(errno);
    }
    data += count;
    left -= static_cast<size_t>(count);
  }
  if (::fchmod(fd, mode) != 0) abandon(errno);
  if (existing) {
    // Only root can give the file away; for everyone else the owner is already right.
    [[maybe_unused]] const int ignored = ::fchown(fd, info.st_uid, info.st_gid);
  }
  if (::fsync(fd) != 0) abandon(errno);
  // Delayed write errors (NFS, quota) surface at close, so it must be checked.
  // (EINTR from close still means the descriptor is gone and nothing was lost.)
  if (::close(file.Release()) != 0 && errno != EINTR) abandon(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) abandon(errno);

  // Makes the rename itself durable; the save already succeeded if this fails.
  const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd >= 0) {
    ::fsync(directoryFd);
    ::close(directoryFd);
  }
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace zeda::platform
