// File access with clear errors: whole-file reads and saves that never leave a half-written target.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace zeda::platform {

// A failed file operation; what() is one line naming the file and the reason
// ("cannot open 'a.txt': No such file or directory").
class FileError : public std::runtime_error {
 public:
  FileError(std::string path, const std::string& message);
  const std::string& Path() const noexcept { return path_; }

 private:
  std::string path_;
};

// Reads a whole file. A folder, a missing or unreadable file raise FileError, and so does one of
// more than `maxBytes`: a regular file before anything is read, a device or pipe once it has
// given more.
std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t maxBytes = SIZE_MAX);

// Reads all of standard input (or any descriptor), up to `maxBytes` as ReadFileBytes does.
std::vector<uint8_t> ReadDescriptorBytes(int fd, const std::string& nameForErrors,
                                         size_t maxBytes = SIZE_MAX);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over `path`.
// On any failure (no permission, no space, a folder in the way) the temporary file is removed,
// an existing target is left untouched, and FileError is raised. A new file gets `newFileMode`
// less the umask (0600 for what must stay private, such as a decrypted document). An existing
// target keeps its mode, owner and group, without setuid and setgid; when the owner or group
// cannot be given back (saving another user's file), the new file is the saver's and keeps only
// the owner's permission bits, so that the saver's group gains nothing. The temporary file is
// unnamed until complete where the file system allows (else removed on SIGINT, SIGTERM and
// SIGHUP), so an interrupted save leaves nothing beside the target.
// Symbolic links are saved through, a dangling one creates its destination, a loop fails; a link
// that MayFollowLink refuses is an error. Character devices, terminals and FIFOs are written into
// directly. A read-only target (no write permission bit) is refused, for root too.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, mode_t newFileMode = 0666);

// The kernel's rule for links in shared folders, which links resolved by hand must keep too: in a
// sticky, world-writable folder (/tmp) a link is followed only by its owner, or when it belongs to
// the folder's owner, so that a link another user planted there cannot send a save into the
// follower's own files. For root as for anyone.
bool MayFollowLink(mode_t folderMode, uid_t folderOwner, uid_t linkOwner, uid_t follower);

// Makes WriteFileAtomically use a named temporary file as on file systems without O_TMPFILE.
void DisableUnnamedTemporaryFilesForTesting(bool disabled);

bool IsDirectory(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace zeda::platform
