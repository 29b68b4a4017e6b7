// What every picture reader shares: the rules that turn samples into
// grays (picture.h states them for the library's users) and the way a
// reader reports.
#ifndef ZRDCONV_PICTURE_RULES_H
#define ZRDCONV_PICTURE_RULES_H

#include <cstdint>

#include <zrdconv/picture.h>

#include "files/native_file.h"

namespace zrdconv::detail {

// The gray of a colour whose channels are already 0-255: a gray colour
// keeps its value, any other becomes its luma, rounded.
inline int GrayOf(unsigned red, unsigned green, unsigned blue)
{
    if (red == green && green == blue) {
        return static_cast<int>(red);
    }
    return static_cast<int>((299 * red + 587 * green + 114 * blue + 500) / 1000);
}

// A sample of maximum `maximum` (1 or more) scaled to 0-255, rounded.
inline unsigned ScaleSample(std::uint32_t value, std::uint32_t maximum)
{
    return static_cast<unsigned>((static_cast<std::uint64_t>(value) * 255 + maximum / 2) / maximum);
}

inline PictureStatus Corrupt(const char* reason)
{
    PictureStatus status;
    status.result = PictureResult::kCorrupt;
    status.reason = reason;
    return status;
}

// The file cannot be opened, read or closed.
inline PictureStatus CannotRead(const char* reason)
{
    PictureStatus status = Corrupt(reason);
    status.result = PictureResult::kCannotOpen;
    return status;
}

inline PictureStatus WrongSize(std::uint32_t width, std::uint32_t height)
{
    PictureStatus status;
    status.result = PictureResult::kWrongSize;
    status.width = width;
    status.height = height;
    return status;
}

inline PictureStatus NoMemory()
{
    PictureStatus status;
    status.result = PictureResult::kNoMemory;
    return status;
}

// The size check every reader makes once it knows the dimensions, before
// anything else: kOk when they are the target's.
inline PictureStatus CheckSize(std::uint32_t width, std::uint32_t height, const GrayTarget& target)
{
    if (width != static_cast<std::uint32_t>(target.width) || height != static_cast<std::uint32_t>(target.height)) {
        return WrongSize(width, height);
    }
    return PictureStatus{};
}

// Reads the file at `path` whole, within the size no picture of the
// heights comes near: kOk, or the status to report.
PictureStatus ReadPictureFile(const char* path, FileBytes& file);
// The same for a file already open, which it closes.
PictureStatus ReadPictureStream(std::FILE* stream, FileBytes& file);

}  // namespace zrdconv::detail

#endif
