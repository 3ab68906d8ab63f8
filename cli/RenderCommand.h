// `zeda render`: a document's pages drawn as one PDF document or as PNG images.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zeda {
class DocumentServer;
}  // namespace zeda

namespace zeda::cli {

// What the command shares with the others, so that it loads and reports as they do.
struct CommandServices {
  // Loads `path` ('-': standard input) into the server, opening an encrypted file with the
  // password when one is given; false after reporting why.
  std::function<bool(DocumentServer& server, const std::string& path, const std::optional<std::string>& password)> load;
  // One line on stderr: "zeda: <subject>: <reason>".
  std::function<void(const std::string& subject, const std::string& reason)> report;
};

// Exit status: 0 success, 1 the document could not be read or written, 2 a usage error.
int RunRender(const std::vector<std::string>& args, const CommandServices& services);

}  // namespace zeda::cli
