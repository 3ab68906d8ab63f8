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
#include "platform/TextMeasurement.h"
#include "render/DocumentRenderer.h"
#include "render/PagePainter.h"

namespace zeda::cli {

namespace {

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
    "Every file is written whole or not at all. INPUT '-' reads standard input.\n"
    "\n"
    "Options:\n"
    "  --pages FIRST-LAST   only these pages, counted from 1, both included; one number for one\n"
    "                       page; a LAST past the end of the document stops at its last page\n"
    "  --dpi N              resolution of PNG images in dots per inch, 1 to 1200 (default 96)\n"
    "  --marks              show formatting marks: paragraph marks, spaces, tabs and breaks\n"
    "  --password TEXT      the password of an encrypted INPUT (or set ZEDA_PASSWORD)\n";

enum class OutputKind { Pdf, Png };

struct PageRange {
  int64_t first = 1;
  int64_t last = INT64_MAX;
};

std::string Lower(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return text;
}

std::optional<int64_t> ParsePositive(std::string_view text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1)
    return std::nullopt;
  return value;
}

// "N" or "FIRST-LAST", from 1, FIRST no greater than LAST.
std::optional<PageRange> ParsePages(const std::string& text) {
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
  const std::filesystem::path path(output);
  std::filesystem::path name = path.stem();
  name += "-" + std::to_string(pageNumber);
  name += path.extension();
  return (path.parent_path() / name).string();
}

// FileError's text names the file, which the report names first already.
std::string ReasonOf(const std::exception& error) {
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
    if (name != "--pages" && name != "--dpi" && name != "--password") return usage("unknown option '" + arg + "'");
    if (!value) {
      if (i + 1 >= args.size()) return usage("option '" + name + "' needs a value");
      value = args[++i];
    }
    (name == "--pages" ? pagesText : name == "--dpi" ? dpiText : password) = *value;
  }
  if (positional.size() != 2) return usage("render needs INPUT and OUTPUT");
  const std::string& input = positional[0];
  const std::string& output = positional[1];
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
  if (!services.load(server, input, password)) return kExitFailed;
  const std::string inputName = input == "-" ? "<stdin>" : input;
  std::string target = output;
  try {
    DocumentModel& model = server.Model();
    layout::BoxMeasurer measurer(platform::CreateFontEngine(), render::LayoutUnitsPerInch(model));
    auto tooFew = [&](int64_t count) {
      services.report(inputName, "--pages " + pagesText.value_or("1") + ": the document has " +
                                     std::to_string(count) + (count == 1 ? " page" : " pages"));
      return kExitUsage;
    };
    if (kind == OutputKind::Pdf) {
      // Pages go into the PDF as they are laid out, so that long documents never sit in memory
      // laid out whole.
      size_t count = 0;
      std::vector<uint8_t> bytes;
      try {
        bytes = render::RenderPdf(model, measurer, static_cast<size_t>(range.first - 1),
                                  static_cast<size_t>(std::max<int64_t>(range.first, range.last) - 1), count,
                                  paintOptions);
      } catch (const render::RenderError&) {
        if (static_cast<int64_t>(count) < range.first) return tooFew(static_cast<int64_t>(count));
        throw;
      }
      platform::WriteFileAtomically(output, bytes);
      return kExitOk;
    }
    const auto laidOut = render::LayOutDocument(model, measurer);
    const int64_t count = static_cast<int64_t>(laidOut->Pages().size());
    if (range.first > count) return tooFew(count);
    const size_t first = static_cast<size_t>(range.first - 1);
    const size_t last = static_cast<size_t>(std::min(range.last, count) - 1);
    // Every image is drawn before any is written: a page that cannot be drawn leaves no files.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> images;
    for (size_t i = first; i <= last; ++i)
      images.emplace_back(PngPageName(output, i + 1), render::RenderPng(*laidOut, i, dpi, paintOptions));
    for (const auto& [name, bytes] : images) {
      target = name;
      platform::WriteFileAtomically(name, bytes);
    }
    return kExitOk;
  } catch (const render::RenderError& error) {
    services.report(inputName, ReasonOf(error));
  } catch (const platform::FileError& error) {
    services.report(target, ReasonOf(error));
  } catch (const std::exception& error) {
    services.report(inputName, ReasonOf(error));
  }
  return kExitFailed;
}

}  // namespace zeda::cli
