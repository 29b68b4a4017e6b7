/*
 * Hands the command line to RunConversion, through RunWithWideArguments on Windows; its result is
 * the exit status.
 */
#include <cstdio>

#include <zrdconv/conversion_run.h>

#include "command_line.h"

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return zrdconv::detail::RunWithWideArguments(argc, argv, zrdconv::RunConversion); }
#else
int main(int argc, char* argv[]) { return zrdconv::RunConversion(argc, argv, stdout); }
#endif
