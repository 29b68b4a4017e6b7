/*
 * Writes a map's bytes through a FileReplacement in three steps (open, write, commit) and turns
 * the first step that fails into the message line to print, or null when all three succeed.
 */
#include "commands/map_output.h"

#include <zrdconv/file_replacement.h>

#include "command_messages.h"

namespace zrdconv::detail {

const char* WriteMapFile(const char* path, const TerrainMap& map)
{
    FileReplacement file;
    const int opened = file.Open(path, FileReplacement::kPrecious);
    if (opened == FileReplacement::kNoMemory) {
        return messages::kNoMemory;
    }
    // A failed open and a failed write give the same line, and Commit is reached only after the
    // whole map was written.
    if (opened != 0 || file.Write(map.Bytes(), map.Size()) != 0) {
        return messages::kCannotWriteMap;
    }
    const int committed = file.Commit();
    if (committed != 0) {
        // Only a folder-sync failure at commit gets its own line; any other nonzero result is the
        // plain write error.
        return committed == FileReplacement::kFolderNotSynced ? messages::kMapNotSynced : messages::kCannotWriteMap;
    }
    return nullptr;
}

}  // namespace zrdconv::detail
