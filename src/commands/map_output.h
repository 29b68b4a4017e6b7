// How the commands that make a map (ZRDPATCH, ZRDGEN) write it.
#ifndef ZRDCONV_COMMANDS_MAP_OUTPUT_H
#define ZRDCONV_COMMANDS_MAP_OUTPUT_H

#include <zrdconv/terrain_map.h>

namespace zrdconv::detail {

// Writes `map` whole to `path` in place of what stood there. A map may be
// someone's only copy of their work: it reaches the disk before it takes
// the old file's place. Returns null when it is written, or the error line
// to print (nothing at `path` changed, but for the folder sync's line,
// which says so).
const char* WriteMapFile(const char* path, const TerrainMap& map);

}  // namespace zrdconv::detail

#endif
