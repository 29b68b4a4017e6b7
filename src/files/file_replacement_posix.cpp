#include <zrdconv/file_replacement.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/temp_name.h"

namespace zrdconv {

using detail::BaseNameStart;
using detail::kNameAttempts;
using detail::NameSource;
using detail::Seed;
using detail::TempNameFor;

// POSIX: file descriptors, so that the temporary file can be created
// exclusively (O_EXCL) and every write, the sync and the close are checked
// one by one.
struct FileReplacement::Paths {
    char target[PATH_MAX];  // the file that is replaced, links resolved
    char temp[PATH_MAX];
    bool tempExists = false;
};

namespace {

// What stands at the path decides how it is written. kUnknown: it could
// not be told (a failing disk, short memory, a loop of links); it is never
// written then, since writing it directly could destroy a file.
enum class TargetKind { kMissing, kRegular, kDirect, kUnknown };

bool UnderSystemFolder(const char* path)
{
    // /dev/stdout is a link to /proc/self/fd/1, which is a link to whatever
    // standard output is: it must be written, not replaced.
    return std::strncmp(path, "/dev/", 5) == 0 || std::strncmp(path, "/proc/", 6) == 0;
}

// Follows symbolic links from `path` to the file they lead to, as the
// kernel would, writing its path to `target`. A relative link is taken
// from the folder of the link. Anything unexpected (a loop, a path too
// long, an error other than "does not exist") is kUnknown.
TargetKind ResolveTarget(const char* path, char (&target)[PATH_MAX], struct stat& status)
{
    const std::size_t pathLength = std::strlen(path);
    if (pathLength == 0 || pathLength >= PATH_MAX) {
        return TargetKind::kUnknown;
    }
    std::memcpy(target, path, pathLength + 1);
    constexpr int kMaxLinks = 40;
    for (int links = 0; links <= kMaxLinks; ++links) {
        if (UnderSystemFolder(target)) {
            return TargetKind::kDirect;
        }
        if (lstat(target, &status) != 0) {
            return errno == ENOENT ? TargetKind::kMissing : TargetKind::kUnknown;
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
            return TargetKind::kUnknown;
        }
        const std::size_t length = static_cast<std::size_t>(linkLength);
        const std::size_t folderLength = link[0] == '/' ? 0 : BaseNameStart(target, std::strlen(target));
        if (folderLength + length >= PATH_MAX) {
            return TargetKind::kUnknown;
        }
        std::memcpy(target + folderLength, link, length);
        target[folderLength + length] = '\0';
    }
    return TargetKind::kUnknown;
}

// Makes a rename in the folder of `path` durable. A folder that cannot be
// opened, or a file system that cannot sync one, is no failure: there is
// nothing more to be had there. A failing sync is.
bool SyncFolderOf(const char* path)
{
    const std::size_t baseStart = BaseNameStart(path, std::strlen(path));
    char folder[PATH_MAX];
    if (baseStart == 0) {
        std::memcpy(folder, ".", 2);
    } else {
        std::memcpy(folder, path, baseStart);
        folder[baseStart] = '\0';
    }
    int fd;
    do {
        fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return true;
    }
    const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
    const bool closed = close(fd) == 0;
    return synced && closed;
}

int OpenDirect(const char* path, int extraFlags, mode_t mode = 0666)
{
    int fd;
    do {
        fd = open(path, O_WRONLY | O_CLOEXEC | extraFlags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies the finished temporary file over the target's contents, for a
// target that may be written but not renamed over (someone else's file in
// a sticky folder such as /tmp). As with any file written in place, a
// failure here can leave the target truncated or partial.
bool CopyInPlace(const char* temp, const char* target, FileReplacement::Durability durability)
{
    int from;
    do {
        from = open(temp, O_RDONLY | O_CLOEXEC);
    } while (from < 0 && errno == EINTR);
    if (from < 0) {
        return false;
    }
    const int to = OpenDirect(target, O_TRUNC);
    bool ok = to >= 0;
    char buffer[16384];
    while (ok) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = WriteAll(to, buffer, static_cast<std::size_t>(got));
    }
    if (ok && durability == FileReplacement::kPrecious) {
        ok = fsync(to) == 0;
    }
    if (to >= 0) {
        ok = close(to) == 0 && ok;
    }
    (void)close(from);  // only read from
    return ok;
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

    struct stat status;
    const TargetKind kind = ResolveTarget(path, paths_->target, status);
    if (kind == TargetKind::kUnknown) {
        return -1;
    }
    // A file that this process could not open for writing is protected,
    // and renaming over it would get round that: it stays as it is. Root
    // passes, as it would with open().
    if (kind == TargetKind::kRegular && faccessat(AT_FDCWD, paths_->target, W_OK, AT_EACCESS) != 0) {
        return -1;
    }
    int fd = -1;
    if (kind != TargetKind::kDirect) {
        const std::size_t randomAt = TempNameFor(paths_->target, paths_->temp, sizeof paths_->temp);
        NameSource names(Seed(this, static_cast<std::uint64_t>(getpid())));
        errno = ENAMETOOLONG;
        for (int attempt = 0; randomAt != 0 && attempt < kNameAttempts; ++attempt) {
            names.Fill(paths_->temp + randomAt);
            // Readable by nobody else until it has the old file's owner and
            // mode: another user must never see in it what the old file
            // would not have shown them. A new file may be as open as the
            // finished one from the start.
            fd = OpenDirect(paths_->temp, O_CREAT | O_EXCL, kind == TargetKind::kRegular ? 0600 : 0666);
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
    if (!WriteAll(static_cast<int>(handle_), static_cast<const char*>(data), size)) {
        failed_ = true;
        return -1;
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
        if (rename(paths_->temp, paths_->target) == 0) {
            paths_->tempExists = false;
            // The new name is only on the disk once its folder is: until
            // then a power cut can bring back the old file. Nothing can
            // bring the old file back now, so the caller is told exactly
            // this.
            if (durability_ == kPrecious && !SyncFolderOf(paths_->target)) {
                return kFolderNotSynced;
            }
            return 0;
        }
        // A sticky folder refuses to rename over a file of someone else's
        // that the process may still write: then it is written in place,
        // as in a folder where no new file may be made.
        ok = (errno == EPERM || errno == EACCES) &&
             faccessat(AT_FDCWD, paths_->target, W_OK, AT_EACCESS) == 0 &&
             CopyInPlace(paths_->temp, paths_->target, durability_);
    }
    if (!ok) {
        Abandon();
        return -1;
    }
    Abandon();  // removes the temporary file that was copied in place
    return 0;
}

void FileReplacement::Abandon()
{
    if (open_) {
        (void)close(static_cast<int>(handle_));
        open_ = false;
    }
    if (paths_ && paths_->tempExists) {
        // Only the temporary file is removed: it is ours alone. A failing
        // disk or network file system may refuse once, so it is asked
        // again; if it still refuses, there is nothing more to do, and the
        // caller already knows the replacement failed.
        constexpr int kRemoveAttempts = 3;
        for (int attempt = 0; attempt < kRemoveAttempts; ++attempt) {
            if (unlink(paths_->temp) == 0 || errno == ENOENT) {
                break;
            }
        }
        paths_->tempExists = false;
    }
}

FileReplacement::FileReplacement() = default;
FileReplacement::~FileReplacement() { Abandon(); }

}  // namespace zrdconv
