// The bridge from a Windows program's UTF-16 command line to the narrow
// UTF-8 arguments that the runs take. Elsewhere arguments are bytes and
// are passed on as they are.
#ifndef ZRDCONV_COMMAND_LINE_H
#define ZRDCONV_COMMAND_LINE_H

#include <cstdio>

namespace zrdconv::detail {

using Run = int (*)(int argc, const char* const* argv, std::FILE* out);

#ifdef _WIN32
// Converts the arguments to UTF-8 and calls `run` with them. An argument
// that is not valid UTF-16 (a lone surrogate) is passed as a byte that is
// not valid UTF-8 either, so that opening it fails with the run's usual
// message instead of naming some other file.
int RunWithWideArguments(int argc, wchar_t** argv, Run run);
#endif

}  // namespace zrdconv::detail

#endif
