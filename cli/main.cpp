/*
 * Passes the process arguments to RunZeda and returns its status.
 */
#include "cli/Commands.h"

int main(int argc, char** argv) { return zeda::cli::RunZeda(argc, argv); }
