// Runs the built `zeda` program as a subprocess in a scratch folder and checks its output, exit
// status, stderr and the files it leaves behind.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/docx/OLECryptoContainer.h"
#include "tests/formats/docx/DocxFixture.h"

namespace {

namespace fs = std::filesystem;

// Outcome of one child run, filled in by Run after the child has exited; stdout and stderr are
// read back from scratch files, so each holds everything the child wrote.
struct Result {
  int exitCode = -1;  // -1 when killed by a signal
  std::string out;
  std::string err;
};

// Reads the whole file as raw bytes; a missing or unopenable path gives an empty string rather
// than an error, so tests that need absence check fs::exists instead; on a FIFO it blocks until
// the writer closes.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Binary mode keeps CR LF pairs and embedded NUL bytes exactly as given; an existing file is
// truncated first.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Splits on '\n' with getline, which drops the newline and does not add an empty entry after a
// final one, so "a\nb\n" and "a\nb" both give two lines; tests use the count to require one-line
// messages.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Checks only the byte pattern: the lead byte fixes a length of one to four, and each following
// byte must have the form 10xxxxxx.
bool IsValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // Examples: 0x41 gives 1, 0xC5 & 0xE0 == 0xC0 gives 2, 0xF0 gives 4; a stray continuation byte
    // such as 0x80, or 0xF8 to 0xFF, gives 0 and fails at once.
    size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    // Catches a sequence cut off at the end: "\xE2\x82" as the last two bytes gives n == 3 with
    // only two bytes left.
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// Each test gets a fresh scratch folder from mkdtemp, removed again in TearDown; Run starts the
// built binary inside it, so relative names in arguments and in P() refer to the same files.
class ZedaCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to live in a writable
    // std::string buffer.
    std::string pattern = (fs::temp_directory_path() / "zeda-cli-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // Removal is recursive and also takes nested output folders such as out/deeper.
  void TearDown() override { fs::remove_all(dir_); }

  // Joins a relative name onto the scratch folder; names with slashes such as "sub/a.txt" give
  // nested paths.
  fs::path P(const std::string& name) const { return dir_ / name; }

  // Runs zeda in the scratch folder with `input` on standard input; stdout and stderr go to files
  // so a large output cannot block the child.
  // `stdoutFd`, when given, is the child's standard output instead of the file read back.
  Result Run(const std::vector<std::string>& args, const std::string& input = {}, int stdoutFd = -1) {
    // The three redirection files sit in the scratch folder but are deleted before Run returns, so
    // they never show up in an Entries() snapshot taken before or after.
    const fs::path in = dir_ / ".stdin", out = dir_ / ".stdout", err = dir_ / ".stderr";
    // Written even when empty, so the child always has a readable standard input that reaches end
    // of file at once.
    WriteFile(in, input);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Relative paths in `args` are resolved from the scratch folder; status 127 marks a child
      // that never reached the program.
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      const int fdIn = ::open(in.c_str(), O_RDONLY);
      // A caller's descriptor is inherited across fork and used as is, for example /dev/full or a
      // pipe with no reader; the stdout file is then never created and result.out reads back
      // empty.
      const int fdOut = stdoutFd >= 0 ? stdoutFd : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Standard error always goes to a regular file, so the program never sees a terminal there;
      // the batch test relies on this to expect no progress line.
      const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fdIn, 0);
      ::dup2(fdOut, 1);
      ::dup2(fdErr, 2);
      // argv[0] is the binary path, then the arguments, then the terminating null pointer execv
      // requires; the const_cast only satisfies execv's char* signature.
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(ZEDA_BINARY));
      for (auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(ZEDA_BINARY, argv.data());
      ::_exit(127);
    }
    // waitpid blocks with no timeout, so a child that hangs hangs the test; the broken-package
    // test measures the time around Run itself.
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result result;
    // Only a normal exit yields a status; death by a signal such as SIGPIPE becomes -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after the child has exited, so both files are complete.
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    // Cleanup keeps the next Run and any Entries() comparison free of the redirection files.
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return result;
  }

  // What the scratch folder holds, to catch temporary files left behind.
  std::set<std::string> Entries() const {
    // Top-level names only, not recursive; a std::set makes comparisons independent of directory
    // order.
    std::set<std::string> names;
    for (auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path dir_;
};

// Sanitizer reports end the process with a non-zero status, but say so for the log.
void ExpectNoSanitizerReport(const Result& r) {
  // These two substrings are what the sanitizer runtimes print in their reports, so finding either
  // means a report reached stderr even if the exit status alone would not say which check fired.
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

// --version must print exactly one line; each help form exits 0 with a usage text; malformed
// command lines exit 2, kept apart from the status 1 the other tests expect for failures on files.
TEST_F(ZedaCli, VersionAndHelp) {
  auto version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // ZEDA_VERSION must be a string literal, since it is joined to the neighbours at compile time.
  EXPECT_EQ(version.out, "zeda " ZEDA_VERSION "\n");

  // Spelling out the first element's type lets the braced list deduce as a list of string vectors;
  // the loop variable is a copy.
  for (std::vector<std::string> args : {std::vector<std::string>{"--help"}, {"convert", "--help"}, {"info", "--help"},
                                        {"dump", "--help"}}) {
    auto r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << args.back();
    // rfind(prefix, 0) == 0 is a starts-with test: searching backwards from position 0 can only
    // match at the very start.
    EXPECT_EQ(r.out.rfind("Usage: zeda", 0), 0u) << r.out;
  }
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"frobnicate"}, {"convert", "a.txt"},
                                        {"convert", "a.txt", "b.txt", "--to", "pdf"}, {"info", "--bogus", "a"}}) {
    auto r = Run(args);
    EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args);
    EXPECT_FALSE(r.err.empty());
  }
}

// The text mixes two-, three- and four-byte UTF-8 sequences, an empty paragraph between two CR LF
// pairs and a last line with no break, so any change in encoding or paragraph handling alters the
// bytes.
TEST_F(ZedaCli, TextRoundTripIsByteIdentical) {
  // The plain-text exporter writes CR LF between paragraphs and no final break, so this is the
  // shape of file that survives unchanged.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e\r\n\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\r\n\r\nlast line";
  WriteFile(P("in.txt"), text);
  auto r = Run({"convert", "in.txt", "out.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // An empty stderr also rules out warnings on a clean round trip.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(P("out.txt")), text);
  // Replacing an existing output works too and leaves no temporary file.
  r = Run({"convert", "in.txt", "out.txt", "--to", "txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(P("out.txt")), text);
  // Exactly the two names: a temporary file left beside the output would add a third entry.
  EXPECT_EQ(Entries(), (std::set<std::string>{"in.txt", "out.txt"}));
}

TEST_F(ZedaCli, StandardInputAndOutput) {
  const std::string text = "one\r\ntwo \xE2\x82\xAC";
  // "-" stands for standard input or output; with both, the format comes from nothing but the
  // piped bytes.
  auto r = Run({"convert", "-", "-"}, text);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, text);

  WriteFile(P("in.txt"), text);
  r = Run({"convert", "in.txt", "-", "--to", "txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, text);

  // --from is given because "-" has no extension to choose an importer from.
  r = Run({"convert", "-", "piped.txt", "--from", "txt"}, text);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(P("piped.txt")), text);

  // Nothing to detect a format from: still an empty text, not an error.
  r = Run({"convert", "-", "-"}, "");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");

  // Dump lists each paragraph with its runs and mark, then sections with inclusive paragraph
  // ranges, so two paragraphs give "0..1".
  r = Run({"dump", "-"}, "a\r\nb");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "paragraph 0 style \"Normal\"\n  text \"a\" style \"Default Paragraph Font\"\n  paragraph-mark style \"Default Paragraph Font\"\n"
            "paragraph 1 style \"Normal\"\n  text \"b\" style \"Default Paragraph Font\"\n  paragraph-mark style \"Default Paragraph Font\"\n"
            "section 0 paragraphs 0..1 headers none footers none\n");
}

// One refused command: what the single stderr line must name and contain, and which output path
// must not change.
struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  const char* namedFile;   // the file the error line must name
  const char* reasonPart;  // a piece of the reason
  const char* output;      // the output path that must be absent or untouched
  bool outputExists;       // whether the output exists beforehand (and must survive unchanged)
};

TEST_F(ZedaCli, FailuresReportOneLineAndLeaveOutputAlone) {
  // The case with an empty output path has no output to protect; with outputExists false only the
  // Entries() snapshot guards against stray files.
  const std::vector<FailureCase> cases = {
      {"missing input",
       {"convert", "missing.txt", "new.txt"},
       "missing.txt",
       "No such file",
       "new.txt",
       false},
      {"missing input onto existing output",
       {"convert", "missing.txt", "keep.txt"},
       "missing.txt",
       "No such file",
       "keep.txt",
       true},
      {"unsupported --to onto existing output",
       {"convert", "in.txt", "keep.txt", "--to", "rtf"},
       "keep.txt",
       "File format is not supported",
       "keep.txt",
       true},
      {"unsupported output extension",
       {"convert", "in.txt", "new.rtf"},
       "new.rtf",
       "File format is not supported",
       "new.rtf",
       false},
      {"unsupported --from",
       {"convert", "in.txt", "new.txt", "--from", "html"},
       "in.txt",
       "File format is not supported",
       "new.txt",
       false},
      {"unknown output extension", {"convert", "in.txt", "new.xyz"}, "new.xyz", "--to", "new.xyz", false},
      {"output folder missing",
       {"convert", "in.txt", "nodir/out.txt"},
       "nodir/out.txt",
       "No such file",
       "nodir/out.txt",
       false},
      {"output under a regular file",
       {"convert", "in.txt", "in.txt/out.txt"},
       "in.txt/out.txt",
       "Not a directory",
       "in.txt/out.txt",
       false},
      {"output is a folder",
       {"convert", "in.txt", "folder", "--to", "txt"},
       "folder",
       "Is a directory",
       "",
       false},
      {"folder as input", {"convert", "folder", "new.txt"}, "folder", "Is a directory", "new.txt", false},
      {"folder for info", {"info", "folder"}, "folder", "Is a directory", "", false},
      // An encoding the decoder does not know makes the importer report damaged content.
      {"damaged input",
       {"convert", "in.txt", "keep.txt", "--encoding", "no-such-encoding"},
       "in.txt",
       "no-such-encoding",
       "keep.txt",
       true},
      {"unwritable output encoding",
       {"convert", "in.txt", "keep.txt", "--output-encoding", "ASCII"},
       "keep.txt",
       "cannot be saved",
       "keep.txt",
       true},
      // Suffixes that would drop or replace what the encoding cannot hold are refused, not obeyed.
      {"//IGNORE output encoding",
       {"convert", "in.txt", "keep.txt", "--output-encoding", "ISO-8859-2//IGNORE"},
       "keep.txt",
       "//IGNORE and //TRANSLIT are not accepted",
       "keep.txt",
       true},
      {"//TRANSLIT output encoding",
       {"convert", "in.txt", "keep.txt", "--output-encoding", "ASCII//TRANSLIT"},
       "keep.txt",
       "//IGNORE and //TRANSLIT are not accepted",
       "keep.txt",
       true},
      {"//IGNORE input encoding",
       {"convert", "in.txt", "keep.txt", "--encoding", "UTF-8//IGNORE"},
       "in.txt",
       "//IGNORE and //TRANSLIT are not accepted",
       "keep.txt",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is rebuilt for every case, so a keep.txt or folder left by an earlier case cannot
    // change the snapshot of a later one.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    // The input holds a two-byte UTF-8 sequence, a character ASCII cannot hold, which the "cannot
    // be saved" case depends on.
    WriteFile(P("in.txt"), "text \xC3\xA9");
    // Lets "folder" serve as an input, an info target and an output that is a directory.
    fs::create_directory(P("folder"));
    const std::string previous = "previous content";
    // Written before the snapshot, so a pre-existing output counts as part of the expected state.
    if (c.outputExists) WriteFile(P(c.output), previous);
    const auto before = Entries();

    auto r = Run(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    auto lines = Lines(r.err);
    // ASSERT leaves the whole test at the first case with a wrong line count; later cases are then
    // not run.
    ASSERT_EQ(lines.size(), 1u) << r.err;
    // Starts-with check on the named file followed by ": ", so the reason has to come after the
    // name.
    EXPECT_EQ(lines[0].rfind(std::string("zeda: ") + c.namedFile + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.reasonPart), std::string::npos) << lines[0];
    if (c.outputExists) {
      EXPECT_EQ(ReadFile(P(c.output)), previous);
    }
    // Covers cases with no output to compare: a created "nodir" folder or a partial output file
    // would add a name.
    EXPECT_EQ(Entries(), before);
  }
}

// "ř" cannot be written in ISO-8859-1: with //IGNORE the encoder once ran past its input (a
// negative size under the sanitizer, an endless loop without it).
TEST_F(ZedaCli, IgnoreSuffixOnUnencodableTextFailsAtOnce) {
  // 100000 plain bytes come before the character the encoding cannot hold, so the encoder has a
  // long run to cross before it meets it.
  WriteFile(P("in.txt"), std::string(100000, 'a') + "\xC5\x99");
  auto r = Run({"convert", "in.txt", "out.txt", "--output-encoding", "ISO-8859-1//IGNORE"});
  ExpectNoSanitizerReport(r);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("not accepted"), std::string::npos) << r.err;
  // The refusal must come before any output file exists.
  EXPECT_FALSE(fs::exists(P("out.txt")));
}

TEST_F(ZedaCli, SavingOntoAReadOnlyFileOrThroughALinkOrIntoAFifo) {
  WriteFile(P("in.txt"), "new text");
  WriteFile(P("locked.txt"), "old text");
  // Only read bits remain, so the program must detect the read-only target and keep its content.
  fs::permissions(P("locked.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto r = Run({"convert", "in.txt", "locked.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "zeda: locked.txt: cannot write: the file is read-only\n");
  EXPECT_EQ(ReadFile(P("locked.txt")), "old text");

  // The link's relative target resolves inside the scratch folder; the write must go through the
  // link and create created.txt while the link itself stays a link.
  fs::create_symlink("created.txt", P("dangling"));
  r = Run({"convert", "in.txt", "dangling", "--to", "txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(P("dangling")));
  EXPECT_EQ(ReadFile(P("created.txt")), "new text");

  // Opening a FIFO blocks until both ends are open, so the reader thread must start before Run,
  // which otherwise waits forever on a child stuck in its open.
  ASSERT_EQ(::mkfifo(P("fifo").c_str(), 0644), 0);
  std::string received;
  std::thread reader([&] { received = ReadFile(P("fifo")); });
  r = Run({"convert", "in.txt", "fifo", "--to", "txt"});
  // Joined after Run: the reader sees end of file only when the child closes its write end.
  reader.join();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(received, "new text");
  // The FIFO must still be a FIFO afterwards, so the program wrote into it rather than replacing
  // it.
  EXPECT_EQ(fs::status(P("fifo")).type(), fs::file_type::fifo);
}

// Bytes that are not UTF-8 in a UTF-8 file load as U+FFFD, and the user is told how many and where.
TEST_F(ZedaCli, ReplacedBytesAreReportedAsAWarning) {
  // Byte offsets from 0: two bytes of valid UTF-8 plus the ten of " is fine, " put 0xFF at byte
  // 12, the offset the warning reports.
  WriteFile(P("in.txt"), "\xC5\x99 is fine, \xFF is not");
  auto r = Run({"info", "in.txt", "--encoding", "UTF-8"});
  // Replaced bytes are only a warning: info still exits 0.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(
      r.err,
      "zeda: in.txt: warning: 1 malformed byte sequence in UTF-8 text replaced by U+FFFD (the first at byte "
      "12)\n");
}

TEST_F(ZedaCli, MessagesNameWhatFailedAndStayOnOneLine) {
  // A name that would split the line or drive the terminal.
  auto r = Run({"info", "bad\nname\x1B[31m\xC2\x9B.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "zeda: bad\\nname\\x1B[31m\\xC2\\x9B.txt: cannot open: No such file or directory\n");

  WriteFile(P("in.txt"), "text");
  // An empty --outdir value is shown quoted as '' so the message still names something.
  r = Run({"convert", "--to", "txt", "--outdir", "", "in.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("zeda: '': cannot create the output folder", 0), 0u) << r.err;

  // A full standard output, for stdio and for direct writes alike.
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  // Covers output written through stdio (help, version) and written directly (conversion to "-"),
  // all with the same message and status 1.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"--version"},
                                               {"info", "in.txt"},
                                               {"dump", "in.txt"},
                                               {"convert", "in.txt", "-"}}) {
    SCOPED_TRACE(args[0]);
    r = Run(args, {}, full);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "zeda: <stdout>: cannot write: No space left on device\n");
  }
  ::close(full);

  // A reader that went away: a message and a failure, not death by SIGPIPE.
  int pipeFds[2];
  // The read end is closed before the child starts, so its first write fails; Run's -1 would show
  // death by SIGPIPE instead of the expected status 1.
  ASSERT_EQ(::pipe(pipeFds), 0);
  ::close(pipeFds[0]);
  // The child gets the write end as stdout; the parent's copy is closed once the child has exited.
  r = Run({"dump", "in.txt"}, {}, pipeFds[1]);
  ::close(pipeFds[1]);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "zeda: <stdout>: cannot write: Broken pipe\n");
}

// A text that could not be read at all leaves nothing to keep: --partial does not turn the failure
// into an empty "converted" file.
TEST_F(ZedaCli, UnreadableInputFailsEvenWithPartial) {
  // With an unknown input encoding there is nothing readable, so --partial must still fail with
  // one line and create no output.
  WriteFile(P("in.txt"), "text");
  auto r = Run({"convert", "in.txt", "out.txt", "--encoding", "no-such-encoding", "--partial"});
  EXPECT_EQ(r.exitCode, 1);
  auto lines = Lines(r.err);
  ASSERT_EQ(lines.size(), 1u) << r.err;
  EXPECT_EQ(lines[0].rfind("zeda: in.txt: ", 0), 0u) << lines[0];
  EXPECT_FALSE(fs::exists(P("out.txt")));
}

TEST_F(ZedaCli, EncodingsOnEachSide) {
  // A single 0xE9 byte, valid only in a one-byte encoding such as the one named below.
  WriteFile(P("latin1.txt"), "caf\xE9");
  // Despite its name, utf8.txt is written as UTF-16LE, which the expected bytes below show.
  auto r = Run({"convert", "latin1.txt", "utf8.txt", "--encoding", "ISO-8859-1", "--output-encoding", "UTF-16LE"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // An explicitly chosen UTF-16 output gets its byte-order mark.
  EXPECT_EQ(ReadFile(P("utf8.txt")), std::string("\xFF\xFE" "c\0a\0f\0\xE9\0", 10));

  // info reports the encoding the text was read with, here the one forced by --encoding.
  r = Run({"info", "latin1.txt", "--encoding", "ISO-8859-1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("encoding: ISO-8859-1\n"), std::string::npos) << r.out;
}

// A batch goes on past failures; the exit status is 1 when any input failed.
TEST_F(ZedaCli, BatchConvertsTheGoodFilesAndCountsFailures) {
  WriteFile(P("a.txt"), "alpha");
  WriteFile(P("b.text"), "beta\r\nsecond");
  fs::create_directory(P("sub"));
  WriteFile(P("sub/a.txt"), "same name as a.txt");
  // The output name keeps the base name and takes the --to extension, so b.text becomes b.txt;
  // sub/a.txt would produce a second a.txt and is the second failure the stderr check expects.
  auto r = Run({"convert", "--to", "txt", "--outdir", "out/deeper", "a.txt", "missing.txt", "b.text", "sub/a.txt"});
  EXPECT_EQ(r.exitCode, 1);
  // out/deeper did not exist, so both folder levels must have been created.
  EXPECT_EQ(ReadFile(P("out/deeper/a.txt")), "alpha");
  EXPECT_EQ(ReadFile(P("out/deeper/b.txt")), "beta\r\nsecond");
  std::set<std::string> written;
  for (auto& entry : fs::directory_iterator(P("out/deeper"))) written.insert(entry.path().filename().string());
  EXPECT_EQ(written, (std::set<std::string>{"a.txt", "b.txt"}));

  auto lines = Lines(r.err);
  // Three lines: the two failures in argument order, then the summary with no trailing newline
  // left after Lines.
  ASSERT_EQ(lines.size(), 3u) << r.err;
  EXPECT_EQ(lines[0].rfind("zeda: missing.txt: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("zeda: sub/a.txt: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "2 converted, 2 failed");
  // No progress line when stderr is not a terminal.
  EXPECT_EQ(r.err.find('\r'), std::string::npos);

  // A single file given with --outdir still prints the summary line.
  r = Run({"convert", "--to", "txt", "--outdir", "out", "a.txt"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "1 converted, 0 failed\n");

  // An unsupported target format fails the batch with status 1.
  r = Run({"convert", "--to", "rtf", "--outdir", "out2", "a.txt"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("File format is not supported"), std::string::npos);
}

TEST_F(ZedaCli, InfoReportsStableKeysAndCounts) {
  // Characters count code points of text only: "Hello" 5, "W\u00f6rld" 5, an emoji and "x" 2.
  WriteFile(P("three.txt"), "Hello\r\nW\xC3\xB6rld\r\n\xF0\x9F\x98\x80x");
  auto r = Run({"info", "three.txt", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Keys and their order are fixed; fieldTypes is an empty object when there are no fields.
  EXPECT_EQ(r.out,
            "{\n"
            "  \"format\": \"txt\",\n"
            "  \"encoding\": \"UTF-8\",\n"
            "  \"encrypted\": false,\n"
            "  \"characters\": 12,\n"
            "  \"paragraphs\": 3,\n"
            "  \"sections\": 1,\n"
            "  \"headers\": 0,\n"
            "  \"footers\": 0,\n"
            "  \"footnotes\": 0,\n"
            "  \"endnotes\": 0,\n"
            "  \"tables\": 0,\n"
            "  \"fields\": 0,\n"
            "  \"fieldTypes\": {},\n"
            "  \"bookmarks\": 0,\n"
            "  \"pictures\": 0,\n"
            "  \"pages\": 1\n"
            "}\n");

  r = Run({"info", "three.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The plain form has no fieldTypes line; the Word test shows types appended to the fields line
  // as NAME=count.
  EXPECT_EQ(r.out,
            "format: txt\nencoding: UTF-8\nencrypted: no\ncharacters: 12\nparagraphs: 3\nsections: 1\nheaders: 0\nfooters: 0\n"
            "footnotes: 0\nendnotes: 0\ntables: 0\nfields: 0\n"
            "bookmarks: 0\npictures: 0\npages: 1\n");

  // A file whose extension says nothing is still read as plain text.
  WriteFile(P("notes"), "");
  // An empty file with no extension is still one paragraph of zero characters.
  r = Run({"info", "notes", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"paragraphs\": 1,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"characters\": 0,"), std::string::npos) << r.out;
}

TEST_F(ZedaCli, DumpOfThreeParagraphs) {
  WriteFile(P("three.txt"), "First \"one\"\r\n\r\nTab\there\x01");
  auto r = Run({"dump", "three.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "paragraph 0 style \"Normal\"\n"
            "  text \"First \\\"one\\\"\" style \"Default Paragraph Font\"\n"
            "  paragraph-mark style \"Default Paragraph Font\"\n"
            "paragraph 1 style \"Normal\"\n"
            "  paragraph-mark style \"Default Paragraph Font\"\n"
            "paragraph 2 style \"Normal\"\n"
            "  text \"Tab\\u0009here\\u0001\" style \"Default Paragraph Font\"\n"
            "  paragraph-mark style \"Default Paragraph Font\"\n"
            "section 0 paragraphs 0..2 headers none footers none\n");

  r = Run({"dump", "three.txt", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"text\": \"Tab\\u0009here\\u0001\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"sections\": [\n    {\n      \"firstParagraph\": 0,\n      \"lastParagraph\": 2,\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"fields\": [],\n  \"bookmarks\": [],\n  \"headers\": [],\n  \"footers\": [],\n"
                       "  \"footnotes\": [],\n  \"endnotes\": []\n}\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"style\": \"Normal\",\n      \"properties\": {},\n      \"runs\": ["), std::string::npos) << r.out;

  // --styles lists paragraph and character styles instead of paragraphs.
  r = Run({"dump", "three.txt", "--styles"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "paragraph-style 0 \"Normal\"\ncharacter-style 0 \"Default Paragraph Font\" semihidden\n");
  r = Run({"dump", "three.txt", "--styles", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"name\": \"Normal\",\n      \"parent\": null,"), std::string::npos) << r.out;
  // Only dump knows the option.
  EXPECT_NE(Run({"info", "three.txt", "--styles"}).exitCode, 0);
}

TEST_F(ZedaCli, HostileBytesDoNotCrash) {
  // A fixed seed makes the random bytes the same on every run, so a failure can be reproduced.
  std::mt19937 random(12345);
  std::string binary(64 * 1024, '\0');
  for (char& ch : binary) ch = static_cast<char>(random() & 0xFF);
  // Forces a NUL near the start whatever the generator produced.
  binary[10] = '\0';
  WriteFile(P("binary.txt"), binary);
  WriteFile(P("binary.bin"), binary);
  // Truncated sequences, overlong forms, encoded surrogates, bytes that never occur in UTF-8.
  static constexpr char kInvalid[] = "ok \xC3 \xE2\x82 \xC0\xAF \xED\xA0\x80 \xFF\xFE end\0x";
  // sizeof - 1 drops only the literal's own terminator; the embedded NUL and the "x" after it stay
  // in the file.
  WriteFile(P("invalid.txt"), std::string(kInvalid, sizeof kInvalid - 1));

  // The same bytes under .txt and .bin, with and without a forced UTF-8 decoding; every command
  // must exit 0, trigger no sanitizer report and write valid UTF-8 to stdout.
  const std::vector<std::vector<std::string>> commands = {
      {"convert", "binary.txt", "out1.txt"},
      {"convert", "binary.bin", "out2.txt"},
      {"convert", "invalid.txt", "out3.txt"},
      {"convert", "invalid.txt", "out4.txt", "--encoding", "UTF-8"},
      {"dump", "binary.txt", "--json"},
      {"dump", "invalid.txt", "--json", "--encoding", "UTF-8"},
      {"dump", "invalid.txt"},
      {"info", "binary.bin", "--json"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectNoSanitizerReport(r);
    // Conversions to a file leave stdout empty, which also passes.
    EXPECT_TRUE(IsValidUtf8(r.out));
  }
  // Malformed UTF-8 becomes U+FFFD and the rest, NUL included, comes through. (The dump shows
  // U+FFFD in a run of its own when the default font lacks it and another font has it.)
  auto r = Run({"convert", "invalid.txt", "out5.txt", "--encoding", "UTF-8"});
  // EF BF BD is U+FFFD in UTF-8, so "ok " must be directly followed by a replacement.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string converted = ReadFile(P("out5.txt"));
  EXPECT_NE(converted.find("ok \xEF\xBF\xBD"), std::string::npos);
  // The length 5 is needed: a plain literal would end at the NUL and search only for "end".
  EXPECT_NE(converted.find(std::string("end\0x", 5)), std::string::npos);
}

}  // namespace

// A document with a text run, a drawing, a hyperlink and a comments part: text export keeps only
// the text, while info counts the hyperlink field and the skipped drawing and comment.
TEST_F(ZedaCli, ReadsWordDocuments) {
  using namespace zeda::docx::testing;
  const auto bytes = MakeDocx(
      "<w:p><w:r><w:t>Hello</w:t></w:r><w:r><w:drawing/></w:r></w:p>"
      "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>",
      {{"comments.xml", Part("comments", "<w:comment w:id=\"0\"><w:p/></w:comment>")}});
  WriteFile(P("in.docx"), std::string(bytes.begin(), bytes.end()));
  auto r = Run({"convert", "in.docx", "out.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(P("out.txt")), "Hello\r\nlink");
  r = Run({"info", "in.docx"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("format: docx\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("fields: 1 HYPERLINK=1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("skipped: drawings=1 comments=1\n"), std::string::npos) << r.out;
  r = Run({"dump", "in.docx"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"Hello\""), std::string::npos) << r.out;
  // A damaged package is refused in one line.
  WriteFile(P("bad.docx"), std::string(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)));
  r = Run({"convert", "bad.docx", "out2.txt"});
  EXPECT_NE(r.exitCode, 0);
  // Exactly one newline in stderr means exactly one message line.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(fs::exists(P("out2.txt")));
  ExpectNoSanitizerReport(r);

  // Written back as DOCX and read again; from plain text too.
  r = Run({"convert", "in.docx", "again.docx"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Run({"convert", "again.docx", "again.txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(P("again.txt")), "Hello\r\nlink");
  // LF-separated input with a trailing break and a double space; after a trip through DOCX the
  // text comes back with CR LF between paragraphs, no final break and both spaces kept.
  WriteFile(P("plain.txt"), "one\ntwo  spaces\n");
  r = Run({"convert", "plain.txt", "plain.docx"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Run({"convert", "plain.docx", "-", "--to", "txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "one\r\ntwo  spaces");
  ExpectNoSanitizerReport(r);
}

// Each broken package is refused, or read only with --partial, in one line that says what was
// wrong; none of them takes long. Faults come after enough paragraphs for the reader to have handed
// some over, so --partial has something to keep.
TEST_F(ZedaCli, BrokenWordDocumentsSayWhatIsWrong) {
  using namespace zeda::docx::testing;
  // Concatenates `count` copies of `piece`.
  const auto repeat = [](const std::string& piece, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += piece;
    return out;
  };
  // Thirty good paragraphs precede each fault, the text --partial is expected to keep.
  const std::string before = repeat("<w:p><w:r><w:t>before</w:t></w:r></w:p>", 30);
  // Builds a package of only the package relationships and a given main part, for faults in the
  // main part's own bytes.
  const auto withMain = [](const std::string& xml) { return Zip({{"_rels/.rels", PackageRels()}, {"word/document.xml", xml}}); };
  std::string attributes;
  // 100000 attributes named a0, a1 and so on, each with an empty value, far above the reported
  // limit of 1024.
  for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
  // The code units are copied as raw bytes in the host's byte order.
  std::u32string utf32 = U"<?xml version=\"1.0\" encoding=\"UTF-32\"?><w:document/>";
  // Entities that refer to other entities, declared in a DOCTYPE and joined to DocumentXml's
  // output from its 38th character on.
  std::string doctype =
      "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>" +
      DocumentXml("<w:p><w:r><w:t>&b;</w:t></w:r></w:p>").substr(38);
  // An embedded NUL inside element text; its length is taken with sizeof - 1 where it is used.
  static constexpr char kNul[] = "<w:p><w:r><w:t>a\0b</w:t></w:r></w:p>";
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int exitCode;
    const char* message;     // on stderr; "" for none
    const char* partialKeeps;  // what --partial writes out; null when even it is refused
  };
  // Only the 10.5 MB text succeeds; the faults after the thirty paragraphs are kept with
  // --partial, while faults in the package or encoding are refused even then.
  const Case cases[] = {
      {"a text of 10.5 MB", MakeDocx("<w:p><w:r><w:t>" + std::string(10'500'000, 'x') + "</w:t></w:r></w:p>"), 0, "",
       nullptr},
      {"a character reference XML forbids", MakeDocx(before + "<w:p><w:r><w:t>x&#1;y</w:t></w:r></w:p>"), 1,
       ": a character XML does not allow", "before"},
      {"300 levels", MakeDocx(before + repeat("<w:sdt><w:sdtContent>", 150)), 1,
       ": elements nested deeper than 256 levels", "before"},
      {"100,000 attributes", MakeDocx(before + "<w:p><w:r><w:t" + attributes + ">x</w:t></w:r></w:p>"), 1,
       ": an element with more than 1024 attributes", "before"},
      {"an empty file", {}, 1, "Invalid OpenXml file: the file is empty", nullptr},
      {"a ZIP of its end record", {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1,
       "Invalid OpenXml file: the package holds no main document part", nullptr},
      {"an empty main part", withMain(""), 1, "Invalid OpenXml file: word/document.xml is empty", nullptr},
      {"a main part that is not XML", withMain("hello"), 1,
       "Invalid OpenXml file: word/document.xml is damaged at line 1, column 1: no XML element", nullptr},
      {"a main part of whitespace", withMain("\xEF\xBB\xBF  \n"), 1, "Invalid OpenXml file: word/document.xml", nullptr},
      {"UTF-32", withMain(std::string(reinterpret_cast<const char*>(utf32.data()), utf32.size() * 4)), 1,
       "Invalid OpenXml file: word/document.xml is in UTF-32", nullptr},
      {"UTF-7", withMain("<?xml version=\"1.0\" encoding=\"UTF-7\"?>+ADw-w:document/+AD4-"), 1,
       "word/document.xml is in the encoding 'UTF-7'", nullptr},
      {"a DTD with entities", withMain(doctype), 1, "a document type declaration (DTD)", nullptr},
      {"invalid UTF-8", withMain(DocumentXml("<w:p><w:r><w:t>\xC3\x28</w:t></w:r></w:p>")), 1,
       "bytes that are not UTF-8", nullptr},
      {"a NUL byte", withMain(DocumentXml(std::string(kNul, sizeof kNul - 1))), 1,
       "a character XML does not allow", nullptr},
      {"a duplicate attribute", withMain(DocumentXml("<w:p w:rsidR=\"1\" w:rsidR=\"2\"/>")), 1,
       "an attribute given twice", nullptr},
      {"a root that is no document", withMain(Part("body", "<w:p/>")), 1,
       "Invalid OpenXml file: word/document.xml is not a document (its first element is 'body')", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(P("in.docx"), std::string(c.bytes.begin(), c.bytes.end()));
    // Removed each time so the existence check below reflects this run only.
    fs::remove(P("out.txt"));
    const auto start = std::chrono::steady_clock::now();
    Result r = Run({"convert", "in.docx", "out.txt"});
    // Each run must finish within 20 seconds, so huge or deeply nested inputs cannot hang the
    // reader.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ExpectNoSanitizerReport(r);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // An output file exists exactly when the run succeeded.
    EXPECT_EQ(fs::exists(P("out.txt")), c.exitCode == 0);
    // An empty message means stderr must be empty.
    if (*c.message == '\0') {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err.rfind("zeda: in.docx: Invalid OpenXml file: ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // A successful case has nothing for --partial to recover.
    if (c.exitCode == 0) {
      EXPECT_GE(fs::file_size(P("out.txt")), 10'500'000u);
      continue;
    }
    r = Run({"convert", "in.docx", "out.txt", "--partial"});
    // A null partialKeeps means --partial must still fail with status 1.
    if (!c.partialKeeps) {
      EXPECT_EQ(r.exitCode, 1) << r.err;
      continue;
    }
    // With --partial the same fault becomes a warning, the exit is 0 and the output holds the text
    // read before it.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.rfind("zeda: in.docx: warning: Invalid OpenXml file: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(ReadFile(P("out.txt")).find(c.partialKeeps), std::string::npos);
  }
}

TEST_F(ZedaCli, EncryptedDocumentsOpenWithTheirPassword) {
  using namespace zeda::docx::testing;
  const auto plain = MakeDocx("<w:p><w:r><w:t>Salaries</w:t></w:r></w:p>");
  // The password holds a non-ASCII character, so it must pass through arguments, the environment
  // and a terminal unchanged.
  const auto encrypted = zeda::docx::OLECryptoContainer::Encrypt(plain, u"s3cret ř");
  WriteFile(P("locked.docx"), std::string(encrypted.begin(), encrypted.end()));
  struct Case {
    std::vector<std::string> args;
    const char* environment;  // ZEDA_PASSWORD, when set
    int exitCode;
    const char* message;  // on stderr
  };
  const Case cases[] = {
      {{"convert", "locked.docx", "out.txt"}, nullptr, 1, "The document is encrypted; a password is needed to open it"},
      {{"info", "locked.docx", "--password", "s3cret"}, nullptr, 1, "The password is incorrect."},
      {{"convert", "locked.docx", "out.txt", "--password", "s3cret ř"}, nullptr, 0,
       "warning: the output is not encrypted: txt cannot keep a password"},
      {{"convert", "locked.docx", "-", "--to", "txt"}, "s3cret ř", 0, "warning"},
      {{"convert", "locked.docx", "again.docx", "--password=s3cret ř"}, nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    // Set in this process just before Run, so the child inherits it through fork and execv; unset
    // right after so later cases run without it.
    if (c.environment) ::setenv("ZEDA_PASSWORD", c.environment, 1);
    const Result r = Run(c.args);
    ::unsetenv("ZEDA_PASSWORD");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // An empty message is found at position 0 in any string, so for that case only the line count
    // is checked.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // For the convert cases args[2] is the output; "-" means the decrypted text went to stdout.
    if (c.exitCode == 0 && c.args[2] == "-") {
      EXPECT_EQ(r.out, "Salaries");
    }
    ExpectNoSanitizerReport(r);
  }
  // Written by the third case; the first case fails before creating out.txt.
  EXPECT_EQ(ReadFile(P("out.txt")), "Salaries");
  const Result info = Run({"info", "locked.docx", "--password", "s3cret ř"});
  EXPECT_NE(info.out.find("encrypted: yes\n"), std::string::npos) << info.out;
  // Saved as DOCX it stays encrypted with the same password.
  EXPECT_EQ(ReadFile(P("again.docx")).substr(0, 4), "\xD0\xCF\x11\xE0");
  // Opening again.docx needs the same password, showing the encryption survived the save.
  const Result again = Run({"convert", "again.docx", "-", "--to", "txt", "--password", "s3cret ř"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "Salaries");
}

// Passwords that other users cannot see: from a descriptor, or typed at a terminal without echo.
// What is decrypted is written for its owner's eyes only.
TEST_F(ZedaCli, PasswordsFromADescriptorOrTheTerminal) {
  using namespace zeda::docx::testing;
  const auto plain = MakeDocx("<w:p><w:r><w:t>Salaries</w:t></w:r></w:p>");
  const auto encrypted = zeda::docx::OLECryptoContainer::Encrypt(plain, u"s3cret ř");
  WriteFile(P("locked.docx"), std::string(encrypted.begin(), encrypted.end()));
  // Only permission bits are kept, so the comparison ignores file type and special bits.
  const auto modeOf = [&](const std::string& name) { return fs::status(P(name)).permissions() & fs::perms::mask; };

  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  // 18 bytes: "s3cret " is 7, the two-byte character 2, the newline 1, then 8 for "ignored\n";
  // only the first line counts as the password.
  ASSERT_EQ(::write(pipeFds[1], "s3cret ř\nignored\n", 18), 18);
  ::close(pipeFds[1]);
  // Descriptors from pipe() have no close-on-exec flag, so the read end is still open in the child
  // under the same number.
  Result r = Run({"convert", "locked.docx", "from-fd.txt", "--password-fd", std::to_string(pipeFds[0])});
  ::close(pipeFds[0]);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFile(P("from-fd.txt")), "Salaries");
  // The decrypted output is readable and writable by its owner only.
  EXPECT_EQ(modeOf("from-fd.txt"), fs::perms::owner_read | fs::perms::owner_write);
  // A descriptor that is not a number is a usage error, status 2.
  r = Run({"info", "locked.docx", "--password-fd", "x"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--password-fd needs a descriptor number"), std::string::npos) << r.err;

  // Standard input (and the prompt's stderr) on a pseudo-terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // ptsname returns a static buffer, so the name is copied before fork.
  const std::string slaveName = ::ptsname(master);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int slave = ::open(slaveName.c_str(), O_RDWR);
    // Only stdout goes to a file; stdin and stderr are the terminal, where the prompt and any echo
    // appear on the master side.
    const int out = ::open(P("prompt.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::chdir(dir_.c_str()) != 0 || slave < 0 || out < 0) ::_exit(127);
    ::dup2(slave, 0);
    ::dup2(out, 1);
    ::dup2(slave, 2);
    ::execl(ZEDA_BINARY, ZEDA_BINARY, "convert", "locked.docx", "typed.txt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Everything the terminal shows, until `until` appears or the program is gone.
  std::string shown;
  // Appends everything from the master to `shown` until `until` appears, 30 seconds pass without
  // data, or a read fails once the child's side is closed.
  const auto readUntil = [&](const std::string& until) {
    char buffer[256];
    while (shown.find(until) == std::string::npos) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 30000) <= 0) break;
      const ssize_t count = ::read(master, buffer, sizeof buffer);
      if (count <= 0) break;
      shown.append(buffer, static_cast<size_t>(count));
    }
  };
  // The password is typed only after the prompt has appeared.
  readUntil("Password for locked.docx: ");
  ASSERT_NE(shown.find("Password for locked.docx: "), std::string::npos) << shown;
  // 10 bytes: 7 for "s3cret ", 2 for the last character, 1 for the newline.
  ASSERT_EQ(::write(master, "s3cret ř\n", 10), 10);
  readUntil("\n");
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A string that never appears, so this drains whatever the program wrote to the terminal until
  // it closed.
  readUntil("never shown");
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  // With echo off, none of the typed password may reach the terminal output.
  EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
  EXPECT_EQ(ReadFile(P("typed.txt")), "Salaries");
  EXPECT_EQ(modeOf("typed.txt"), fs::perms::owner_read | fs::perms::owner_write);
}

