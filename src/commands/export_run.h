// The export run: `ZRDEXPORT infile outfile [/r] [/scale:N] [/lift:L]`
// writes the map as a picture in the terrain colours (.png) or as a 3D
// model (.stl to print, .glb for viewers).
#ifndef ZRDCONV_COMMANDS_EXPORT_RUN_H
#define ZRDCONV_COMMANDS_EXPORT_RUN_H

#include <cstdio>

namespace zrdconv {

// Runs ZRDEXPORT with the given argument vector (argv[0] is the program
// name) and prints its one line on `out`. Returns the exit status: 0 after
// the file was written and the report reached `out`, 1 on any failure,
// after which the output path is as it was.
int RunExport(int argc, const char* const* argv, std::FILE* out);

}  // namespace zrdconv

#endif
