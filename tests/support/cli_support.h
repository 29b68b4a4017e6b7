// Running the built commands as a user would.
//
// ZRDCONV_EXE, ZRDPATCH_EXE and ZRDGEN_EXE name other executables to test, and
// ZRDCONV_RUNNER a program to start them with: ZRDCONV_RUNNER=wine
// ZRDCONV_EXE=.../ZRDCONV.exe tests the Windows build, whose text lines end
// in CR LF.
#ifndef ZRDCONV_TESTS_CLI_SUPPORT_H
#define ZRDCONV_TESTS_CLI_SUPPORT_H

#include <cstdlib>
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

// The command line that runs `command` as the unprivileged user nobody
// (uid and gid 65534), or an empty one when this process cannot: that
// takes root and setpriv, and a Linux build to run.
std::vector<std::string> AsNobody(const std::vector<std::string>& command);

// Whether an outside program that a test needs can run (`probe` exits 0).
bool HaveTool(const std::vector<std::string>& probe);

// Skips the current test when the outside program is missing, or fails it
// in CI, where every one is installed.
#define REQUIRE_TOOL(probe, package)                                  \
    do {                                                              \
        if (!HaveTool(probe)) {                                       \
            if (std::getenv("CI") != nullptr) {                       \
                FAIL() << (package) << " is required in CI";          \
            }                                                         \
            GTEST_SKIP() << (package) << " is not installed";         \
        }                                                             \
    } while (false)

// Skips the current test where no command can be run as nobody: under a
// runner (wine), or not as root. In CI on Linux, where the tests run as
// root, a missing setpriv fails it instead.
#define REQUIRE_NOBODY()                                                                    \
    do {                                                                                    \
        if (AsNobody({"true"}).empty()) {                                                   \
            if (std::getenv("CI") != nullptr && !UnderRunner()) {                           \
                FAIL() << "running as nobody (root and setpriv) is required in CI";         \
            }                                                                               \
            GTEST_SKIP() << "needs root and setpriv to run a command as an unprivileged user"; \
        }                                                                                   \
    } while (false)

#endif
