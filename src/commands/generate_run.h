// The generate run: `ZRDGEN outfile [/seed:N] [/land:P] [/rough:R] [/sea:S]
// [/mirror:M] [/flat:H]` makes a map from nothing, generated terrain or
// flat land, and writes it.
#ifndef ZRDCONV_COMMANDS_GENERATE_RUN_H
#define ZRDCONV_COMMANDS_GENERATE_RUN_H

#include <cstdio>

namespace zrdconv {

// Runs ZRDGEN with the given argument vector (argv[0] is the program name)
// and prints its one line on `out`. Returns the exit status: 0 after the
// map was written and the report reached `out`, 1 on any failure, after
// which the output path is as it was.
int RunGenerate(int argc, const char* const* argv, std::FILE* out);

}  // namespace zrdconv

#endif
