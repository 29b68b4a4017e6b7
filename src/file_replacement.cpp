#include <zrdconv/file_replacement.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "native_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zrdconv {

namespace {

// The temporary file's name: "." + the target's name (cut short so that
// the whole stays within a file system's 255-byte limit) + ".zrdconv-" +
// six random letters or digits.
constexpr char kTempInfix[] = ".zrdconv-";
constexpr std::size_t kRandomLetters = 6;
constexpr std::size_t kMaxBaseName = 200;
constexpr int kNameAttempts = 100;

// Random enough to make a clash unlikely; the exclusive create makes a clash
// harmless, and the next attempt picks another name.
class NameSource {
public:
    explicit NameSource(std::uint64_t seed) : state_(seed) {}

    template <typename Char>
    void Fill(Char* letters)
    {
        static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::uint64_t bits = Next();
        for (std::size_t i = 0; i < kRandomLetters; ++i) {
            letters[i] = static_cast<Char>(kAlphabet[bits % 62]);
            bits /= 62;
        }
    }

private:
    std::uint64_t Next()  // splitmix64
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
};

// Where the last separator of `path` ends: the start of its last name.
template <typename Char>
std::size_t BaseNameStart(const Char* path, std::size_t length)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
#ifdef _WIN32
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') {
#else
        if (path[i] == '/') {
#endif
            start = i + 1;
        }
    }
    return start;
}

// Writes into `temp` the temporary name for `target` and returns the offset
// of its random letters, or 0 when it would not fit in `capacity`.
template <typename Char>
std::size_t TempNameFor(const Char* target, Char* temp, std::size_t capacity)
{
    std::size_t length = 0;
    while (target[length] != 0) {
        ++length;
    }
    const std::size_t baseStart = BaseNameStart(target, length);
    std::size_t baseLength = length - baseStart;
    if (baseLength > kMaxBaseName) {
        baseLength = kMaxBaseName;
    }
    const std::size_t infixLength = sizeof kTempInfix - 1;
    const std::size_t total = baseStart + 1 + baseLength + infixLength + kRandomLetters;
    if (total + 1 > capacity) {
        return 0;
    }
    Char* out = temp;
    for (std::size_t i = 0; i < baseStart; ++i) {
        *out++ = target[i];
    }
    *out++ = '.';
    for (std::size_t i = 0; i < baseLength; ++i) {
        *out++ = target[baseStart + i];
    }
    for (std::size_t i = 0; i < infixLength; ++i) {
        *out++ = static_cast<Char>(kTempInfix[i]);
    }
    temp[total] = 0;
    return static_cast<std::size_t>(out - temp);
}

std::uint64_t Seed(const void* object, std::uint64_t processId)
{
    static std::atomic<std::uint64_t> counter{0};
    return processId * 0x100000001B3ull ^ reinterpret_cast<std::uintptr_t>(object) ^ (++counter << 48);
}

}  // namespace

#ifndef _WIN32

// POSIX: file descriptors, so that the temporary file can be created
// exclusively (O_EXCL) and every write, the sync and the close are checked
// one by one.
struct FileReplacement::Paths {
    char target[PATH_MAX];  // the file that is replaced, links resolved
    char temp[PATH_MAX];
    bool tempExists = false;
};

namespace {

enum class TargetKind { kMissing, kRegular, kDirect };

bool UnderSystemFolder(const char* path)
{
    // /dev/stdout is a link to /proc/self/fd/1, which is a link to whatever
    // standard output is: it must be written, not replaced.
    return std::strncmp(path, "/dev/", 5) == 0 || std::strncmp(path, "/proc/", 6) == 0;
}

// Follows symbolic links from `path` to the file they lead to, as the
// kernel would, writing its path to `target`. A relative link is taken
// from the folder of the link. Anything unexpected (a loop, a path too
// long, an error other than "does not exist") leaves the path to be
// written directly, where the open reports it as before.
TargetKind ResolveTarget(const char* path, char (&target)[PATH_MAX], struct stat& status)
{
    const std::size_t pathLength = std::strlen(path);
    if (pathLength == 0 || pathLength >= PATH_MAX) {
        return TargetKind::kDirect;
    }
    std::memcpy(target, path, pathLength + 1);
    constexpr int kMaxLinks = 40;
    for (int links = 0; links <= kMaxLinks; ++links) {
        if (UnderSystemFolder(target)) {
            return TargetKind::kDirect;
        }
        if (lstat(target, &status) != 0) {
            return errno == ENOENT ? TargetKind::kMissing : TargetKind::kDirect;
        }
        if (S_ISREG(status.st_mode)) {
            return TargetKind::kRegular;
        }
        if (!S_ISLNK(status.st_mode)) {
            return TargetKind::kDirect;
        }
        char link[PATH_MAX];
        const ssize_t linkLength = readlink(target, link, sizeof link);
        if (linkLength <= 0 || static_cast<std::size_t>(linkLength) >= sizeof link) {
            return TargetKind::kDirect;
        }
        const std::size_t length = static_cast<std::size_t>(linkLength);
        const std::size_t folderLength = link[0] == '/' ? 0 : BaseNameStart(target, std::strlen(target));
        if (folderLength + length >= PATH_MAX) {
            return TargetKind::kDirect;
        }
        std::memcpy(target + folderLength, link, length);
        target[folderLength + length] = '\0';
    }
    return TargetKind::kDirect;
}

int OpenDirect(const char* path, int extraFlags)
{
    int fd;
    do {
        fd = open(path, O_WRONLY | O_CLOEXEC | extraFlags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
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
            return -1;
        }
    }
    paths_->tempExists = false;

    struct stat status;
    const TargetKind kind = ResolveTarget(path, paths_->target, status);
    int fd = -1;
    if (kind != TargetKind::kDirect) {
        const std::size_t randomAt = TempNameFor(paths_->target, paths_->temp, sizeof paths_->temp);
        NameSource names(Seed(this, static_cast<std::uint64_t>(getpid())));
        errno = ENAMETOOLONG;
        for (int attempt = 0; randomAt != 0 && attempt < kNameAttempts; ++attempt) {
            names.Fill(paths_->temp + randomAt);
            fd = OpenDirect(paths_->temp, O_CREAT | O_EXCL);
            if (fd >= 0 || errno != EEXIST) {
                break;
            }
        }
        if (fd >= 0) {
            paths_->tempExists = true;
            if (kind == TargetKind::kRegular) {
                // The new file takes the old one's place, so it takes its
                // owner and permissions too. Either can fail where the file
                // system has no such notion or the process lacks the right;
                // the contents matter more, so the replacement goes on.
                if ((status.st_uid != geteuid() || status.st_gid != getegid()) &&
                    fchown(fd, status.st_uid, status.st_gid) != 0) {
                    // Not ours to give away: the new file stays the process's.
                }
                if (fchmod(fd, status.st_mode & 07777) != 0) {
                    // A file system without permissions: nothing to keep.
                }
            }
        } else if (kind == TargetKind::kRegular && (errno == EACCES || errno == EPERM || errno == EROFS ||
                                                   errno == ENAMETOOLONG)) {
            // No new file may be made in the folder, but the file itself may
            // still be writable: write it in place, as a plain open would.
            // Only this way loses the old contents if a write fails.
            direct_ = true;
            fd = OpenDirect(paths_->target, O_TRUNC);
        } else {
            return -1;
        }
    } else {
        direct_ = true;
        fd = OpenDirect(path, O_CREAT | O_TRUNC);
    }
    if (fd < 0) {
        return -1;
    }
    handle_ = fd;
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
    while (size > 0) {
        const ssize_t written = write(static_cast<int>(handle_), bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failed_ = true;
            return -1;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int FileReplacement::Commit()
{
    if (!open_) {
        return -1;
    }
    const int fd = static_cast<int>(handle_);
    // A device cannot be synced (and need not be); a file written in place
    // can and must.
    bool ok = !failed_;
    if (ok && durability_ == kPrecious) {
        struct stat status;
        ok = fstat(fd, &status) == 0 && (!S_ISREG(status.st_mode) || fsync(fd) == 0);
    }
    // The close is checked too: some file systems report a failed write
    // only then. It is not retried after EINTR, since the descriptor is
    // released either way.
    open_ = false;
    ok = close(fd) == 0 && ok;
    if (ok && !direct_) {
        ok = rename(paths_->temp, paths_->target) == 0;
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
        (void)close(static_cast<int>(handle_));
        open_ = false;
    }
    if (paths_ && paths_->tempExists) {
        // Only the temporary file is removed: it is ours alone. If even that
        // fails, there is nothing more to do; the caller already knows the
        // replacement failed.
        (void)unlink(paths_->temp);
        paths_->tempExists = false;
    }
}

#else  // _WIN32

// Windows: handles from CreateFileW and the wide-character calls, so that
// any name works whatever the ANSI code page.
struct FileReplacement::Paths {
    std::unique_ptr<wchar_t[]> target;  // the file that is replaced
    std::unique_ptr<wchar_t[]> temp;
    std::unique_ptr<wchar_t[]> direct;  // what is written when not replacing
    bool tempExists = false;
};

namespace {

enum class TargetKind { kMissing, kRegular, kDirect };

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
TargetKind ResolveTarget(const wchar_t* path, std::unique_ptr<wchar_t[]>& target)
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
            return target ? TargetKind::kMissing : TargetKind::kDirect;
        }
        return TargetKind::kDirect;
    }
    TargetKind kind = TargetKind::kDirect;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) != 0 &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // The path the system opened, links resolved: the file to replace.
        // Asked for every file, since not every system (wine, for one)
        // marks a link as a reparse point.
        const DWORD length = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
        if (length != 0) {
            target.reset(new (std::nothrow) wchar_t[length + 1]);
            if (target && GetFinalPathNameByHandleW(file, target.get(), length + 1, FILE_NAME_NORMALIZED) != 0) {
                kind = TargetKind::kRegular;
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
            return -1;
        }
    }
    paths_->tempExists = false;
    paths_->direct = detail::WidePath(path);
    if (!paths_->direct) {
        return -1;  // not UTF-8: never guess at another name
    }

    const TargetKind kind = ResolveTarget(paths_->direct.get(), paths_->target);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (kind != TargetKind::kDirect) {
        const std::size_t capacity = wcslen(paths_->target.get()) + kMaxBaseName + 32;
        paths_->temp.reset(new (std::nothrow) wchar_t[capacity]);
        if (!paths_->temp) {
            return -1;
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
        ok = SetFileAttributesW(paths_->temp.get(), FILE_ATTRIBUTE_NORMAL) != 0 &&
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
        (void)DeleteFileW(paths_->temp.get());
        paths_->tempExists = false;
    }
}

#endif

FileReplacement::FileReplacement() = default;
FileReplacement::~FileReplacement() { Abandon(); }

}  // namespace zrdconv
