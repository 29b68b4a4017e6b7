/*
 * Builds the command lines that run the tested executables. Each binary comes from the environment
 * or the build, the program in ZRDCONV_RUNNER can go in front, and setpriv can wrap a command to
 * drop to user nobody.
 */
#include "cli_support.h"

#include <unistd.h>

#include <cstdlib>

std::string ExecutableFrom(const char* variable, const char* built)
{
    const char* path = std::getenv(variable);
    return path != nullptr ? path : built;
}

bool UnderRunner() { return std::getenv("ZRDCONV_RUNNER") != nullptr; }

std::vector<std::string> CommandFor(const std::string& executable)
{
    if (const char* runner = std::getenv("ZRDCONV_RUNNER")) {
        return {runner, executable};
    }
    return {executable};
}

std::string LinesOf(const std::string& executable, std::string text)
{
    const bool windows = executable.size() >= 4 && executable.compare(executable.size() - 4, 4, ".exe") == 0;
    if (!windows) {
        return text;
    }
    // Inserting '\r' at `at` moves the '\n' to at + 1, so the search resumes at at + 2: "a\nb\n"
    // becomes "a\r\nb\r\n".
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.insert(at, 1, '\r');
    }
    return text;
}

bool HaveTool(const std::vector<std::string>& probe) { return RunProcess(probe).status == 0; }

std::vector<std::string> AsNobody(const std::vector<std::string>& command)
{
    // If any one condition is missing, the result is an empty command, which REQUIRE_NOBODY takes
    // as a reason to skip.
    if (UnderRunner() || geteuid() != 0 || !HaveTool({"setpriv", "--version"})) {
        return {};
    }
    std::vector<std::string> argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}
