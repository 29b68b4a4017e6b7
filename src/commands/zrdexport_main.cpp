/*
 * Starts ZRDEXPORT, passing Windows' wide arguments through RunWithWideArguments, elsewhere argv
 * and stdout to RunExport.
 */
#include <cstdio>

#include "commands/command_line.h"
#include "commands/export_run.h"

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return zrdconv::detail::RunWithWideArguments(argc, argv, zrdconv::RunExport); }
#else
int main(int argc, char* argv[]) { return zrdconv::RunExport(argc, argv, stdout); }
#endif
