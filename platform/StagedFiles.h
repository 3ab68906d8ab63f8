// Files that appear together or not at all: each is written out in full as soon as it is given, so
// that its bytes need not stay in memory, but under a hidden name; only Commit puts them in place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zeda::platform {

// Each Add writes a complete, flushed file beside its target (see WriteFileAtomically; symbolic
// links are saved through, and a folder, a read-only file or something other than a regular file
// in the way is refused with FileError, before anything is written). Commit renames them over their
// targets in the order they were added; an existing target keeps its owner and its mode without the
// set-id bits, or only the owner's bits when the owner or group cannot be kept. Until then no target is
// touched, and destroying the set uncommitted, or ending the process with SIGINT, SIGTERM or SIGHUP,
// removes the hidden files. A rename that fails in Commit (the disk gone, say) raises FileError
// with the targets before it already in place and the rest removed.
// One set at a time per process: the signal handler knows one list.
class StagedFiles {
 public:
  StagedFiles();
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // A target that does not exist yet is created with `newFileMode` (less the umask).
  void Add(const std::string& path, std::span<const uint8_t> bytes, mode_t newFileMode = 0666);
  void Commit();

 private:
  struct Staged {
    std::string path;    // as given, for messages
    std::string target;  // symbolic links followed
    std::string hidden;
  };
  void Discard() noexcept;
  std::vector<Staged> files_;
};

}  // namespace zeda::platform
