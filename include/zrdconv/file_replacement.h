// Safe replacement of a file: a write that fails never destroys what stood
// at the path before.
//
// The new contents go to a temporary file beside the one they replace,
// named ".NAME.zrdconv-XXXXXX" and created exclusively, and are renamed
// over it only once every write and the close have succeeded. On any
// failure the temporary file is removed and the old file is untouched.
//
//   path names                    what is written
//   nothing                       a new file, mode 0666 & ~umask
//   a regular file                a new file renamed over it; it keeps the
//                                 old file's permission bits (and owner,
//                                 where the process may set it)
//   a symbolic link               the file the link points to, as above; a
//                                 dangling link creates its target. The
//                                 link itself stays a link.
//   a device, a FIFO, anything    the path itself, directly: such a file
//     under /dev or /proc         cannot be replaced by renaming
//   a regular file in a folder    the file itself, in place: a failure
//     where no file may be made,  then leaves it truncated or partial
//     or that may be written but
//     not renamed over (another
//     user's, in a sticky folder)
//
// The temporary file over a regular file is readable by its owner alone
// until it has the old file's owner and permissions.
//
// Paths are narrow strings: bytes on POSIX systems, UTF-8 on Windows.
#ifndef ZRDCONV_FILE_REPLACEMENT_H
#define ZRDCONV_FILE_REPLACEMENT_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zrdconv {

class FileReplacement {
public:
    // Whether Commit() forces the data to the disk before the rename. A file
    // that can be made again (a picture) does not need it; a map, which may
    // be someone's only copy of their work, does.
    enum Durability { kRecreatable, kPrecious };

    FileReplacement();
    ~FileReplacement();  // abandons a replacement that was not committed
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // What Open() returns when memory ran short, besides 0 and -1.
    static constexpr int kNoMemory = -2;
    // What Commit() of a kPrecious file returns when the new file took the
    // old one's place but its folder could not be forced to the disk: the
    // old contents are gone, and a power cut may still bring them back.
    static constexpr int kFolderNotSynced = -3;

    // Starts replacing `path`. Returns 0; -1 when no file could be opened
    // for writing, or the file at the path is write-protected, or what
    // stands there could not be told; kNoMemory when memory ran short.
    // Nothing has changed on disk then.
    int Open(const char* path, Durability durability);

    // Appends `size` bytes. Returns 0, or -1 on any failure, after which
    // Commit() fails too.
    int Write(const void* data, std::size_t size);

    // Closes the new contents and puts them at the path. Returns 0 when the
    // whole file is in place; kFolderNotSynced when it is in place but not
    // yet known to survive a power cut; -1 when the old file is untouched
    // (or, written in place, failed): the temporary file is gone then.
    int Commit();

    // Drops the new contents: closes and removes the temporary file.
    void Abandon();

private:
    struct Paths;  // the platform's spelling of the target and temporary paths

    // Each platform has its own implementation: file_replacement_posix.cpp
    // and file_replacement_windows.cpp.

    std::intptr_t handle_ = -1;  // a file descriptor, or a Windows HANDLE
    bool open_ = false;
    bool direct_ = false;  // writing the path itself, not a temporary file
    bool failed_ = false;
    Durability durability_ = kRecreatable;
    std::unique_ptr<Paths> paths_;
};

}  // namespace zrdconv

#endif
