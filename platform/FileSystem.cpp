#include "platform/FileSystem.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <optional>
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

std::string DescribeSize(uint64_t bytes) {
  char text[32];
  if (bytes >= (1ull << 30))
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (1ull << 30));
  else
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1ull << 20));
  return text;
}

[[noreturn]] void FailTooLarge(const std::string& path, uint64_t size, size_t maxBytes) {
  const std::string known = size > 0 ? DescribeSize(size) + "; " : std::string();
  throw FileError(path, "cannot read '" + path + "': too large (" + known + "at most " +
                            DescribeSize(maxBytes) + " can be opened)");
}

// Reads to end of file rather than trusting st_size: /proc files report 0 and others may grow.
// Stops with an error once more than maxBytes came, so an endless source (/dev/zero) cannot
// exhaust memory.
std::vector<uint8_t> ReadAll(int fd, size_t sizeHint, const std::string& nameForErrors, size_t maxBytes) {
  std::vector<uint8_t> bytes;
  // One spare byte lets a file of exactly the expected size finish without a regrowth, and tells
  // a source that exceeds the limit.
  const size_t ceiling = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
  size_t capacity = std::min(sizeHint > 0 ? sizeHint + 1 : 64 * 1024, ceiling);
  bytes.resize(capacity);
  size_t used = 0;
  // Past this much from a source of unknown size, address space for the whole limit is reserved
  // at once and filled step by step: doubling would copy what was read each time (3 GB held for
  // the 2 GB read from /dev/zero), while reserved pages cost nothing until written.
  constexpr size_t kLargeStep = 64u << 20;
  bool reserved = false;
  for (;;) {
    if (used == capacity) {
      if (capacity == ceiling) FailTooLarge(nameForErrors, 0, maxBytes);
      if (!reserved && sizeHint == 0 && capacity >= kLargeStep && maxBytes != SIZE_MAX) {
        try {
          bytes.reserve(ceiling);
          reserved = true;
        } catch (const std::bad_alloc&) {
          // No address space to spare (strict overcommit): keep doubling.
        }
      }
      if (reserved)
        capacity = std::min(capacity + kLargeStep, ceiling);
      else
        capacity = capacity > ceiling / 2 ? ceiling : capacity * 2;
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
  if (used > maxBytes) FailTooLarge(nameForErrors, 0, maxBytes);
  bytes.resize(used);
  // Shrinking copies; after the reserved steps the slack is under one step and never touched.
  if (!reserved) bytes.shrink_to_fit();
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

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Refuses the link `link` (whose lstat is `info`) where the kernel would not follow it either.
void CheckLinkMayBeFollowed(const std::string& path, const std::string& link, const struct stat& info) {
  struct stat folder;
  if (::stat(FolderOf(link).c_str(), &folder) != 0) return;
  if (MayFollowLink(folder.st_mode, folder.st_uid, info.st_uid, ::geteuid())) return;
  throw FileError(path, "cannot write '" + path + "': it is a link that another user placed in a shared folder");
}

// Saving through a symbolic link must update the file it points to, not replace the link; a link
// to a file not there yet creates that file. Links are followed one at a time, as the kernel does,
// so that a dangling link still names its destination and a loop fails with ELOOP; and, as the
// kernel does, not when another user placed them in a shared folder.
std::string ResolveTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    CheckLinkMayBeFollowed(path, current, info);
    if (hops == 40) Fail("write", path, ELOOP);
    std::string destination(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), destination.data(), destination.size());
    if (length < 0) Fail("write", path, errno);
    destination.resize(static_cast<size_t>(length));
    if (destination.empty()) Fail("write", path, ENOENT);
    if (destination[0] != '/') {
      const size_t slash = current.rfind('/');
      if (slash != std::string::npos) destination = current.substr(0, slash + 1) + destination;
    }
    current = destination;
  }
}

// Devices, FIFOs and terminals are written into as they are: renaming a new file over /dev/null
// or a FIFO would replace it.
void WriteStraight(const std::string& path, std::span<const uint8_t> bytes) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail("write", path, errno);
  Descriptor file(fd);
  const uint8_t* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t count = ::write(fd, data, left);
    if (count < 0) {
      if (errno == EINTR) continue;
      Fail("write", path, errno);
    }
    data += count;
    left -= static_cast<size_t>(count);
  }
  if (::close(file.Release()) != 0 && errno != EINTR) Fail("write", path, errno);
}

// ---- Cleanup of named temporary files on SIGINT, SIGTERM and SIGHUP ----------------------------
// Only where the file system cannot create unnamed files (O_TMPFILE): the name must be removed
// from a signal handler, so it lives in a fixed buffer.

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
char pendingTemporary[PATH_MAX + 1];
volatile sig_atomic_t pendingSet = 0;
struct sigaction previousActions[std::size(kCleanupSignals)];
bool installed[std::size(kCleanupSignals)];
std::mutex pendingMutex;

void RemovePendingAndResignal(int signal) {
  if (pendingSet) ::unlink(pendingTemporary);
  pendingSet = 0;
  for (size_t k = 0; k < std::size(kCleanupSignals); ++k) {
    if (kCleanupSignals[k] == signal) ::sigaction(signal, &previousActions[k], nullptr);
  }
  // Delivered when the handler returns, with the disposition the program had before the save.
  ::raise(signal);
}

// Registers `temporary` for removal if the process is stopped by a signal while it exists.
class PendingTemporary {
 public:
  explicit PendingTemporary(const std::string& temporary) : lock_(pendingMutex) {
    if (temporary.size() > PATH_MAX) return;
    std::memcpy(pendingTemporary, temporary.c_str(), temporary.size() + 1);
    pendingSet = 1;
    for (size_t k = 0; k < std::size(kCleanupSignals); ++k) {
      struct sigaction current;
      installed[k] = false;
      if (::sigaction(kCleanupSignals[k], nullptr, &current) != 0) continue;
      // A signal the program ignores (nohup) stays ignored.
      if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = RemovePendingAndResignal;
      sigemptyset(&action.sa_mask);
      installed[k] = ::sigaction(kCleanupSignals[k], &action, &previousActions[k]) == 0;
    }
  }
  ~PendingTemporary() {
    pendingSet = 0;
    for (size_t k = 0; k < std::size(kCleanupSignals); ++k) {
      if (installed[k]) ::sigaction(kCleanupSignals[k], &previousActions[k], nullptr);
    }
  }
  PendingTemporary(const PendingTemporary&) = delete;
  PendingTemporary& operator=(const PendingTemporary&) = delete;

 private:
  std::lock_guard<std::mutex> lock_;
};

bool unnamedTemporariesDisabled = false;

// A fresh name for the temporary file beside the target.
std::string TemporaryName(const std::string& directory, const std::string& base) {
  static std::atomic<unsigned> counter{0};
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%u.%lx", static_cast<long>(::getpid()), counter++,
                static_cast<unsigned long>(now.tv_nsec));
  return directory + (directory == "/" ? "." : "/.") + base + suffix;
}

}  // namespace

FileError::FileError(std::string path, const std::string& message)
    : std::runtime_error(message), path_(std::move(path)) {}

std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t maxBytes) {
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
  // Refused before a byte is read: a file that cannot be opened must not cost its size first.
  if (hint > maxBytes) FailTooLarge(path, hint, maxBytes);
  return ReadAll(fd, hint, path, maxBytes);
}

std::vector<uint8_t> ReadDescriptorBytes(int fd, const std::string& nameForErrors, size_t maxBytes) {
  return ReadAll(fd, 0, nameForErrors, maxBytes);
}

bool MayFollowLink(mode_t folderMode, uid_t folderOwner, uid_t linkOwner, uid_t follower) {
  const bool shared = (folderMode & S_ISVTX) != 0 && (folderMode & S_IWOTH) != 0;
  return !shared || linkOwner == follower || linkOwner == folderOwner;
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, mode_t newFileMode) {
  struct stat info;
  // The kernel keeps the rule below where it follows links itself, but only where its setting asks
  // for it; the devices written into directly are reached through such links too.
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) CheckLinkMayBeFollowed(path, path, info);
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) Fail("write", path, EISDIR);
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) return WriteStraight(path, bytes);
    // A block device or a socket never holds a document.
    throw FileError(path, "cannot write '" + path + "': not a regular file");
  }
  const std::string target = ResolveTarget(path);

  mode_t mode;
  bool existing = false;
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) Fail("write", path, EISDIR);
    existing = true;
    // A copy of a program must not become one that runs as its owner or group.
    mode = info.st_mode & 07777 & ~06000;
    // Replacing by rename needs only the folder's permission; the file's own must be honoured
    // too, also by root, as editors do.
    if ((mode & 0222) == 0) throw FileError(path, "cannot write '" + path + "': the file is read-only");
    if (::access(target.c_str(), W_OK) != 0) Fail("write", path, errno);
  } else {
    mode = newFileMode & 0777 & ~CurrentUmask();
  }

  // The temporary file must live in the target's directory: rename is atomic only within one
  // file system.
  const size_t slash = target.rfind('/');
  const std::string directory = FolderOf(target);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // Leave room for the prefix and suffix within NAME_MAX.
  if (base.size() > 200) base.resize(200);

  // An unnamed file gets a name only once it is complete, so an interrupted save (even SIGKILL)
  // leaves nothing behind. File systems without O_TMPFILE get a named file, removed on failure and
  // on SIGINT, SIGTERM and SIGHUP.
  std::string temporary;
  int fd = -1;
  if (!unnamedTemporariesDisabled) {
    do {
      fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail("write", path, errno);
  }
  std::optional<PendingTemporary> pending;
  if (fd < 0) {
    temporary = directory + (directory == "/" ? "." : "/.") + base + ".XXXXXX";
    // The signals wait while the file is created and registered: one arriving in between would
    // otherwise end the process with the file in place.
    sigset_t cleanupSignals, previousMask;
    sigemptyset(&cleanupSignals);
    for (int signal : kCleanupSignals) sigaddset(&cleanupSignals, signal);
    ::pthread_sigmask(SIG_BLOCK, &cleanupSignals, &previousMask);
    fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    const int error = errno;
    if (fd >= 0) pending.emplace(temporary);
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (fd < 0) Fail("write", path, error);
  }
  Descriptor file(fd);

  auto abandon = [&](int error) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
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
  // Only root can give the file away, and others only to a group of their own. A file that stays
  // the saver's, in the saver's group, keeps only the owner's bits: the old group's bits would now
  // open it to the saver's group, the old owner's to the saver in place of its owner.
  if (existing && ::fchown(fd, info.st_uid, info.st_gid) != 0) mode &= 0700;
  if (::fchmod(fd, mode) != 0) abandon(errno);
  if (::fsync(fd) != 0) abandon(errno);

  if (temporary.empty()) {
    // Complete: give the file a name beside the target, then move it over the target.
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    for (int attempt = 0;; ++attempt) {
      std::string name = TemporaryName(directory, base);
      pending.emplace(name);
      int linked = ::linkat(AT_FDCWD, procPath, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
      // Without /proc, linking by descriptor needs a capability only some processes have.
      if (linked != 0 && errno == ENOENT) linked = ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
      if (linked == 0) {
        temporary = std::move(name);
        break;
      }
      const int error = errno;
      pending.reset();
      if (error != EEXIST || attempt == 10) Fail("write", path, error);
    }
  }
  // Delayed write errors (NFS, quota) surface at close, so it must be checked.
  // (EINTR from close still means the descriptor is gone and nothing was lost.)
  if (::close(file.Release()) != 0 && errno != EINTR) abandon(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) abandon(errno);
  pending.reset();

  // Makes the rename itself durable; the save already succeeded if this fails.
  const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directoryFd >= 0) {
    ::fsync(directoryFd);
    ::close(directoryFd);
  }
}

void DisableUnnamedTemporaryFilesForTesting(bool disabled) {
  unnamedTemporariesDisabled = disabled;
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
