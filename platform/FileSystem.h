// File access with clear errors: whole-file reads and saves that never leave a half-written target.
#pragma once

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

// Reads a whole regular file. A folder, a missing or unreadable file raise FileError.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Reads all of standard input (or any descriptor).
std::vector<uint8_t> ReadDescriptorBytes(int fd, const std::string& nameForErrors);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over `path`.
// On any failure (no permission, no space, a folder in the way) the temporary file is removed,
// an existing target is left untouched, and FileError is raised. A new file gets mode 0666 less
// the umask; an existing target keeps its mode.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

bool IsDirectory(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace zeda::platform
