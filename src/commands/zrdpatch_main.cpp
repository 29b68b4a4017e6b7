/*
 * Starts ZRDPATCH, passing Windows' wide arguments through RunWithWideArguments, elsewhere argv
 * and stdout to RunPatch.
 */
#include <cstdio>

#include "commands/command_line.h"
#include "commands/patch_run.h"

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return zrdconv::detail::RunWithWideArguments(argc, argv, zrdconv::RunPatch); }
#else
int main(int argc, char* argv[]) { return zrdconv::RunPatch(argc, argv, stdout); }
#endif
