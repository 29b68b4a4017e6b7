// The commands' arguments: the switches, and the bridge from a Windows
// program's UTF-16 command line to the narrow UTF-8 arguments that the runs
// take. Elsewhere arguments are bytes and are passed on as they are.
#ifndef ZRDCONV_COMMANDS_COMMAND_LINE_H
#define ZRDCONV_COMMANDS_COMMAND_LINE_H

#include <cstdio>
#include <cstring>

namespace zrdconv::detail {

// Whether argv[position] is exactly "/r" (case-sensitive). Anything else in
// that place, and every argument after it, is ignored.
inline bool HasReduceSwitch(int argc, const char* const* argv, int position)
{
    return argc > position && std::strcmp(argv[position], "/r") == 0;
}

// ZRDPATCH's switches, from argv[position] on, in any order: "/r", "/f"
// and "/s". The first argument that is none of them, and every argument
// after it, is ignored, as "/r" alone was.
struct PatchSwitches {
    bool reduce = false;
    bool fit = false;
    bool stretch = false;
};

inline PatchSwitches ReadPatchSwitches(int argc, const char* const* argv, int position)
{
    PatchSwitches switches;
    for (int at = position; at < argc; ++at) {
        if (std::strcmp(argv[at], "/r") == 0) {
            switches.reduce = true;
        } else if (std::strcmp(argv[at], "/f") == 0) {
            switches.fit = true;
        } else if (std::strcmp(argv[at], "/s") == 0) {
            switches.stretch = true;
        } else {
            break;
        }
    }
    return switches;
}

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
