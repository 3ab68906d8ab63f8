/*
 * Tests StagedFiles, which writes new contents for several target paths as hidden files beside
 * them and replaces the targets only when Commit is called. The fixture gives each test a fresh
 * directory from mkdtemp, removes it in TearDown, and offers helpers to create, read and list
 * files by name. The tests cover several behaviours: commit keeping modes and symlinks, a
 * discarded set leaving nothing behind, how modes are chosen, refusal of unwritable targets with
 * FileError, and cleanup when a signal stops the process.
 */
#include "platform/StagedFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace zeda::platform {
namespace {

namespace fs = std::filesystem;

// Views the text's own bytes without copying, so the span is valid only as long as the text is;
// here that is always a string literal.
std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class StagedFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, which is why this is a writable array and not a
    // pointer to a literal; on failure it returns null and the assertion ends SetUp.
    char name[] = "/tmp/zeda-staged-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  // remove_all also takes any hidden staged files, so a failed test does not leak into the next.
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }
  void Create(const std::string& name, std::string_view contents, mode_t mode = 0644) const {
    // The ofstream is a temporary, flushed and closed at the end of this statement, so the
    // contents are on disk before chmod runs.
    std::ofstream(PathOf(name), std::ios::binary) << contents;
    // chmod sets the mode exactly, unaffected by the umask applied when the file was created.
    chmod(PathOf(name).c_str(), mode);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Hidden files included.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    // directory_iterator skips "." and ".." but includes dot-files, so the hidden staged files are
    // counted; sorting makes listings comparable as vectors.
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
};

TEST_F(StagedFilesTest, TargetsChangeOnlyAtCommit) {
  Create("a.png", "old a", 0604);
  Create("real.png", "old real");
  fs::create_symlink("real.png", PathOf("link.png"));
  {
    StagedFiles files;
    files.Add(PathOf("a.png"), AsBytes("new a"));
    files.Add(PathOf("b.png"), AsBytes("new b"));
    files.Add(PathOf("link.png"), AsBytes("through the link"));
    // Written, under hidden names beside the targets.
    EXPECT_EQ(Listing().size(), 6u);
    EXPECT_EQ(Read("a.png"), "old a");
    EXPECT_FALSE(fs::exists(PathOf("b.png")));
    files.Commit();
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.png", "b.png", "link.png", "real.png"}));
  EXPECT_EQ(Read("a.png"), "new a");
  struct stat info;
  ASSERT_EQ(stat(PathOf("a.png").c_str(), &info), 0);
  // The replacement keeps the target's own mode 0604 rather than a default.
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(Read("b.png"), "new b");
  EXPECT_TRUE(fs::is_symlink(PathOf("link.png")));
  // Writing through the symlink replaced the file it points to, while the link itself stays a
  // link.
  EXPECT_EQ(Read("real.png"), "through the link");

  // Given up: nothing changes and nothing stays behind.
  {
    StagedFiles files;
    files.Add(PathOf("a.png"), AsBytes("newer a"));
    files.Add(PathOf("c.png"), AsBytes("c"));
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.png", "b.png", "link.png", "real.png"}));
  EXPECT_EQ(Read("a.png"), "new a");
}

// 06755 loses its set-id bits and becomes 0755; the new file gets the 0600 it asks for. umask
// returns the previous mask, which is restored after the commit.
TEST_F(StagedFilesTest, ReplacementsDropSetIdBitsAndNewFilesTakeTheModeAsked) {
  Create("setid.png", "old", 06755);
  const mode_t mask = umask(022);
  {
    StagedFiles files;
    files.Add(PathOf("setid.png"), AsBytes("new"));
    files.Add(PathOf("secret.png"), AsBytes("decrypted"), 0600);
    files.Commit();
  }
  umask(mask);
  struct stat info;
  ASSERT_EQ(stat(PathOf("setid.png").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  ASSERT_EQ(stat(PathOf("secret.png").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(StagedFilesTest, WhatStandsInTheWayIsRefusedBeforeWriting) {
  Create("locked.png", "keep", 0444);
  fs::create_directory(PathOf("folder.png"));
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"locked.png", "the file is read-only"},
      {"folder.png", "Is a directory"},
      {"missing/page.png", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case makes its own StagedFiles with first.png staged first, so the check after the loop
    // also shows that the refused set's earlier hidden file was removed.
    StagedFiles files;
    files.Add(PathOf("first.png"), AsBytes("first"));
    try {
      files.Add(PathOf(c.name), AsBytes("new"));
      ADD_FAILURE() << "added";
    } catch (const FileError& error) {
      EXPECT_EQ(error.what(), "cannot write '" + PathOf(c.name) + "': " + c.message);
      EXPECT_EQ(error.Path(), PathOf(c.name));
    }
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"folder.png", "locked.png"}));
  EXPECT_EQ(Read("locked.png"), "keep");
}

// A render stopped by a signal leaves neither its hidden files nor any target.
TEST_F(StagedFilesTest, StoppingSignalRemovesHiddenFiles) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Each signal is raised in a forked child, so only the child dies; the parent then inspects
    // the directory.
    if (child == 0) {
      StagedFiles files;
      files.Add(PathOf("one.png"), AsBytes("one"));
      files.Add(PathOf("two.png"), AsBytes("two"));
      ::kill(::getpid(), signal);
      // Reached only if the signal did not end the process, in which case WIFSIGNALED fails.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    // Empty: the signal stopped the child before any destructor or Commit, yet neither hidden
    // files nor targets remain.
    EXPECT_EQ(Listing(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace zeda::platform
