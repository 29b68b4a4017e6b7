// The few places where a path meets the operating system.
//
// The library hands paths around as narrow strings. On POSIX systems they
// are bytes and go to the system unchanged. On Windows they are UTF-8 and
// are converted to UTF-16 for the wide-character calls, because the narrow
// calls go through the ANSI code page, which silently turns characters it
// lacks into look-alikes or '?': another file than the one named.
#ifndef ZRDCONV_NATIVE_FILE_H
#define ZRDCONV_NATIVE_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace zrdconv::detail {

// Opens `path` for reading in binary mode, or returns null.
std::FILE* OpenForReading(const char* path);

// A whole file in memory.
struct FileBytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;  // of `data`, at least `size`
};

enum class ReadResult { kOk, kCannotOpen, kReadError, kTooLarge, kNoMemory };

// Reads the whole file at `path`, of at most `maxSize` bytes, checking the
// read and the close.
ReadResult ReadWholeFile(const char* path, std::size_t maxSize, FileBytes& file);

// The same for a file already open, which it closes.
ReadResult ReadWholeStream(std::FILE* stream, std::size_t maxSize, FileBytes& file);

// Whether the open file is a regular one, and its size then; false when
// it cannot tell.
bool RegularFileSize(std::FILE* stream, bool& regular, std::uint64_t& size);

#ifdef _WIN32
// `path` (UTF-8) as UTF-16, or null when it is not valid UTF-8 or memory is
// short. A path too long for the classic 260-character limit is made
// absolute and given the "\\?\" prefix, which lifts the limit on every
// Windows, whatever its long-path setting.
std::unique_ptr<wchar_t[]> WidePath(const char* path);
#endif

}  // namespace zrdconv::detail

#endif
