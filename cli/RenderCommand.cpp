/*
 * Runs the render subcommand: RunRender reads the arguments into INPUT, OUTPUT and the --pages,
 * --dpi, --password and --marks options, and picks PDF or PNG from OUTPUT's extension before the
 * document is loaded. The chosen pages are then laid out and painted in turn. A PDF is built in
 * memory and written in one step, while PNG images are staged and then committed together. Every
 * failure goes through services.report with a one-line reason, and the exit status tells success,
 * failure and usage errors apart.
 */
#include "cli/RenderCommand.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/DocumentServer.h"
#include "layout/BoxMeasurer.h"
#include "model/document/DocumentModel.h"
#include "platform/FileSystem.h"
#include "platform/StagedFiles.h"
#include "platform/TextMeasurement.h"
#include "render/DocumentRenderer.h"
#include "render/PagePainter.h"

namespace zeda::cli {

namespace {

// A page range that starts past the end of the document also exits with kExitUsage, not
// kExitFailed.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr int kDefaultDpi = 96;
constexpr int kMaxDpi = 1200;

const char kRenderHelp[] =
    "Usage: zeda render INPUT OUTPUT.pdf [--pages FIRST-LAST] [--marks]\n"
    "       zeda render INPUT OUTPUT.png [--pages FIRST-LAST] [--dpi N] [--marks]\n"
    "\n"
    "Lays INPUT out in pages and draws them. A .pdf OUTPUT is one PDF document of the pages, its\n"
    "text searchable and its fonts embedded. A .png OUTPUT is a PNG image per page, named after\n"
    "OUTPUT and the page's number: out.png gives out-1.png, out-2.png, ...\n"
    "A PDF page larger than 200 inches is drawn scaled down to fit. Every file is written whole or\n"
    "not at all, and PNG images all or none. INPUT '-' reads standard input.\n"
    "\n"
    "Options:\n"
    "  --pages FIRST-LAST   only these pages, counted from 1, both included; one number for one\n"
    "                       page; a LAST past the end of the document stops at its last page\n"
    "  --dpi N              resolution of PNG images in dots per inch, 1 to 1200 (default 96); a\n"
    "                       page that would take more than 33554432 pixels (or 32767 a side) is\n"
    "                       drawn at the highest resolution that fits, with a line saying so\n"
    "  --marks              show formatting marks: paragraph marks, spaces, tabs and breaks\n"
    "  --password TEXT      the password of an encrypted INPUT (or set ZEDA_PASSWORD)\n"
    "  --password-fd N      read the password from descriptor N, up to the first line end; with\n"
    "                       neither and a terminal on standard input, it is asked for there\n"
    "The pages of an encrypted document are written readable by their owner only.\n";

enum class OutputKind { Pdf, Png };

// One-based and inclusive; the default last of INT64_MAX stands for "to the end", so a missing
// --pages draws every page.
struct PageRange {
  int64_t first = 1;
  int64_t last = INT64_MAX;
};

// Lowers ASCII letters only, so ".PDF" and ".Png" both match; other bytes are left unchanged.
std::string Lower(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return text;
}

// Accepts only a whole decimal string of at least 1: "0", "+3", " 3", "3x" and values that
// overflow int64_t all give nullopt.
std::optional<int64_t> ParsePositive(std::string_view text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1)
    return std::nullopt;
  return value;
}

// "N" or "FIRST-LAST", from 1, FIRST no greater than LAST.
std::optional<PageRange> ParsePages(const std::string& text) {
  // "2-5-7" splits at its first dash, so "5-7" fails the end check in ParsePositive. "-3" and "3-"
  // leave one side empty and are rejected too.
  const size_t dash = text.find('-');
  if (dash == std::string::npos) {
    auto page = ParsePositive(text);
    if (!page) return std::nullopt;
    return PageRange{*page, *page};
  }
  auto first = ParsePositive(std::string_view(text).substr(0, dash));
  auto last = ParsePositive(std::string_view(text).substr(dash + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return PageRange{*first, *last};
}

// "out.png" and page 3: "out-3.png", beside OUTPUT.
std::string PngPageName(const std::string& output, size_t pageNumber) {
  // The extension keeps its case, so "dir/Out.PNG" with page 2 gives "dir/Out-2.PNG". A bare
  // "out.png" gives "out-2.png" with no directory.
  const std::filesystem::path path(output);
  std::filesystem::path name = path.stem();
  name += "-" + std::to_string(pageNumber);
  name += path.extension();
  return (path.parent_path() / name).string();
}

// FileError's text names the file, which the report names first already.
std::string ReasonOf(const std::exception& error) {
  // For example, "cannot write 'out.pdf': full" with path out.pdf becomes "cannot write: full".
  // Only the first quoted occurrence is removed. Line breaks become spaces so the report stays on
  // one line.
  std::string text = error.what();
  if (auto* fileError = dynamic_cast<const platform::FileError*>(&error)) {
    const std::string quoted = " '" + fileError->Path() + "'";
    if (auto at = text.find(quoted); at != std::string::npos) text.erase(at, quoted.size());
  }
  if (dynamic_cast<const std::bad_alloc*>(&error)) text = "not enough memory";
  for (char& ch : text)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return text.empty() ? "unknown error" : text;
}

}  // namespace

int RunRender(const std::vector<std::string>& args, const CommandServices& services) {
  auto usage = [&](const std::string& reason) {
    services.report({}, reason + " (see zeda render --help)");
    return kExitUsage;
  };
  std::vector<std::string> positional;
  std::optional<std::string> pagesText, dpiText, password;
  render::PaintOptions paintOptions;
  bool optionsEnded = false;
  // A lone "-" counts as positional because it means standard input. After "--", every argument is
  // positional, even one that starts with a dash.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || arg.rfind("-", 0) != 0) {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help") {
      std::fputs(kRenderHelp, stdout);
      return kExitOk;
    }
    if (arg == "--marks") {
      paintOptions.formattingMarks = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    // "--marks=1" and "--help=x" reach this check with names outside the list and are reported as
    // unknown options.
    if (name != "--pages" && name != "--dpi" && name != "--password") return usage("unknown option '" + arg + "'");
    // Without "=", the next argument is the value even when it starts with a dash. A repeated
    // option keeps its last value.
    if (!value) {
      if (i + 1 >= args.size()) return usage("option '" + name + "' needs a value");
      value = args[++i];
    }
    (name == "--pages" ? pagesText : name == "--dpi" ? dpiText : password) = *value;
  }
  if (positional.size() != 2) return usage("render needs INPUT and OUTPUT");
  const std::string& input = positional[0];
  const std::string& output = positional[1];
  // The format is chosen before loading, so a bad OUTPUT name fails without reading INPUT.
  const std::string extension = Lower(std::filesystem::path(output).extension().string());
  if (extension != ".pdf" && extension != ".png")
    return usage("cannot tell the output format from '" + output + "' (.pdf or .png)");
  const OutputKind kind = extension == ".pdf" ? OutputKind::Pdf : OutputKind::Png;
  PageRange range;
  if (pagesText) {
    auto parsed = ParsePages(*pagesText);
    if (!parsed) return usage("bad page range '" + *pagesText + "' for --pages (FIRST-LAST or N, from 1)");
    range = *parsed;
  }
  int dpi = kDefaultDpi;
  if (dpiText) {
    auto parsed = ParsePositive(*dpiText);
    if (!parsed || *parsed > kMaxDpi)
      return usage("bad resolution '" + *dpiText + "' for --dpi (1 to " + std::to_string(kMaxDpi) + ")");
    dpi = static_cast<int>(*parsed);
  }

  DocumentServer server;
  // load has already reported why it failed.
  if (!services.load(server, input, password)) return kExitFailed;
  const std::string inputName = input == "-" ? "<stdin>" : input;
  try {
    DocumentModel& model = server.Model();
    layout::BoxMeasurer measurer(platform::CreateFontEngine(), render::LayoutUnitsPerInch(model));
    // Called only when the document ends before the first asked page. Without --pages that means a
    // document of no pages, hence the "1". Example: --pages 5-9 on a 3-page document reports "the
    // document has 3 pages" and exits 2.
    auto tooFew = [&](int64_t count) {
      services.report(inputName, "--pages " + pagesText.value_or("1") + ": the document has " +
                                     std::to_string(count) + (count == 1 ? " page" : " pages"));
      return kExitUsage;
    };
    // A page drawn smaller than asked is worth a line, but still a success.
    const render::NoticeSink notice = [&](const std::string& text) { services.report(inputName, text); };
    // Pages of an encrypted document are for its reader only, as a decrypted save is.
    const mode_t newFileMode = model.EncryptionProperties().IsEncrypted() ? 0600 : 0666;
    // These are zero-based indices: --pages 2-4 gives 1 and 3. Without --pages they are 0 and
    // INT64_MAX-1, and the renderer stops at the last page.
    const size_t first = static_cast<size_t>(range.first - 1);
    const size_t last = static_cast<size_t>(std::max<int64_t>(range.first, range.last) - 1);
    // Passed to the renderer and read after a RenderError, to tell a range past the document's end
    // from a real failure.
    size_t count = 0;
    // Pages are painted as they are laid out, so that long documents never sit in memory laid out
    // whole.
    try {
      if (kind == OutputKind::Pdf) {
        const std::vector<uint8_t> bytes =
            render::RenderPdf(model, measurer, first, last, count, paintOptions, notice);
        // Called only once the whole PDF is in memory, so a failed render leaves no output file.
        platform::WriteFileAtomically(output, bytes, newFileMode);
        return kExitOk;
      }
      // Each image goes to disk as soon as it is encoded, under a hidden name; they take their
      // names together once every page is drawn, so a page that cannot be drawn leaves no files.
      platform::StagedFiles images;
      render::PaintPagesInTurn(
          model, measurer, first, last, count,
          [&](const layout::Page& page, const layout::DocumentLayout& laid, size_t index) {
            // The file name carries the one-based number index + 1.
            images.Add(PngPageName(output, index + 1),
                       render::RenderPng(laid, page, dpi, paintOptions, notice), newFileMode);
          });
      // Only here do the staged images take their final names. An exception before this point
      // leaves none of them.
      images.Commit();
    } catch (const render::RenderError&) {
      // If the document ran out before range.first, this is a usage error. Any other RenderError
      // is rethrown to the outer handlers.
      if (static_cast<int64_t>(count) < range.first) return tooFew(static_cast<int64_t>(count));
      throw;
    }
    return kExitOk;
  } catch (const render::RenderError& error) {
    services.report(inputName, ReasonOf(error));
  } catch (const platform::FileError& error) {
    services.report(error.Path(), ReasonOf(error));
  } catch (const std::exception& error) {
    services.report(inputName, ReasonOf(error));
  }
  // Reached only after a report has been written.
  return kExitFailed;
}

}  // namespace zeda::cli
