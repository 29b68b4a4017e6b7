#include "native_file.h"

#include <cstring>
#include <new>
#include <utility>

#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#include <new>
#endif

namespace zrdconv::detail {

#ifndef _WIN32

std::FILE* OpenForReading(const char* path) { return std::fopen(path, "rb"); }

bool RegularFileSize(std::FILE* stream, bool& regular, std::uint64_t& size)
{
    struct stat status;
    if (fstat(fileno(stream), &status) != 0) {
        return false;
    }
    regular = S_ISREG(status.st_mode);
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

#else

std::unique_ptr<wchar_t[]> WidePath(const char* path)
{
    // MB_ERR_INVALID_CHARS: a byte sequence that is not UTF-8 is an error,
    // never a replacement character that could name some other file.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0) {
        return nullptr;
    }
    std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[static_cast<std::size_t>(length)]);
    if (!wide || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.get(), length) != length) {
        return nullptr;
    }
    // Short paths stay as they are, so that device names such as NUL keep
    // their meaning; "\\?\" would make them ordinary file names.
    constexpr int kClassicLimit = MAX_PATH - 12;  // room for an 8.3 name in a folder
    if (length < kClassicLimit || std::wcsncmp(wide.get(), L"\\\\?\\", 4) == 0) {
        return wide;
    }
    const DWORD fullLength = GetFullPathNameW(wide.get(), 0, nullptr, nullptr);
    if (fullLength == 0) {
        return nullptr;
    }
    // "\\?\C:\..." for a drive path, "\\?\UNC\server\share\..." for a
    // network path (whose leading "\\" the prefix replaces).
    std::unique_ptr<wchar_t[]> full(new (std::nothrow) wchar_t[fullLength + 8]);
    if (!full) {
        return nullptr;
    }
    wchar_t* at = full.get();
    std::wcscpy(at, L"\\\\?\\");
    at += 4;
    const DWORD written = GetFullPathNameW(wide.get(), fullLength, at, nullptr);
    if (written == 0 || written >= fullLength) {
        return nullptr;
    }
    if (at[0] == L'\\' && at[1] == L'\\') {
        std::wmemmove(at + 4, at + 2, written - 1);  // "\\server" -> "UNC\server"
        std::wmemcpy(at, L"UNC\\", 4);
    }
    return full;
}

std::FILE* OpenForReading(const char* path)
{
    const std::unique_ptr<wchar_t[]> wide = WidePath(path);
    return wide ? _wfopen(wide.get(), L"rb") : nullptr;
}

bool RegularFileSize(std::FILE* stream, bool& regular, std::uint64_t& size)
{
    struct _stat64 status;
    if (_fstat64(_fileno(stream), &status) != 0) {
        return false;
    }
    regular = (status.st_mode & _S_IFMT) == _S_IFREG;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

#endif

ReadResult ReadWholeFile(const char* path, std::size_t maxSize, FileBytes& file)
{
    std::FILE* stream = OpenForReading(path);
    if (stream == nullptr) {
        return ReadResult::kCannotOpen;
    }
    return ReadWholeStream(stream, maxSize, file);
}

ReadResult ReadWholeStream(std::FILE* stream, std::size_t maxSize, FileBytes& file)
{
    // A file that says it is too large is refused before a byte of it is
    // read or any memory is taken for it; a pipe or device is read to its
    // end, within the limit. A file that cannot tell what it is fails as a
    // read would.
    bool regular = false;
    std::uint64_t fileSize = 0;
    if (!RegularFileSize(stream, regular, fileSize) || (regular && fileSize > maxSize)) {
        (void)std::fclose(stream);  // only read from
        return regular ? ReadResult::kTooLarge : ReadResult::kReadError;
    }
    // Read straight into the buffer: for a regular file, one with room for
    // a byte more than it says it holds, so that its end is seen without
    // a second buffer; for anything else, or a file that grows meanwhile,
    // one that grows by doubling. A map fits the smallest.
    (void)std::setvbuf(stream, nullptr, _IONBF, 0);
    constexpr std::size_t kSmallest = std::size_t{64} * 1024;
    std::size_t capacity =
        regular && fileSize >= kSmallest ? static_cast<std::size_t>(fileSize) + 1 : kSmallest;
    std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[capacity]);
    std::size_t size = 0;
    ReadResult result = data ? ReadResult::kOk : ReadResult::kNoMemory;
    while (result == ReadResult::kOk) {
        size += std::fread(data.get() + size, 1, capacity - size, stream);
        if (std::ferror(stream) != 0) {
            result = ReadResult::kReadError;
        } else if (size < capacity) {
            break;  // the end of the file
        } else if (capacity > maxSize) {
            result = ReadResult::kTooLarge;
        } else {
            std::unique_ptr<std::uint8_t[]> larger(new (std::nothrow) std::uint8_t[capacity * 2]);
            if (!larger) {
                result = ReadResult::kNoMemory;
            } else {
                std::memcpy(larger.get(), data.get(), size);
                data = std::move(larger);
                capacity *= 2;
            }
        }
    }
    if (std::fclose(stream) != 0 && result == ReadResult::kOk) {
        result = ReadResult::kReadError;
    }
    if (result == ReadResult::kOk && size > maxSize) {
        result = ReadResult::kTooLarge;
    }
    if (result == ReadResult::kOk) {
        file.data = std::move(data);
        file.size = size;
        file.capacity = capacity;
    }
    return result;
}

}  // namespace zrdconv::detail
