// The `zeda` command line: argument parsing and the convert, info and dump commands.
#pragma once

namespace zeda::cli {

// Exit status: 0 success, 1 a file failed, 2 a usage error.
int RunZeda(int argc, char** argv);

}  // namespace zeda::cli
