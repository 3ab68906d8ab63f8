/*
 * Exercises the platform file layer. ReadFileBytes and ReadDescriptorBytes read to the end
 * whatever size is reported, refuse input over a limit, and raise FileError naming the path and
 * the reason. WriteFileAtomically either gives the target the new bytes or leaves it as it was;
 * the tests check that it keeps the target's mode, follows links only where MayFollowLink allows,
 * writes into FIFOs and devices rather than replacing them, and leaves no temporary file behind
 * after a failure or a signal. Each test gets a fresh directory under /tmp, and Listing proves
 * nothing stray remains. Forked children keep rlimits, uid changes and signals out of the test
 * runner.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace zeda::platform {
namespace {

namespace fs = std::filesystem;

// A view of the string's own bytes, with no copy made, so it is valid only while the text lives.
std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Contents(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

class FileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array.
    char name[] = "/tmp/zeda-fs-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

  // The temporary stream is flushed and closed at the end of its statement, before chmod sets the
  // exact mode regardless of the umask. Mode 0 makes a file unreadable to anyone except root.
  void Create(const std::string& name, std::string_view contents, mode_t mode = 0644) const {
    std::ofstream(PathOf(name), std::ios::binary) << contents;
    chmod(PathOf(name).c_str(), mode);
  }

  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    // Sorting makes comparisons with the expected vectors independent of directory order.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

mode_t ModeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
  return info.st_mode & 07777;
}

TEST_F(FileSystemTest, ReadErrorsNameTheFileAndTheReason) {
  fs::create_directory(PathOf("folder"));
  Create("locked.txt", "secret", 0);
  struct Case {
    std::string name;
    std::string expected;
    bool needsUnprivileged;
  };
  const Case cases[] = {
      {"missing.txt", "cannot open '%': No such file or directory", false},
      {"folder", "cannot read '%': Is a directory", false},
      {"locked.txt", "cannot open '%': Permission denied", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Permission bits do not stop root.
    if (c.needsUnprivileged && geteuid() == 0) continue;
    const std::string path = PathOf(c.name);
    std::string expected = c.expected;
    // The '%' in each expected message stands for the full path.
    expected.replace(expected.find('%'), 1, path);
    try {
      ReadFileBytes(path);
      ADD_FAILURE() << "read succeeded";
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()), expected);
      EXPECT_EQ(error.Path(), path);
    }
  }
}

TEST_F(FileSystemTest, ReadsToTheEndWhateverTheReportedSize) {
  // /proc files report a size of zero.
  EXPECT_NE(Contents(ReadFileBytes("/proc/self/status")).find("Pid:"), std::string::npos);

  std::string binary(200000, '\0');
  // Byte values wrap through all 256, zero included, so embedded NULs must survive the read.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 7);
  Create("binary.bin", binary);
  EXPECT_TRUE(Contents(ReadFileBytes(PathOf("binary.bin"))) == binary);
  Create("empty.txt", "");
  EXPECT_TRUE(ReadFileBytes(PathOf("empty.txt")).empty());

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], "piped text", 10), 10);
  // The write end must be closed first: the read stops only at end of file and would otherwise
  // block.
  close(pipeEnds[1]);
  EXPECT_EQ(Contents(ReadDescriptorBytes(pipeEnds[0], "<stdin>")), "piped text");
  close(pipeEnds[0]);
}

TEST_F(FileSystemTest, AtomicWriteCreatesAndReplacesFiles) {
  const std::string path = PathOf("new.txt");
  // A new file ends up as 0640, which is what 0666 gives under a 027 mask. The old mask is put
  // back at once so that later tests are unaffected.
  const mode_t savedMask = umask(027);
  WriteFileAtomically(path, AsBytes("first version, rather long"));
  umask(savedMask);
  EXPECT_EQ(Contents(ReadFileBytes(path)), "first version, rather long");
  EXPECT_EQ(ModeOf(path), 0640u);

  WriteFileAtomically(path, AsBytes("second"));
  EXPECT_EQ(Contents(ReadFileBytes(path)), "second");
  // Only the target is left, so the temporary used for the replace was renamed or removed.
  EXPECT_EQ(Listing(), std::vector<std::string>{"new.txt"});

  // A relative path writes beside the current directory's file.
  const fs::path savedCwd = fs::current_path();
  // The working directory is process-wide, so it is restored before anything can fail.
  fs::current_path(dir_);
  WriteFileAtomically("relative.txt", AsBytes("here"));
  fs::current_path(savedCwd);
  EXPECT_EQ(Contents(ReadFileBytes(PathOf("relative.txt"))), "here");
}

TEST_F(FileSystemTest, ExistingTargetKeepsItsModeAndSymlinksSurvive) {
  // An unusual mode such as 0604 cannot come from a default or a mask by chance.
  Create("report.txt", "old", 0604);
  WriteFileAtomically(PathOf("report.txt"), AsBytes("new"));
  EXPECT_EQ(ModeOf(PathOf("report.txt")), 0604u);
  EXPECT_EQ(Contents(ReadFileBytes(PathOf("report.txt"))), "new");

  // Saving through a link updates the file it points to and keeps the link.
  fs::create_symlink("report.txt", PathOf("link.txt"));
  WriteFileAtomically(PathOf("link.txt"), AsBytes("through link"));
  EXPECT_TRUE(fs::is_symlink(PathOf("link.txt")));
  EXPECT_EQ(Contents(ReadFileBytes(PathOf("report.txt"))), "through link");
  // The mode that is kept belongs to the file the link points to, and the link itself stays a
  // link.
  EXPECT_EQ(ModeOf(PathOf("report.txt")), 0604u);
}

// A full disk, simulated with a file size limit in a child process so the test runner is unaffected.
TEST_F(FileSystemTest, FailedSaveLeavesTheTargetUntouched) {
  Create("precious.txt", "original contents\n", 0640);
  const std::string path = PathOf("precious.txt");

  // In the child, RLIMIT_FSIZE makes any write past 4096 bytes fail. With SIGXFSZ ignored the
  // failure comes back as an error that WriteFileAtomically has to report, rather than as a signal
  // that kills the process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::vector<uint8_t> big(1 << 20, 'x');
    try {
      WriteFileAtomically(path, big);
    } catch (const FileError& error) {
      const std::string expected = "cannot write '" + path + "': File too large";
      // Exit codes 0–3 map to the message in the parent. _exit skips the atexit handlers and stdio
      // buffers that the child shares with the test runner.
      _exit(std::string(error.what()) == expected ? 0 : 2);
    } catch (...) {
      _exit(3);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error raised, 2: wrong message, 3: wrong exception";

  // The failed write must have left the original bytes, the original mode and no temporary file.
  EXPECT_EQ(Contents(ReadFileBytes(path)), "original contents\n");
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(Listing(), std::vector<std::string>{"precious.txt"});
}

TEST_F(FileSystemTest, WritesThatCannotStartLeaveNothingBehind) {
  fs::create_directory(PathOf("folder"));
  struct Case {
    std::string target;
    std::string reason;
  };
  // Both targets fail before any data is written, and the checks after each case prove that no
  // temporary file was left in the directory or inside the folder.
  const Case cases[] = {
      {PathOf("no-such-dir/file.txt"), "No such file or directory"},
      {PathOf("folder"), "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    try {
      WriteFileAtomically(c.target, AsBytes("data"));
      ADD_FAILURE() << "write succeeded";
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot write '" + c.target + "': " + c.reason);
      EXPECT_EQ(error.Path(), c.target);
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(PathOf("folder")));
  }
}

TEST_F(FileSystemTest, LimitRefusesLargeFilesBeforeReadingAndStopsEndlessSources) {
  // A file of exactly 1001 bytes passes a limit of 1001 and fails a limit of 1000.
  Create("big.txt", std::string(1001, 'x'));
  EXPECT_EQ(ReadFileBytes(PathOf("big.txt"), 1001).size(), 1001u);
  // A sparse file far beyond the limit would take seconds and gigabytes to read.
  std::ofstream(PathOf("huge.txt")).close();
  // truncate makes a sparse 3 GiB file, which has to be refused from its size alone. /dev/zero
  // never ends, so there the limit can only be enforced during the read.
  ASSERT_EQ(truncate(PathOf("huge.txt").c_str(), off_t{3} << 30), 0);
  for (const std::string& path : {PathOf("big.txt"), PathOf("huge.txt"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    try {
      ReadFileBytes(path, 1000);
      ADD_FAILURE() << "read succeeded";
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find("': too large ("), std::string::npos) << error.what();
    }
  }
}

// Past 64 MB from a pipe the reader switches from doubling to steps in reserved space; the bytes
// must come out the same either side of the switch and of the limit.
TEST_F(FileSystemTest, LargePipesReadWholeOrHitTheLimit) {
  // 80 MiB plus an odd tail goes past the switch point and ends off any block boundary. A limit
  // equal to the size must succeed, and one less must throw.
  const size_t size = (80u << 20) + 12345;
  signal(SIGPIPE, SIG_IGN);  // a reader that gave up must not kill the writer
  for (const size_t limit : {size, size - 1}) {
    SCOPED_TRACE(limit);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&] {
      std::vector<uint8_t> block(1 << 20);
      for (size_t written = 0; written < size;) {
        const size_t take = std::min(block.size(), size - written);
        // The period of 251 does not divide the 1 MiB block, so a block that was lost or repeated
        // shows up as a mismatch.
        for (size_t k = 0; k < take; ++k) block[k] = static_cast<uint8_t>((written + k) % 251);
        // Once the reader has given up, the write fails with EPIPE and the writer stops early.
        if (write(fds[1], block.data(), take) != static_cast<ssize_t>(take)) break;
        written += take;
      }
      close(fds[1]);
    });
    try {
      const std::vector<uint8_t> bytes = ReadDescriptorBytes(fds[0], "pipe", limit);
      ASSERT_EQ(bytes.size(), size);
      bool same = true;
      for (size_t k = 0; k < size; ++k) same = same && bytes[k] == k % 251;
      EXPECT_TRUE(same);
    } catch (const FileError& error) {
      EXPECT_LT(limit, size) << error.what();
    }
    // The read end is closed before the join so that a writer blocked on a full pipe is released.
    close(fds[0]);
    writer.join();
  }
}

// Renaming a new file over a device or a FIFO would replace it with a regular file.
TEST_F(FileSystemTest, DevicesAndFifosAreWrittenIntoNotReplaced) {
  ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0644), 0);
  std::string received;
  // Opening a FIFO for writing blocks until a reader opens it, so the reader thread starts first
  // and reads until the writer closes.
  std::thread reader([&] {
    std::ifstream in(PathOf("fifo"), std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), {});
  });
  WriteFileAtomically(PathOf("fifo"), AsBytes("through the pipe"));
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  struct stat info;
  // lstat shows that the path is still a FIFO and was not replaced by a regular file.
  ASSERT_EQ(lstat(PathOf("fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));

  // A private null device (needs root), reached through a link as /dev/stdout is.
  if (mknod(PathOf("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "mknod not permitted";
  fs::create_symlink("null", PathOf("link-to-null"));
  // The write goes through the link into the device. The listing then shows that no extra entry
  // appeared.
  WriteFileAtomically(PathOf("link-to-null"), AsBytes("gone"));
  ASSERT_EQ(lstat(PathOf("null").c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"fifo", "link-to-null", "null"}));
}

TEST_F(FileSystemTest, DanglingLinksAreSavedThroughAndLoopsRefused) {
  // The link points at a file that does not exist yet. Saving through it creates target.txt and
  // leaves the link in place.
  fs::create_symlink("target.txt", PathOf("dangling"));
  WriteFileAtomically(PathOf("dangling"), AsBytes("created"));
  EXPECT_TRUE(fs::is_symlink(PathOf("dangling")));
  EXPECT_EQ(Contents(ReadFileBytes(PathOf("target.txt"))), "created");

  // Two links that point at each other must be refused with the system's loop error, and both stay
  // as they were.
  fs::create_symlink("loop-b", PathOf("loop-a"));
  fs::create_symlink("loop-a", PathOf("loop-b"));
  try {
    WriteFileAtomically(PathOf("loop-a"), AsBytes("x"));
    ADD_FAILURE() << "write succeeded";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot write '" + PathOf("loop-a") + "': Too many levels of symbolic links");
  }
  EXPECT_TRUE(fs::is_symlink(PathOf("loop-a")));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"dangling", "loop-a", "loop-b", "target.txt"}));
}

// MayFollowLink is a pure check. In a folder that is both sticky and world-writable, a link is
// followed only if it belongs to the follower or to the folder's owner, and root gets no
// exception. If either bit is missing, as in 0777, 01775 or 01770, any link is followed.
TEST(FileSystemLinks, SharedFoldersFollowOnlyTheFollowersOrTheFolderOwnersLinks) {
  constexpr uid_t kRoot = 0, kAlice = 1000, kMallory = 1001;
  const struct {
    mode_t folderMode;
    uid_t folderOwner, linkOwner, follower;
    bool follows;
  } cases[] = {
      {01777, kRoot, kMallory, kAlice, false},  // another user's link in /tmp
      {01777, kRoot, kMallory, kRoot, false},   // root is no exception
      {01777, kRoot, kAlice, kAlice, true},     // one's own link
      {01777, kRoot, kRoot, kAlice, true},      // the folder owner's link
      {01777, kMallory, kMallory, kAlice, true},
      {00777, kRoot, kMallory, kAlice, true},   // not sticky
      {01775, kRoot, kMallory, kAlice, true},   // sticky, but not world-writable
      {01770, kRoot, kMallory, kAlice, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.folderMode << std::dec << " folder " << c.folderOwner << " link "
                                    << c.linkOwner << " follower " << c.follower);
    EXPECT_EQ(MayFollowLink(c.folderMode, c.folderOwner, c.linkOwner, c.follower), c.follows);
  }
}

// A link another user planted in a shared folder, pointing at the saver's start-up file. Only root
// can give a link away, so the planting needs root.
TEST_F(FileSystemTest, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a link owned by another user";
  // 01777 makes the test folder sticky and world-writable, like /tmp.
  ASSERT_EQ(chmod(dir_.c_str(), 01777), 0);
  Create("profile", "echo hello\n");
  fs::create_symlink(PathOf("profile"), PathOf("out.docx"));
  // lchown gives the link itself, not its target, to another uid.
  ASSERT_EQ(lchown(PathOf("out.docx").c_str(), 4242, 4242), 0);
  try {
    WriteFileAtomically(PathOf("out.docx"), AsBytes("planted"));
    ADD_FAILURE() << "saved through the link";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot write '" + PathOf("out.docx") + "': it is a link that another user placed in a shared folder");
  }
  EXPECT_EQ(Contents(ReadFileBytes(PathOf("profile"))), "echo hello\n");
  EXPECT_TRUE(fs::is_symlink(PathOf("out.docx")));

  // The folder's owner may place links there for others.
  ASSERT_EQ(chown(dir_.c_str(), 4242, 4242), 0);
  // After the chown the link's owner is also the folder's owner, so the same link is now followed.
  WriteFileAtomically(PathOf("out.docx"), AsBytes("through"));
  EXPECT_EQ(Contents(ReadFileBytes(PathOf("profile"))), "through");
}

TEST_F(FileSystemTest, SavedFilesKeepNoSetuidAndPrivateFilesStayPrivate) {
  Create("tool", "#!/bin/sh\n", 06755);
  WriteFileAtomically(PathOf("tool"), AsBytes("#!/bin/sh\nid\n"));
  // A save drops the setuid and setgid bits from 06755 and keeps 0755.
  EXPECT_EQ(ModeOf(PathOf("tool")), 0755u);

  // The explicit mode 0600 applies to a file that did not exist before.
  WriteFileAtomically(PathOf("decrypted.txt"), AsBytes("salaries"), 0600);
  EXPECT_EQ(ModeOf(PathOf("decrypted.txt")), 0600u);
}

// Saving a group-writable file of another user's, which the saver cannot give back: the new file
// is the saver's, and nobody else may read it through the saver's group or the old bits.
TEST_F(FileSystemTest, AFileThatCannotBeGivenBackKeepsOnlyTheOwnersBits) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two other users";
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  Create("shared.txt", "draft", 0666);
  ASSERT_EQ(chown(PathOf("shared.txt").c_str(), 4242, 4242), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child drops to a third uid and gid with no supplementary groups. The folder's 0777 still
    // lets it create the new file.
    if (setgroups(0, nullptr) != 0 || setgid(4343) != 0 || setuid(4343) != 0) _exit(2);
    try {
      WriteFileAtomically(PathOf("shared.txt"), AsBytes("edited"));
    } catch (...) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  struct stat info;
  ASSERT_EQ(stat(PathOf("shared.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4343u);
  // Only the owner's bits survive, so the 0666 of the old file is not passed on to the saver's
  // group or to others.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(Contents(ReadFileBytes(PathOf("shared.txt"))), "edited");
}

// The test does not skip for root, so the refusal has to come from the 0444 mode bits rather than
// from an open that failed.
TEST_F(FileSystemTest, ReadOnlyTargetIsRefused) {
  Create("locked.txt", "keep me", 0444);
  try {
    WriteFileAtomically(PathOf("locked.txt"), AsBytes("overwritten"));
    ADD_FAILURE() << "write succeeded";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot write '" + PathOf("locked.txt") + "': the file is read-only");
  }
  EXPECT_EQ(Contents(ReadFileBytes(PathOf("locked.txt"))), "keep me");
  EXPECT_EQ(ModeOf(PathOf("locked.txt")), 0444u);
}

// Whether process `pid` has a file open inside `dir`: the save is under way.
bool HasFileOpenIn(pid_t pid, const std::string& dir) {
  std::error_code error;
  // Each entry under /proc/<pid>/fd is a link to an open file. If the process has gone, the
  // iteration errors and finds nothing.
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code linkError;
    const fs::path target = fs::read_symlink(entry.path(), linkError);
    // The trailing "/" keeps a sibling directory whose name merely starts with dir_ from matching.
    if (!linkError && target.string().rfind(dir + "/", 0) == 0) return true;
  }
  return false;
}

// A save killed half-way leaves the old target and nothing beside it: the unnamed temporary file
// vanishes with the process, even on SIGKILL; a named one is removed on SIGTERM and SIGINT.
TEST_F(FileSystemTest, InterruptedSaveLeavesNothingBehind) {
  struct Case {
    bool named;
    int signal;
  } cases[] = {{false, SIGKILL}, {false, SIGTERM}, {true, SIGTERM}, {true, SIGINT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.named ? "named" : "unnamed") + " temporary, signal " +
                 std::to_string(c.signal));
    Create("target.txt", "old contents");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Passing true disables unnamed temporary files, so the save has to use a named one.
      DisableUnnamedTemporaryFilesForTesting(c.named);
      // 256 MiB keeps the save running long enough for the signal to arrive in the middle of it.
      const std::vector<uint8_t> big(std::size_t{256} << 20, 'x');
      WriteFileAtomically(PathOf("target.txt"), big);
      _exit(0);
    }
    // Waits up to 20000 × 0.5 ms, that is 10 s, for the child to open a file in the directory.
    for (int wait = 0; wait < 20000 && !HasFileOpenIn(child, dir_); ++wait) usleep(500);
    kill(child, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that exited normally finished its save before the signal arrived, and the case
    // proves nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save finished before the signal";
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(Listing(), std::vector<std::string>{"target.txt"});
    EXPECT_EQ(Contents(ReadFileBytes(PathOf("target.txt"))), "old contents");
  }
}

TEST_F(FileSystemTest, ExistenceQueries) {
  Create("file.txt", "x");
  EXPECT_TRUE(FileExists(PathOf("file.txt")));
  EXPECT_FALSE(IsDirectory(PathOf("file.txt")));
  // A directory also counts as existing.
  EXPECT_TRUE(FileExists(dir_));
  EXPECT_TRUE(IsDirectory(dir_));
  EXPECT_FALSE(FileExists(PathOf("missing")));
  EXPECT_FALSE(IsDirectory(PathOf("missing")));
}

}  // namespace
}  // namespace zeda::platform
