#include "platform/StagedFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "platform/FileSystem.h"

namespace zeda::platform {

namespace {

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(kCleanupSignals)];
bool installed[std::size(kCleanupSignals)];
bool setAlive = false;
// The hidden files not yet in place, for the signal handler. Changed only with the signals
// blocked, so the handler never sees it half-updated.
std::vector<std::string> hiddenNames;

void RemoveHiddenAndResignal(int signal) {
  for (const std::string& name : hiddenNames)
    if (!name.empty()) ::unlink(name.c_str());
  for (size_t k = 0; k < std::size(kCleanupSignals); ++k)
    if (kCleanupSignals[k] == signal) ::sigaction(signal, &previousActions[k], nullptr);
  // Delivered when the handler returns, with the disposition the program had before.
  ::raise(signal);
}

// Holds the cleanup signals back for its lifetime.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : kCleanupSignals) sigaddset(&signals, signal);
    ::pthread_sigmask(SIG_BLOCK, &signals, &previous_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw FileError(path, "cannot write '" + path + "': " + reason);
}

// Saving through a symbolic link updates the file it points to; a dangling link names the file
// to create.
std::string FollowLinks(const std::string& path) {
  std::filesystem::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error)))
      return current.string();
    const std::filesystem::path destination = std::filesystem::read_symlink(current, error);
    if (error) Fail(path, error.message());
    current = destination.is_absolute() ? destination : current.parent_path() / destination;
  }
  Fail(path, std::strerror(ELOOP));
}

// A fresh hidden name beside `target`.
std::string HiddenName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path path(target);
  std::string base = path.filename().string();
  // Leave room for the prefix and suffix within NAME_MAX.
  if (base.size() > 200) base.resize(200);
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld.%u.%lx.part", static_cast<long>(::getpid()), counter++,
                static_cast<unsigned long>(now.tv_nsec));
  return (path.parent_path() / ("." + base + suffix)).string();
}

}  // namespace

StagedFiles::StagedFiles() {
  assert(!setAlive && "one set of staged files at a time");
  setAlive = true;
  const SignalsHeld held;
  for (size_t k = 0; k < std::size(kCleanupSignals); ++k) {
    struct sigaction current;
    installed[k] = false;
    if (::sigaction(kCleanupSignals[k], nullptr, &current) != 0) continue;
    // A signal the program ignores (nohup) stays ignored.
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveHiddenAndResignal;
    sigemptyset(&action.sa_mask);
    installed[k] = ::sigaction(kCleanupSignals[k], &action, &previousActions[k]) == 0;
  }
}

StagedFiles::~StagedFiles() {
  Discard();
  const SignalsHeld held;
  for (size_t k = 0; k < std::size(kCleanupSignals); ++k)
    if (installed[k]) ::sigaction(kCleanupSignals[k], &previousActions[k], nullptr);
  setAlive = false;
}

void StagedFiles::Add(const std::string& path, std::span<const uint8_t> bytes, mode_t newFileMode) {
  Staged file{path, FollowLinks(path), {}};
  // Whatever stands in the way is found now, not after every other file was written.
  struct stat info;
  const bool existing = ::stat(file.target.c_str(), &info) == 0;
  if (existing) {
    if (S_ISDIR(info.st_mode)) Fail(path, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) Fail(path, "not a regular file");
    if ((info.st_mode & 0222) == 0) Fail(path, "the file is read-only");
    if (::access(file.target.c_str(), W_OK) != 0) Fail(path, std::strerror(errno));
  }
  file.hidden = HiddenName(file.target);
  // A signal arriving while the file is written waits until it is on the list the handler removes.
  const SignalsHeld held;
  try {
    WriteFileAtomically(file.hidden, bytes, newFileMode);
  } catch (const FileError& error) {
    // The hidden name means nothing to the user; the target's does.
    std::string reason = error.what();
    if (const size_t colon = reason.find("': "); colon != std::string::npos) reason.erase(0, colon + 3);
    Fail(path, reason);
  }
  hiddenNames.push_back(file.hidden);
  files_.push_back(std::move(file));
  if (!existing) return;
  // The replacement keeps the target's owner where it can, never its set-id bits; when the owner or
  // group cannot be kept, the group and others of the old file must not reach the new one under ours.
  mode_t mode = info.st_mode & 0777;
  if ((info.st_uid != ::geteuid() || info.st_gid != ::getegid()) &&
      ::chown(files_.back().hidden.c_str(), info.st_uid, info.st_gid) != 0)
    mode &= 0700;
  if (::chmod(files_.back().hidden.c_str(), mode) != 0) Fail(path, std::strerror(errno));
}

void StagedFiles::Commit() {
  std::string lastDirectory;
  for (size_t i = 0; i < files_.size(); ++i) {
    const Staged& file = files_[i];
    {
      const SignalsHeld held;
      if (::rename(file.hidden.c_str(), file.target.c_str()) != 0) {
        const int error = errno;
        const std::string path = file.path;
        files_.erase(files_.begin(), files_.begin() + static_cast<std::ptrdiff_t>(i));
        Discard();
        Fail(path, std::strerror(error));
      }
      // In place: the handler must not remove it any more (the list keeps the order of files_).
      hiddenNames[i].clear();
    }
    // Makes the renames themselves durable; the files are in place already if this fails.
    const std::string directory = std::filesystem::path(file.target).parent_path().string();
    if (directory == lastDirectory) continue;
    lastDirectory = directory;
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
  files_.clear();
  const SignalsHeld held;
  hiddenNames.clear();
}

void StagedFiles::Discard() noexcept {
  const SignalsHeld held;
  for (const Staged& file : files_) ::unlink(file.hidden.c_str());
  files_.clear();
  hiddenNames.clear();
}

}  // namespace zeda::platform
