// How a command ends: its one message, and a status that also says whether
// the message reached its reader.
#ifndef ZRDCONV_COMMANDS_COMMAND_OUTPUT_H
#define ZRDCONV_COMMANDS_COMMAND_OUTPUT_H

#include <cstddef>
#include <cstdio>

#include <zrdconv/picture.h>
#include <zrdconv/terrain_map.h>

namespace zrdconv::detail {

// The messages both commands print. Each names the command's own files:
// the map they read, and their outputs in their runs.
constexpr char kCannotOpenMap[] = "Error: Could not open .ZRD infile.\n";
constexpr char kNoMemory[] = "Error: Not enough memory.\n";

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

// ZRDPATCH's line for a picture it could not use (the map editor shows the
// same): the picture's real size, the reason it could not be read, or the
// memory it lacked. Writes at most `size` bytes, the newline included.
inline void PictureErrorLine(const PictureStatus& picture, char* line, std::size_t size)
{
    switch (picture.result) {
    case PictureResult::kWrongSize:
        (void)std::snprintf(line, size, "Error: Picture must be %d x %d pixels, not %lu x %lu.\n", kMapColumns,
                            kMapRows, static_cast<unsigned long>(picture.width),
                            static_cast<unsigned long>(picture.height));
        break;
    case PictureResult::kNoMemory: (void)std::snprintf(line, size, "%s", kNoMemory); break;
    default: (void)std::snprintf(line, size, "Error: Could not read picture: %s.\n", picture.reason); break;
    }
}

}  // namespace zrdconv::detail

#endif
