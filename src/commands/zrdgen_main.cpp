/*
 * Starts ZRDGEN: on Windows the wide arguments go through RunWithWideArguments, elsewhere the
 * narrow ones go straight to RunGenerate with stdout.
 */
#include <cstdio>

#include "commands/command_line.h"
#include "commands/generate_run.h"

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return zrdconv::detail::RunWithWideArguments(argc, argv, zrdconv::RunGenerate); }
#else
int main(int argc, char* argv[]) { return zrdconv::RunGenerate(argc, argv, stdout); }
#endif
