#include <zrdconv/file_replacement.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include <windows.h>

#include <cwchar>

#include "files/native_file.h"
#include "files/temp_name.h"

namespace zrdconv {

using detail::kMaxBaseName;
using detail::kNameAttempts;
using detail::NameSource;
using detail::Seed;
using detail::TempNameFor;

// Windows: handles from CreateFileW and the wide-character calls, so that
// any name works whatever the ANSI code page.
struct FileReplacement::Paths {
    std::unique_ptr<wchar_t[]> target;  // the file that is replaced
    std::unique_ptr<wchar_t[]> temp;
    std::unique_ptr<wchar_t[]> direct;  // what is written when not replacing
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;  // what the new file takes on
    bool tempExists = false;
};

namespace {

// What stands at the path decides how it is written. kUnknown: it could
// not be told; it is never written then, since writing it directly could
// destroy a file. kProtected: a read-only file, which stays as it is.
enum class TargetKind { kMissing, kRegular, kDirect, kUnknown, kProtected };

// The attributes a replaced file passes on to the new one.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::unique_ptr<wchar_t[]> CopyOf(const wchar_t* text)
{
    const std::size_t length = wcslen(text);
    std::unique_ptr<wchar_t[]> copy(new (std::nothrow) wchar_t[length + 1]);
    if (copy) {
        std::memcpy(copy.get(), text, (length + 1) * sizeof(wchar_t));
    }
    return copy;
}

// Decides what `path` names by opening it and asking, not by its
// attributes: a device such as NUL is written directly, and a regular file
// is replaced at the final path that the system reports for it, so that a
// link (a reparse point) stays a link and the file it points to is
// replaced. A dangling link is written through directly, which creates its
// target and keeps the link.
TargetKind ResolveTarget(const wchar_t* path, std::unique_ptr<wchar_t[]>& target, DWORD& attributes)
{
    const HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        // A dangling link has attributes of its own though its target is
        // missing.
        if (missing && GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
            target = CopyOf(path);
            return target ? TargetKind::kMissing : TargetKind::kUnknown;
        }
        return missing ? TargetKind::kDirect : TargetKind::kUnknown;
    }
    TargetKind kind = TargetKind::kDirect;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        // A device or a pipe: written directly.
    } else if (GetFileInformationByHandle(file, &information) == 0) {
        kind = TargetKind::kUnknown;
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        kind = TargetKind::kUnknown;
        attributes = information.dwFileAttributes & kKeptAttributes;
        if (attributes == 0) {
            attributes = FILE_ATTRIBUTE_NORMAL;
        }
        // The path the system opened, links resolved: the file to replace.
        // Asked for every file, since not every system (wine, for one)
        // marks a link as a reparse point.
        const DWORD length = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
        if (length != 0) {
            target.reset(new (std::nothrow) wchar_t[length + 1]);
            if (target && GetFinalPathNameByHandleW(file, target.get(), length + 1, FILE_NAME_NORMALIZED) != 0) {
                kind = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? TargetKind::kProtected
                                                                                    : TargetKind::kRegular;
            }
        }
    }
    (void)CloseHandle(file);
    return kind;
}

HANDLE OpenDirect(const wchar_t* path, DWORD disposition)
{
    return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int FileReplacement::Open(const char* path, Durability durability)
{
    Abandon();
    durability_ = durability;
    failed_ = false;
    direct_ = false;
    if (!paths_) {
        paths_.reset(new (std::nothrow) Paths);
        if (!paths_) {
            return kNoMemory;
        }
    }
    paths_->tempExists = false;
    paths_->direct = detail::WidePath(path);
    if (!paths_->direct) {
        return -1;  // not UTF-8: never guess at another name
    }

    paths_->attributes = FILE_ATTRIBUTE_NORMAL;
    const TargetKind kind = ResolveTarget(paths_->direct.get(), paths_->target, paths_->attributes);
    if (kind == TargetKind::kUnknown || kind == TargetKind::kProtected) {
        return -1;
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    if (kind != TargetKind::kDirect) {
        const std::size_t capacity = wcslen(paths_->target.get()) + kMaxBaseName + 32;
        paths_->temp.reset(new (std::nothrow) wchar_t[capacity]);
        if (!paths_->temp) {
            return kNoMemory;
        }
        const std::size_t randomAt = TempNameFor(paths_->target.get(), paths_->temp.get(), capacity);
        NameSource names(Seed(this, GetCurrentProcessId()));
        DWORD error = ERROR_FILE_EXISTS;
        for (int attempt = 0; randomAt != 0 && attempt < kNameAttempts; ++attempt) {
            names.Fill(paths_->temp.get() + randomAt);
            // Hidden while it is being written; Commit() makes it a normal
            // file again before it takes the target's place.
            file = CreateFileW(paths_->temp.get(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                               nullptr);
            error = GetLastError();
            if (file != INVALID_HANDLE_VALUE || error != ERROR_FILE_EXISTS) {
                break;
            }
        }
        if (file != INVALID_HANDLE_VALUE) {
            paths_->tempExists = true;
        } else if (kind == TargetKind::kRegular && error == ERROR_ACCESS_DENIED) {
            // No new file may be made in the folder: write the file in place.
            direct_ = true;
            file = OpenDirect(paths_->target.get(), TRUNCATE_EXISTING);
        } else {
            return -1;
        }
    } else {
        direct_ = true;
        file = OpenDirect(paths_->direct.get(), CREATE_ALWAYS);
    }
    if (file == INVALID_HANDLE_VALUE) {
        return -1;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    open_ = true;
    return 0;
}

int FileReplacement::Write(const void* data, std::size_t size)
{
    if (!open_ || failed_) {
        failed_ = true;
        return -1;
    }
    const char* bytes = static_cast<const char*>(data);
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (WriteFile(file, bytes, chunk, &written, nullptr) == 0 || written == 0) {
            failed_ = true;
            return -1;
        }
        bytes += written;
        size -= written;
    }
    return 0;
}

int FileReplacement::Commit()
{
    if (!open_) {
        return -1;
    }
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    bool ok = !failed_;
    if (ok && durability_ == kPrecious && GetFileType(file) == FILE_TYPE_DISK) {
        ok = FlushFileBuffers(file) != 0;
    }
    open_ = false;
    ok = CloseHandle(file) != 0 && ok;
    if (ok && !direct_) {
        const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durability_ == kPrecious ? MOVEFILE_WRITE_THROUGH : 0);
        ok = SetFileAttributesW(paths_->temp.get(), paths_->attributes) != 0 &&
             MoveFileExW(paths_->temp.get(), paths_->target.get(), flags) != 0;
        if (ok) {
            paths_->tempExists = false;
        }
    }
    if (!ok) {
        Abandon();
        return -1;
    }
    return 0;
}

void FileReplacement::Abandon()
{
    if (open_) {
        (void)CloseHandle(reinterpret_cast<HANDLE>(handle_));
        open_ = false;
    }
    if (paths_ && paths_->tempExists) {
        // Asked again once or twice, as on POSIX systems.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (DeleteFileW(paths_->temp.get()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND) {
                break;
            }
        }
        paths_->tempExists = false;
    }
}

FileReplacement::FileReplacement() = default;
FileReplacement::~FileReplacement() { Abandon(); }

}  // namespace zrdconv
