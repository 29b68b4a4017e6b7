#include "native_file.h"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#include <new>
#endif

namespace zrdconv::detail {

#ifndef _WIN32

std::FILE* OpenForReading(const char* path) { return std::fopen(path, "rb"); }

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

#endif

}  // namespace zrdconv::detail
