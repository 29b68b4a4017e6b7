// The patch run: `ZRDPATCH infile picture outfile [/r]` puts the heights of
// an edited picture back into a map and writes the result.
#ifndef ZRDCONV_COMMANDS_PATCH_RUN_H
#define ZRDCONV_COMMANDS_PATCH_RUN_H

#include <cstdio>

namespace zrdconv {

// Runs ZRDPATCH with the given argument vector (argv[0] is the program
// name) and prints its messages on `out`. Returns the exit status: 0 after
// the map was written and the report reached `out`, 1 on any failure. On
// every failure the output path is left as it was.
int RunPatch(int argc, const char* const* argv, std::FILE* out);

}  // namespace zrdconv

#endif
