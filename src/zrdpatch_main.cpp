/*
 * Hands the command line to RunPatch, through RunWithWideArguments on Windows; its result is the
 * exit status.
 */
#include <cstdio>

#include <zrdconv/patch_run.h>

#include "command_line.h"

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return zrdconv::detail::RunWithWideArguments(argc, argv, zrdconv::RunPatch); }
#else
int main(int argc, char* argv[]) { return zrdconv::RunPatch(argc, argv, stdout); }
#endif
