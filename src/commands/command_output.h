// How a command ends: its one message, and a status that also says whether
// the message reached its reader.
#ifndef ZRDCONV_COMMANDS_COMMAND_OUTPUT_H
#define ZRDCONV_COMMANDS_COMMAND_OUTPUT_H

#include <cstdio>

namespace zrdconv::detail {

// A report that never reaches its reader is a failure too: a script that
// reads it from a full pipe or disk must not be told all is well. Flushing
// here, rather than at exit, lets the status say so.
inline int Finish(std::FILE* out, bool printed, int status)
{
    if (!printed || std::fflush(out) != 0 || std::ferror(out) != 0) {
        return 1;
    }
    return status;
}

inline int Fail(std::FILE* out, const char* message) { return Finish(out, std::fputs(message, out) != EOF, 1); }

}  // namespace zrdconv::detail

#endif
