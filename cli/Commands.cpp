#include "cli/Commands.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "cli/Json.h"
#include "cli/ModelDump.h"
#include "cli/RenderCommand.h"
#include "layout/DocumentLayout.h"
#include "formats/DocumentModelImporter.h"
#include "formats/DocumentServer.h"
#include "formats/docx/OLECryptoContainer.h"
#include "model/core/Exceptions.h"
#include "model/document/DocumentModel.h"
#include "platform/FileSystem.h"
#include "platform/TextEncoding.h"

#ifndef ZEDA_VERSION
#define ZEDA_VERSION "unknown"
#endif

namespace zeda::cli {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kStdinName[] = "<stdin>";
const char kStdoutName[] = "<stdout>";
const char kNotSupported[] = "File format is not supported";

const char kGlobalHelp[] =
    "Usage: zeda COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  convert   convert documents between formats\n"
    "  info      show a document's format, encoding and counts\n"
    "  dump      show the document model: paragraphs, runs, sections, fields, bookmarks\n"
    "  render    draw a document's pages as a PDF document or PNG images\n"
    "\n"
    "Options:\n"
    "  --help      show this help (zeda COMMAND --help for a command's own)\n"
    "  --version   show the version\n"
    "\n"
    "Formats: txt, rtf, html, docx, doc (this build reads and writes txt and docx).\n"
    "Exit status: 0 success, 1 a file failed, 2 wrong usage.\n";

const char kConvertHelp[] =
    "Usage: zeda convert INPUT OUTPUT [OPTIONS]\n"
    "       zeda convert --to FORMAT --outdir DIR FILE...\n"
    "\n"
    "Converts INPUT to OUTPUT. '-' as INPUT reads standard input, '-' as OUTPUT writes standard output.\n"
    "OUTPUT is replaced only after the whole document was written; a failed conversion leaves it as it was.\n"
    "\n"
    "Options:\n"
    "  --from FORMAT             input format; default: by INPUT's extension, then by content\n"
    "  --to FORMAT               output format; default: by OUTPUT's extension (txt for '-')\n"
    "  --encoding NAME           encoding of the plain-text side: the input's when the input is plain\n"
    "                            text, else the output's\n"
    "  --output-encoding NAME    encoding of plain-text output (default: the locale's, UTF-8 under C)\n"
    "  --partial                 write what could be read from a damaged input (with a warning)\n"
    "                            instead of failing\n"
    "  --password TEXT           the password of an encrypted INPUT (other users can see it in the\n"
    "                            process list); a DOCX output is encrypted with it again\n"
    "  --password-fd N           read the password from descriptor N, up to the first line end; or\n"
    "                            set ZEDA_PASSWORD. Without either, zeda asks on the terminal when\n"
    "                            standard input is one. A new OUTPUT of a decrypted INPUT is\n"
    "                            readable by its owner only\n"
    "  --outdir DIR              batch mode: convert each FILE to DIR/<name>.<format extension>;\n"
    "                            DIR is created when missing; a failing file is reported and the\n"
    "                            others go on; exit status 1 when any failed\n"
    "\n"
    "FORMAT: txt, rtf, html, docx, doc.\n";

const char kInfoHelp[] =
    "Usage: zeda info FILE [--json] [--from FORMAT] [--encoding NAME] [--partial]\n"
    "                      [--password TEXT | --password-fd N]\n"
    "\n"
    "Shows, one 'key: value' line each (or one JSON object with --json):\n"
    "  format      the format the document was read as\n"
    "  encoding    the character encoding used to read it (empty for formats without one)\n"
    "  encrypted   whether the file was encrypted (a DOCX save encrypts it again)\n"
    "  characters  Unicode characters of the main text, without paragraph marks, field marks and\n"
    "              other special characters\n"
    "  paragraphs, sections, tables, fields, bookmarks, pictures (inline pictures) of the main text;\n"
    "              tables counts nested tables too, each on its own; fields also by type word\n"
    "              (DATE=2 PAGE=1; '=' for formulas)\n"
    "  pages       the pages the document prints, as laid out with the installed fonts\n"
    "FILE '-' reads standard input. A damaged file fails unless --partial is given. An encrypted\n"
    "FILE opens with --password TEXT, --password-fd N (the first line read from descriptor N), the\n"
    "ZEDA_PASSWORD environment variable or, when standard input is a terminal, the answer to a prompt.\n";

const char kDumpHelp[] =
    "Usage: zeda dump FILE [--json] [--styles | --lists] [--from FORMAT] [--encoding NAME] [--partial]\n"
    "                      [--password TEXT | --password-fd N]\n"
    "\n"
    "Writes the document model of the main text as it is: each paragraph with its style and runs\n"
    "(kind, text and character style; a numbered paragraph its list, level and number text), then\n"
    "sections (first..last paragraph, header and footer indices, page setup that differs from a new\n"
    "document's), tables (paragraphs, nesting level, parent cell as table:row:cell and style; rows\n"
    "with grid before and after and height; cells with first grid column, span, vertical merging\n"
    "and preferred width), fields (code start..code end..result end run indices, code and result\n"
    "text, type word, arguments, switches as the field's type reads them, result range as log\n"
    "positions, locked, code-view) and bookmarks (name, start..end positions). A paragraph in a table names its innermost\n"
    "cell (table=T row=R cell=C). Characters that do\n"
    "not print are written as \\uXXXX. The output is stable: equal documents give equal dumps.\n"
    "Paragraphs and runs also list, as key=value, their effective properties that differ from the\n"
    "defaults (Calibri 11 pt; spacing after 200 twips, line spacing multiple 1.15, widow/orphan\n"
    "control): bold=true double-font-size=28 alignment=center tabs=720:left:none ...\n"
    "--styles lists the styles instead: paragraph styles, then character styles, each with its\n"
    "parent, next and linked style, flags and the properties it sets itself.\n"
    "--lists lists the numbering lists instead: abstract lists with their nine levels, then the\n"
    "lists paragraphs refer to, with their abstract list and the levels they restart.\n"
    "FILE '-' reads standard input. A damaged file fails unless --partial is given. An encrypted\n"
    "FILE opens with --password TEXT, --password-fd N (the first line read from descriptor N), the\n"
    "ZEDA_PASSWORD environment variable or, when standard input is a terminal, the answer to a prompt.\n";

// Whether stderr ends in a progress line that a report must clear first.
bool progressShown = false;

void ClearProgress() {
  if (!progressShown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progressShown = false;
}

// `text` safe for a terminal line: control characters (C0, DEL and C1) and bytes that are not
// UTF-8 are written as escapes, so a file name with a newline cannot split the line and one with
// escape codes cannot drive the terminal.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  char escape[8];
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t b = bytes[i];
    if (b == '\n' || b == '\t' || b == '\r') {
      out += b == '\n' ? "\\n" : b == '\t' ? "\\t" : "\\r";
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", b);
      out += escape;
      ++i;
      continue;
    }
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // A well-formed sequence passes, except the C1 controls U+0080..U+009F (C2 80..C2 9F).
    const platform::DecodeDamage damage =
        platform::CheckUtf8(bytes.subspan(i, std::min<size_t>(4, bytes.size() - i)));
    const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    const bool wellFormed = i + length <= bytes.size() && (damage.count == 0 || damage.firstOffset >= length);
    if (!wellFormed || (b == 0xC2 && bytes[i + 1] < 0xA0)) {
      std::snprintf(escape, sizeof escape, "\\x%02X", b);
      out += escape;
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

// A file or folder name as a message shows it: escaped, and '' for the empty name.
std::string NameForMessage(const std::string& name) {
  return name.empty() ? "''" : name;
}

// One line on stderr: "zeda: <subject>: <reason>".
void Report(const std::string& subject, const std::string& reason) {
  ClearProgress();
  std::string line = "zeda: ";
  if (!subject.empty()) line += subject + ": ";
  line += reason;
  line = Printable(line);
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

int UsageError(const std::string& reason) {
  Report({}, reason + " (see zeda --help)");
  return kExitUsage;
}

// FileError texts name the path already ("cannot open 'a.txt': ..."); the line names it first, so
// the repetition is dropped.
std::string ReasonOf(const std::exception& error) {
  // The library's own texts ("std::bad_alloc", "vector::reserve") mean nothing to a user.
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "not enough memory";
  if (dynamic_cast<const std::length_error*>(&error)) return "not enough memory (the document is too large)";
  std::string text = error.what();
  if (auto* fileError = dynamic_cast<const platform::FileError*>(&error)) {
    const std::string quoted = " '" + fileError->Path() + "'";
    if (auto at = text.find(quoted); at != std::string::npos) text.erase(at, quoted.size());
  }
  // One line, whatever the message holds.
  for (char& ch : text)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return text.empty() ? "unknown error" : text;
}

std::string ReasonOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return ReasonOf(e);
  } catch (...) {
    return "damaged content";
  }
}

// Writes everything or raises FileError naming `name` ("<stdout>").
void WriteAllToFd(int fd, std::span<const uint8_t> bytes, const std::string& name = kStdoutName) {
  const uint8_t* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t count = ::write(fd, data, left);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw platform::FileError(name,
                                "cannot write '" + name + "': " + std::generic_category().message(errno));
    }
    data += count;
    left -= static_cast<size_t>(count);
  }
}

void WriteStdout(const std::string& text) {
  WriteAllToFd(1, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// ---- Arguments -------------------------------------------------------------------------------------

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::map<std::string, bool> flags;
  bool help = false;
};

// Parses "--name value", "--name=value" and flags; "--" ends the options; "-" is positional.
std::optional<Arguments> ParseArguments(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
                                        const std::vector<std::string>& flagOptions, std::string& error) {
  Arguments parsed;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || arg.rfind("--", 0) != 0) {
      if (!optionsEnded && arg.size() > 1 && arg[0] == '-' && arg != "-") {
        error = "unknown option '" + arg + "'";
        return std::nullopt;
      }
      parsed.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help") {
      parsed.help = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (std::find(valueOptions.begin(), valueOptions.end(), name) != valueOptions.end()) {
      if (!value) {
        if (i + 1 >= args.size()) {
          error = "option '" + name + "' needs a value";
          return std::nullopt;
        }
        value = args[++i];
      }
      parsed.values[name] = *value;
    } else if (!value && std::find(flagOptions.begin(), flagOptions.end(), name) != flagOptions.end()) {
      parsed.flags[name] = true;
    } else {
      error = "unknown option '" + arg + "'";
      return std::nullopt;
    }
  }
  return parsed;
}

// The format named by --from/--to, or Undefined when not given; false for a name that is no format.
bool FormatOption(const Arguments& args, const std::string& option, DocumentFormat& format, std::string& error) {
  format = DocumentFormat::Undefined;
  auto it = args.values.find(option);
  if (it == args.values.end()) return true;
  format = DocumentFormatFromShortName(it->second);
  if (format == DocumentFormat::Undefined) {
    error = "unknown format '" + it->second + "' for " + option + " (txt, rtf, html, docx, doc)";
    return false;
  }
  return true;
}

std::string ValueOr(const Arguments& args, const std::string& option, const std::string& fallback = {}) {
  auto it = args.values.find(option);
  return it == args.values.end() ? fallback : it->second;
}

bool Flag(const Arguments& args, const std::string& option) { return args.flags.count(option) > 0; }

// A document that the process needs until it exits: freeing a large document's paragraphs and
// runs one by one cost a third of `zeda info` on a 50 MB text, and the system takes the memory
// back at once when the process ends. Sanitizer builds free it before exit all the same: leak
// checks cannot follow pointers into font libraries' caches, and the destructors stay exercised.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreeDocumentBeforeExit = true;
#else
constexpr bool kFreeDocumentBeforeExit = false;
#endif
DocumentServer* documentKeptUntilExit = nullptr;

DocumentServer& NewDocumentKeptUntilExit() {
  delete documentKeptUntilExit;
  documentKeptUntilExit = new DocumentServer;
  return *documentKeptUntilExit;
}

// ---- Loading ---------------------------------------------------------------------------------------

// Wraps a registered importer to see what happened during the one attempt that succeeded: the
// options object holding the encoding actually used lives only for the importer's call, and
// damage reported by an attempt that then failed must not count against the format that loaded.
class ObservingImporter final : public IImporter {
 public:
  struct Observation {
    std::string encoding;
    std::exception_ptr damage;
    // Text that loaded with replaced bytes: said on stderr, not a failure.
    std::vector<std::string> warnings;
  };

  ObservingImporter(std::shared_ptr<IImporter> inner, Observation& observation)
      : inner_(std::move(inner)), observation_(observation) {}

  DocumentFormat Format() const override { return inner_->Format(); }
  const FileDialogFilter& Filter() const override { return inner_->Filter(); }
  std::unique_ptr<DocumentImporterOptions> SetupLoading() const override { return inner_->SetupLoading(); }
  int32_t Calculate(const InputStream& stream) const override { return inner_->Calculate(stream); }
  bool LoadDocument(DocumentModel& model, InputStream& stream, DocumentImporterOptions& options) const override {
    std::exception_ptr damage;
    std::vector<std::string> warnings;
    const int32_t token = model.onInvalidFormatException_.Add([&](std::exception_ptr error) {
      if (IsWarning(error))
        warnings.push_back(ReasonOf(error));
      else if (!damage)
        damage = error;
    });
    bool loaded;
    try {
      loaded = inner_->LoadDocument(model, stream, options);
    } catch (...) {
      model.onInvalidFormatException_.Remove(token);
      throw;
    }
    model.onInvalidFormatException_.Remove(token);
    observation_.encoding = options.ActualEncoding();
    observation_.damage = damage;
    observation_.warnings = std::move(warnings);
    return loaded;
  }

 private:
  static bool IsWarning(const std::exception_ptr& error) {
    try {
      std::rethrow_exception(error);
    } catch (const platform::DamagedTextWarning&) {
      return true;
    } catch (...) {
      return false;
    }
  }

  std::shared_ptr<IImporter> inner_;
  Observation& observation_;
};

struct LoadRequest {
  std::string path;  // "-" for standard input
  DocumentFormat format = DocumentFormat::Undefined;
  std::string encoding;
  bool partial = false;
  std::optional<std::string> password;
};

// ---- Passwords -------------------------------------------------------------------------------------

// The password read from --password-fd, taken out of the arguments before the command ran.
std::optional<std::string> passwordFromDescriptor;

// The longest password line read from a descriptor or the terminal.
constexpr size_t kMaxPasswordBytes = 4096;

// The first line from `fd` without its line end; the whole text when it has none.
std::string ReadPasswordLine(int fd, const std::string& nameForErrors) {
  std::string line;
  for (;;) {
    char ch;
    const ssize_t count = ::read(fd, &ch, 1);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw platform::FileError(nameForErrors,
                                "cannot read '" + nameForErrors + "': " + std::generic_category().message(errno));
    }
    if (count == 0 || ch == '\n') break;
    if (line.size() == kMaxPasswordBytes)
      throw platform::FileError(nameForErrors, "cannot read '" + nameForErrors + "': the password line is too long");
    line += ch;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Takes "--password-fd N" out of a reading command's arguments (before any "--") and reads the
// password from descriptor N. Every command that opens documents shares it this way.
bool TakePasswordDescriptor(std::vector<std::string>& args, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") break;
    std::string value;
    size_t taken = 1;
    if (args[i] == "--password-fd") {
      if (i + 1 >= args.size()) {
        error = "option '--password-fd' needs a value";
        return false;
      }
      value = args[i + 1];
      taken = 2;
    } else if (args[i].rfind("--password-fd=", 0) == 0) {
      value = args[i].substr(std::strlen("--password-fd="));
    } else {
      continue;
    }
    int fd = -1;
    const auto [end, parseError] = std::from_chars(value.data(), value.data() + value.size(), fd);
    if (parseError != std::errc() || end != value.data() + value.size() || fd < 0) {
      error = "--password-fd needs a descriptor number, not '" + value + "'";
      return false;
    }
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + taken));
    passwordFromDescriptor = ReadPasswordLine(fd, "descriptor " + std::to_string(fd));
    --i;
  }
  return true;
}

// The terminal's settings while a password is typed unseen, put back by a signal that ends the
// program meanwhile: a shell left without echo is the user's to repair otherwise.
constexpr int kPromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct termios terminalBeforePrompt;
volatile sig_atomic_t echoTurnedOff = 0;

void RestoreTerminalAndResignal(int signal) {
  if (echoTurnedOff) ::tcsetattr(0, TCSAFLUSH, &terminalBeforePrompt);
  echoTurnedOff = 0;
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Asks for the password of `name` on the terminal that is standard input, without echo; none when
// the answer is empty or the input ends.
std::optional<std::string> AskPassword(const std::string& name, int32_t attempt) {
  if (attempt > 1) Report(name, kPasswordIncorrect);
  void (*previous[std::size(kPromptSignals)])(int);
  for (size_t k = 0; k < std::size(kPromptSignals); ++k)
    previous[k] = std::signal(kPromptSignals[k], RestoreTerminalAndResignal);
  if (::tcgetattr(0, &terminalBeforePrompt) == 0) {
    struct termios silent = terminalBeforePrompt;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;
    // Echo goes off before the question shows, so that nothing typed at once is seen.
    echoTurnedOff = ::tcsetattr(0, TCSAFLUSH, &silent) == 0;
  }
  ClearProgress();
  std::fputs(Printable("Password for " + name + ": ").c_str(), stderr);
  std::fflush(stderr);
  std::optional<std::string> answer;
  try {
    answer = ReadPasswordLine(0, kStdinName);
  } catch (const platform::FileError&) {
    answer.reset();
  }
  if (echoTurnedOff) ::tcsetattr(0, TCSAFLUSH, &terminalBeforePrompt);
  echoTurnedOff = 0;
  for (size_t k = 0; k < std::size(kPromptSignals); ++k) std::signal(kPromptSignals[k], previous[k]);
  if (answer && answer->empty()) answer.reset();
  return answer;
}

std::u16string Utf16Password(const std::string& password) {
  std::u16string text(password.size(), u'\0');
  text.resize(platform::DecodeUtf8Into({reinterpret_cast<const uint8_t*>(password.data()), password.size()},
                                       text.data()));
  return text;
}

// The password of an encrypted input: --password, else --password-fd, else ZEDA_PASSWORD (which,
// unlike an argument, other users cannot see in the process list); a given one answers the first
// question only, so a wrong one fails at once. Without any, a terminal on standard input is asked.
void SupplyPassword(DocumentModel& model, const std::optional<std::string>& given, const std::string& path) {
  std::optional<std::string> password = given ? given : passwordFromDescriptor;
  if (!password)
    if (const char* fromEnvironment = std::getenv("ZEDA_PASSWORD")) password = fromEnvironment;
  if (password) {
    model.onEncryptionPasswordQuery_.Add([text = Utf16Password(*password)](EncryptionPasswordQueryEventArgs& args) {
      if (args.attempt != 1) return;
      args.password = text;
      args.cancel = false;
    });
    return;
  }
  // Standard input holding the document, or not a terminal, has no one to ask.
  if (path == "-" || ::isatty(0) != 1) return;
  const std::string name = path;
  model.onEncryptionPasswordQuery_.Add([name](EncryptionPasswordQueryEventArgs& args) {
    const std::optional<std::string> answer = AskPassword(name, args.attempt);
    if (!answer) return;
    args.password = Utf16Password(*answer);
    args.cancel = false;
  });
}

std::string DisplayName(const std::string& path) { return path == "-" ? kStdinName : path; }

// Loads into `server`; false after reporting why. Damage is a failure unless partial reading was
// asked for.
bool LoadInto(DocumentServer& server, const LoadRequest& request, ObservingImporter::Observation& observation) {
  const std::string name = DisplayName(request.path);
  SupplyPassword(server.Model(), request.password, request.path);
  for (auto& importer : server.ImportManager().GetImporters())
    server.ImportManager().RegisterImporter(std::make_shared<ObservingImporter>(importer, observation));
  // The importer takes an encoding equal to the locale's for "not chosen" and lets detection
  // replace it; one the user named must be used as named.
  if (!request.encoding.empty()) {
    if (auto* plain = dynamic_cast<PlainTextDocumentImporterOptions*>(
            server.Model().DocumentImportOptions().GetOptions(DocumentFormat::PlainText)))
      plain->SetAutoDetectEncoding(false);
  }
  // An explicitly named format that this build cannot read must not quietly fall back to another.
  if (request.format != DocumentFormat::Undefined && !server.ImportManager().GetImporter(request.format)) {
    Report(name, kNotSupported);
    return false;
  }
  try {
    if (request.path == "-") {
      InputStream stream(platform::ReadDescriptorBytes(0, kStdinName, DocumentServer::MaxDocumentBytes));
      DocumentFormat format = request.format;
      // Content detection has nothing to go on in an empty stream; empty input is an empty text.
      if (format == DocumentFormat::Undefined && stream.Size() == 0) format = DocumentFormat::PlainText;
      if (!server.LoadDocument(stream, format, {}, request.encoding)) throw EngineException(kNotSupported);
    } else {
      server.LoadDocument(request.path, request.format, request.encoding);
    }
  } catch (const std::exception& error) {
    Report(name, ReasonOf(error));
    return false;
  }
  for (const std::string& warning : observation.warnings) Report(name, "warning: " + warning);
  if (observation.damage) {
    if (!request.partial) {
      Report(name, ReasonOf(observation.damage));
      return false;
    }
    Report(name, "warning: " + ReasonOf(observation.damage) + " (using the part that was read)");
  }
  return true;
}

// ---- convert ---------------------------------------------------------------------------------------

struct ConvertSettings {
  DocumentFormat from = DocumentFormat::Undefined;
  DocumentFormat to = DocumentFormat::Undefined;
  std::string encoding;
  std::optional<std::string> outputEncoding;
  bool partial = false;
  std::optional<std::string> password;
};

// The output format for `output`, or Undefined after reporting why there is none.
DocumentFormat ChooseOutputFormat(DocumentServer& server, const std::string& output, DocumentFormat requested) {
  const std::string name = output == "-" ? kStdoutName : output;
  DocumentFormat format = requested;
  if (format == DocumentFormat::Undefined) {
    if (output == "-") return DocumentFormat::PlainText;
    if (auto exporter = server.ExportManager().AutodetectExporter(output)) return exporter->Format();
    // A known format's extension whose exporter is missing is a different story from a name that
    // says nothing.
    format = DocumentFormatFromShortName(FileExtension(output));
    if (format == DocumentFormat::Undefined) {
      Report(name, "cannot tell the output format from the file name (use --to)");
      return DocumentFormat::Undefined;
    }
  }
  if (!server.ExportManager().GetExporter(format)) {
    Report(name, kNotSupported);
    return DocumentFormat::Undefined;
  }
  return format;
}

// `batch`: more files follow, so the document is freed at the end.
bool ConvertOne(const std::string& input, const std::string& output, const ConvertSettings& settings,
                bool batch = false) {
  std::unique_ptr<DocumentServer> batchDocument = batch ? std::make_unique<DocumentServer>() : nullptr;
  DocumentServer& server = batch ? *batchDocument : NewDocumentKeptUntilExit();
  const DocumentFormat outputFormat = ChooseOutputFormat(server, output, settings.to);
  if (outputFormat == DocumentFormat::Undefined) return false;

  DocumentFormat inputGuess = settings.from;
  if (inputGuess == DocumentFormat::Undefined && input != "-") inputGuess = server.AutodetectDocumentFormat(input, true);
  const bool inputIsText = inputGuess == DocumentFormat::PlainText || (input == "-" && settings.from == DocumentFormat::Undefined);
  const bool outputIsText = outputFormat == DocumentFormat::PlainText;

  LoadRequest request{input, settings.from, inputIsText ? settings.encoding : std::string(), settings.partial,
                      settings.password};
  ObservingImporter::Observation observation;
  if (!LoadInto(server, request, observation)) return false;
  // The user asked for this format; say what it costs instead of refusing.
  server.onConfirmProtectionLoss_ = [&](const std::string&) {
    if (server.Model().EncryptionProperties().Password() != docx::OLECryptoContainer::DefaultPassword)
      Report(output == "-" ? kStdoutName : output, "warning: the output is not encrypted: " +
                                                        std::string(DocumentFormatShortName(outputFormat)) +
                                                        " cannot keep a password");
    return true;
  };

  std::string outputEncoding;
  if (settings.outputEncoding)
    outputEncoding = *settings.outputEncoding;
  else if (!inputIsText && outputIsText)
    outputEncoding = settings.encoding;

  const std::string name = output == "-" ? kStdoutName : output;
  try {
    if (output == "-") {
      OutputStream stream;
      server.SaveDocument(stream, outputFormat, outputEncoding);
      WriteAllToFd(1, stream.Data());
    } else if (!server.SaveDocument(output, outputFormat, outputEncoding)) {
      Report(name, "the save was abandoned");
      return false;
    }
  } catch (const std::exception& error) {
    Report(name, ReasonOf(error));
    return false;
  }
  return true;
}

// "[3/10] name" on a terminal only: in a log file the carriage returns would be noise.
class ProgressLine {
 public:
  ProgressLine() : enabled_(::isatty(2) == 1) {}
  void Show(size_t index, size_t total, const std::string& name) {
    if (!enabled_) return;
    std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", index, total, name.c_str());
    std::fflush(stderr);
    progressShown = true;
  }

 private:
  bool enabled_;
};

int ConvertBatch(const Arguments& args, const ConvertSettings& settings) {
  const std::string outdir = ValueOr(args, "--outdir");
  if (settings.to == DocumentFormat::Undefined) return UsageError("--outdir needs --to FORMAT");
  if (args.positional.empty()) return UsageError("no input files");
  // The process-wide lists are filled on first use, which has not happened yet.
  RegisterNativeFormats();
  if (!ExportFileFormats::IsFormatSupported(settings.to)) {
    Report(std::string(DocumentFormatShortName(settings.to)), kNotSupported);
    return kExitFailed;
  }
  const std::string extension = ExportFileFormats::GetFileExtension(settings.to);
  std::error_code error;
  std::filesystem::create_directories(outdir, error);
  if (error || !platform::IsDirectory(outdir)) {
    Report(NameForMessage(outdir),
           "cannot create the output folder: " + (error ? error.message() : std::string("not a folder")));
    return kExitFailed;
  }

  const size_t total = args.positional.size();
  size_t converted = 0;
  size_t failed = 0;
  std::map<std::string, std::string> written;  // output -> the input that produced it
  ProgressLine progress;
  for (size_t i = 0; i < total; ++i) {
    const std::string& input = args.positional[i];
    const std::filesystem::path inputPath(input);
    progress.Show(i + 1, total, inputPath.filename().string());
    bool ok = false;
    std::string output;
    if (input == "-") {
      Report(kStdinName, "standard input cannot be converted in batch mode");
    } else {
      output = (std::filesystem::path(outdir) / inputPath.stem()).string() + "." + extension;
      if (auto it = written.find(output); it != written.end()) {
        Report(input, "would overwrite '" + output + "', written from '" + it->second + "'");
      } else {
        ok = ConvertOne(input, output, settings, true);
      }
    }
    if (ok) {
      ++converted;
      written[output] = input;
    } else {
      ++failed;
    }
  }
  ClearProgress();
  std::fprintf(stderr, "%zu converted, %zu failed\n", converted, failed);
  return failed == 0 ? kExitOk : kExitFailed;
}

int RunConvert(const std::vector<std::string>& rawArgs) {
  std::string error;
  auto args = ParseArguments(rawArgs, {"--from", "--to", "--encoding", "--output-encoding", "--outdir", "--password"}, {"--partial"},
                             error);
  if (!args) return UsageError(error);
  if (args->help) {
    std::fputs(kConvertHelp, stdout);
    return kExitOk;
  }
  ConvertSettings settings;
  if (!FormatOption(*args, "--from", settings.from, error) || !FormatOption(*args, "--to", settings.to, error))
    return UsageError(error);
  settings.encoding = ValueOr(*args, "--encoding");
  if (args->values.count("--output-encoding")) settings.outputEncoding = ValueOr(*args, "--output-encoding");
  settings.partial = Flag(*args, "--partial");
  if (args->values.count("--password")) settings.password = ValueOr(*args, "--password");

  if (args->values.count("--outdir")) return ConvertBatch(*args, settings);
  if (args->positional.size() != 2) return UsageError("convert needs INPUT and OUTPUT");
  return ConvertOne(args->positional[0], args->positional[1], settings) ? kExitOk : kExitFailed;
}

// ---- info and dump ---------------------------------------------------------------------------------

std::optional<LoadRequest> ParseReadCommand(const std::vector<std::string>& rawArgs, const char* help, bool& json,
                                            int& exitCode, bool* styles = nullptr, bool* lists = nullptr) {
  std::string error;
  std::vector<std::string> flags = {"--json", "--partial"};
  if (styles) flags.push_back("--styles");
  if (lists) flags.push_back("--lists");
  auto args = ParseArguments(rawArgs, {"--from", "--encoding", "--password"}, flags, error);
  exitCode = kExitOk;
  if (!args) {
    exitCode = UsageError(error);
    return std::nullopt;
  }
  if (args->help) {
    std::fputs(help, stdout);
    return std::nullopt;
  }
  LoadRequest request;
  if (!FormatOption(*args, "--from", request.format, error)) {
    exitCode = UsageError(error);
    return std::nullopt;
  }
  if (args->positional.size() != 1) {
    exitCode = UsageError("expected one FILE");
    return std::nullopt;
  }
  request.path = args->positional[0];
  request.encoding = ValueOr(*args, "--encoding");
  request.partial = Flag(*args, "--partial");
  if (args->values.count("--password")) request.password = ValueOr(*args, "--password");
  json = Flag(*args, "--json");
  if (styles) *styles = Flag(*args, "--styles");
  if (lists) *lists = Flag(*args, "--lists");
  if (styles && lists && *styles && *lists) {
    exitCode = UsageError("--styles and --lists cannot be given together");
    return std::nullopt;
  }
  return request;
}

// Lays the document out in the unit it prints in, with the installed fonts.
int32_t CountPages(DocumentModel& model) {
  layout::BoxMeasurer measurer(platform::CreateFontEngine(), layout::UnitsPerInch(model.LayoutUnit()));
  return layout::FormatDocument(model, measurer)->GetPageCount();
}

int RunInfo(const std::vector<std::string>& rawArgs) {
  bool json = false;
  int exitCode = kExitOk;
  auto request = ParseReadCommand(rawArgs, kInfoHelp, json, exitCode);
  if (!request) return exitCode;
  DocumentServer& server = NewDocumentKeptUntilExit();
  ObservingImporter::Observation observation;
  if (!LoadInto(server, *request, observation)) return kExitFailed;

  const DocumentCounts counts = CountDocument(server.Model());
  const std::string format(DocumentFormatShortName(server.Model().DocumentSaveOptions().CurrentFormat()));
  const int32_t pages = CountPages(server.Model());
  // Saved again as DOCX, such a document is encrypted with the password it was opened with.
  const bool encrypted = server.Model().EncryptionProperties().IsEncrypted();
  if (json) {
    JsonValue root = JsonValue::MakeObject();
    root.Set("format", format);
    root.Set("encoding", observation.encoding);
    root.Set("encrypted", encrypted);
    root.Set("characters", counts.characters);
    root.Set("paragraphs", counts.paragraphs);
    root.Set("sections", counts.sections);
    root.Set("headers", counts.headers);
    root.Set("footers", counts.footers);
    root.Set("footnotes", counts.footNotes);
    root.Set("endnotes", counts.endNotes);
    root.Set("tables", counts.tables);
    root.Set("fields", counts.fields);
    JsonValue& fieldTypes = root.Set("fieldTypes", JsonValue::MakeObject());
    for (const auto& [type, count] : counts.fieldTypes) fieldTypes.Set(type, count);
    root.Set("bookmarks", counts.bookmarks);
    root.Set("pictures", counts.pictures);
    if (auto* report = server.Model().Services().GetService<ImportReport>()) {
      JsonValue& skipped = root.Set("skipped", JsonValue::MakeObject());
      for (const auto& [kind, count] : report->skipped) skipped.Set(kind, count);
    }
    root.Set("pages", pages);
    WriteStdout(root.Serialize() + "\n");
    return kExitOk;
  }
  std::string out;
  out += "format: " + format + "\n";
  out += "encoding: " + observation.encoding + "\n";
  out += std::string("encrypted: ") + (encrypted ? "yes" : "no") + "\n";
  out += "characters: " + std::to_string(counts.characters) + "\n";
  out += "paragraphs: " + std::to_string(counts.paragraphs) + "\n";
  out += "sections: " + std::to_string(counts.sections) + "\n";
  out += "headers: " + std::to_string(counts.headers) + "\n";
  out += "footers: " + std::to_string(counts.footers) + "\n";
  out += "footnotes: " + std::to_string(counts.footNotes) + "\n";
  out += "endnotes: " + std::to_string(counts.endNotes) + "\n";
  out += "tables: " + std::to_string(counts.tables) + "\n";
  out += "fields: " + std::to_string(counts.fields);
  for (const auto& [type, count] : counts.fieldTypes) out += " " + (type.empty() ? "(empty)" : type) + "=" + std::to_string(count);
  out += "\n";
  out += "bookmarks: " + std::to_string(counts.bookmarks) + "\n";
  out += "pictures: " + std::to_string(counts.pictures) + "\n";
  if (auto* report = server.Model().Services().GetService<ImportReport>()) {
    out += "skipped:";
    for (const auto& [kind, count] : report->skipped) out += " " + kind + "=" + std::to_string(count);
    out += "\n";
  }
  out += "pages: " + std::to_string(pages) + "\n";
  WriteStdout(out);
  return kExitOk;
}

int RunDump(const std::vector<std::string>& rawArgs) {
  bool json = false;
  int exitCode = kExitOk;
  bool styles = false;
  bool lists = false;
  auto request = ParseReadCommand(rawArgs, kDumpHelp, json, exitCode, &styles, &lists);
  if (!request) return exitCode;
  DocumentServer& server = NewDocumentKeptUntilExit();
  ObservingImporter::Observation observation;
  if (!LoadInto(server, *request, observation)) return kExitFailed;
  WriteStdout(styles ? DumpStyles(server.Model(), json)
                     : lists ? DumpLists(server.Model(), json)
                             : DumpModel(server.Model(), json));
  return kExitOk;
}

}  // namespace

namespace {

int RunCommand(const std::vector<std::string>& args) {
  try {
    if (args.empty()) {
      std::fputs(kGlobalHelp, stderr);
      return kExitUsage;
    }
    const std::string command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "convert" || command == "info" || command == "dump" || command == "render") {
      std::string error;
      if (!TakePasswordDescriptor(rest, error)) return UsageError(error);
    }
    if (command == "--help" || command == "-h" || command == "help") {
      std::fputs(kGlobalHelp, stdout);
      return kExitOk;
    }
    if (command == "--version") {
      std::fputs("zeda " ZEDA_VERSION "\n", stdout);
      return kExitOk;
    }
    if (command == "convert") return RunConvert(rest);
    if (command == "info") return RunInfo(rest);
    if (command == "dump") return RunDump(rest);
    if (command == "render")
      return RunRender(rest,
                       {[](DocumentServer& server, const std::string& path, const std::optional<std::string>& password) {
                          ObservingImporter::Observation observation;
                          return LoadInto(server, {path, DocumentFormat::Undefined, {}, false, password}, observation);
                        },
                        Report});
    return UsageError("unknown command '" + command + "'");
  } catch (const platform::FileError& error) {
    // Writing to a closed or full standard output.
    Report(error.Path(), ReasonOf(error));
    return kExitFailed;
  } catch (const std::exception& error) {
    // An engine fault or exhausted memory: still one line and a failure.
    Report({}, ReasonOf(error));
    return kExitFailed;
  }
}

}  // namespace

int RunZeda(int argc, char** argv) {
  // A closed pipe on standard output must be an error with a message, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  int exitCode = RunCommand(args);
  if (kFreeDocumentBeforeExit) {
    delete documentKeptUntilExit;
    documentKeptUntilExit = nullptr;
  }
  // Help and version go through stdio: a full disk or closed pipe shows only when flushing.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno != 0 ? errno : EIO;
    Report(kStdoutName, "cannot write: " + std::generic_category().message(error));
    exitCode = kExitFailed;
  }
  return exitCode;
}

}  // namespace zeda::cli
