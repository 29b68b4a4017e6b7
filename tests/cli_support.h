// Running the built commands as a user would.
//
// ZRDCONV_EXE and ZRDPATCH_EXE name other executables to test, and
// ZRDCONV_RUNNER a program to start them with: ZRDCONV_RUNNER=wine
// ZRDCONV_EXE=.../ZRDCONV.exe tests the Windows build, whose text lines end
// in CR LF.
#ifndef ZRDCONV_TESTS_CLI_SUPPORT_H
#define ZRDCONV_TESTS_CLI_SUPPORT_H

#include <string>
#include <vector>

#include "test_support.h"

// The executable to test: the environment variable `variable` if set,
// otherwise `built`.
std::string ExecutableFrom(const char* variable, const char* built);

bool UnderRunner();

// The command line that starts `executable`, through the runner if any.
std::vector<std::string> CommandFor(const std::string& executable);

// `text` as `executable` writes it to standard output.
std::string LinesOf(const std::string& executable, std::string text);

// Whether an outside program that a test needs can run; in CI, where every
// one is installed, a missing one fails the test rather than skipping it.
bool HaveTool(const std::vector<std::string>& probe);

#endif
