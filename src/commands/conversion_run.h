// The conversion run: `ZRDCONV infile outfile [/r]`, command line in, gray
// bitmap and sea-level report out.
#ifndef ZRDCONV_COMMANDS_CONVERSION_RUN_H
#define ZRDCONV_COMMANDS_CONVERSION_RUN_H

#include <cstdio>

namespace zrdconv {

// Runs ZRDCONV with the given argument vector (argv[0] is the program
// name) and prints its messages on `out`. Returns the exit status: 0 after
// a conversion whose report reached `out`, 1 on any failure.
int RunConversion(int argc, const char* const* argv, std::FILE* out);

}  // namespace zrdconv

#endif
