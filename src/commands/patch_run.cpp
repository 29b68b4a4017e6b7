#include "commands/patch_run.h"

#include <cstdint>

#include <zrdconv/file_replacement.h>
#include <zrdconv/map_patch.h>
#include <zrdconv/picture.h>
#include <zrdconv/terrain_map.h>

#include "commands/command_line.h"
#include "commands/command_output.h"

namespace zrdconv {

namespace {

constexpr char kUsage[] =
    "Usage: ZRDPATCH infile picture outfile [/r]\n"
    "  infile - .ZRD file to take the map from\n"
    "  picture - .BMP, .PNG, .PGM or .PPM picture of the heights\n"
    "  outfile - .ZRD file to create\n"
    "  /r - the picture was reduced to sea level\n";
constexpr char kCannotWriteMap[] = "Error: Could not write .ZRD outfile.\n";

}  // namespace

int RunPatch(int argc, const char* const* argv, std::FILE* out)
{
    if (argc <= 3) {
        return detail::Fail(out, kUsage);
    }
    const char* inputPath = argv[1];
    const char* picturePath = argv[2];
    const char* outputPath = argv[3];
    const bool reduce = detail::HasReduceSwitch(argc, argv, 4);

    // The whole map file, so that every byte after the heights is kept; a
    // short one is extended with zeros, as ZRDCONV reads it.
    TerrainMap map;
    if (!map.IsAllocated()) {
        return detail::Fail(out, detail::kNoMemory);
    }
    switch (map.ReadFile(inputPath)) {
    case MapResult::kOk: break;
    case MapResult::kNoMemory: return detail::Fail(out, detail::kNoMemory);
    case MapResult::kCannotRead:
    case MapResult::kTooLarge: return detail::Fail(out, detail::kCannotOpenMap);
    }

    // The grays arrive in the map's order, column by column.
    std::uint8_t gray[kMapCells];
    const PictureStatus picture = ReadPicture(picturePath, GrayTarget{kMapColumns, kMapRows, gray, kMapRows, 1});
    if (picture.result != PictureResult::kOk) {
        char line[128];
        detail::PictureErrorLine(picture, line, sizeof line);
        return detail::Fail(out, line);
    }

    const int changed = PatchHeights(map, gray, reduce);

    // The map may be someone's only copy of their work: it reaches the disk
    // before it takes the old file's place.
    FileReplacement file;
    const int opened = file.Open(outputPath, FileReplacement::kPrecious);
    if (opened == FileReplacement::kNoMemory) {
        return detail::Fail(out, detail::kNoMemory);
    }
    if (opened != 0 || file.Write(map.Bytes(), map.Size()) != 0 || file.Commit() != 0) {
        return detail::Fail(out, kCannotWriteMap);
    }
    const bool printed = std::fprintf(out, "Changed %d of %d heights.\n", changed, kMapCells) >= 0;
    return detail::Finish(out, printed, 0);
}

}  // namespace zrdconv
