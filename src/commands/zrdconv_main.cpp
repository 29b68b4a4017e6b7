/*
 * Starts ZRDCONV: on Windows the wide arguments go through RunWithWideArguments, elsewhere the
 * narrow ones go straight to RunConversion with stdout.
 */
#include <cstdio>

#include "commands/command_line.h"
#include "commands/conversion_run.h"

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return zrdconv::detail::RunWithWideArguments(argc, argv, zrdconv::RunConversion); }
#else
int main(int argc, char* argv[]) { return zrdconv::RunConversion(argc, argv, stdout); }
#endif
