/*
 * Carries out ZRDPATCH. It reads the whole input map, then reads the picture either at the map's
 * exact size or fitted (with the fit or stretch switch), and writes the picture's grays into the
 * map's heights. It then writes the map to the output path and reports how many cells changed.
 * Every failure before the write prints one line through Fail, so the output path is touched only
 * by WriteMapFile.
 */
#include "commands/patch_run.h"

#include <cstdint>

#include <zrdconv/map_patch.h>
#include <zrdconv/picture.h>
#include <zrdconv/picture_fit.h>
#include <zrdconv/terrain_map.h>

#include "commands/command_line.h"
#include "commands/command_output.h"
#include "commands/map_output.h"
#include "command_messages.h"

namespace zrdconv {

namespace {

int PictureFailure(std::FILE* out, const PictureStatus& picture)
{
    char line[messages::kLineSize];
    messages::PictureErrorLine(picture, line, sizeof line);
    return detail::Fail(out, line);
}

}  // namespace

int RunPatch(int argc, const char* const* argv, std::FILE* out)
{
    // All three paths are required; switches start at argv[4].
    if (argc <= 3) {
        return detail::Fail(out, messages::kPatchUsage);
    }
    const char* inputPath = argv[1];
    const char* picturePath = argv[2];
    const char* outputPath = argv[3];
    const detail::PatchSwitches switches = detail::ReadPatchSwitches(argc, argv, 4);

    // The whole map file, so that every byte after the heights is kept; a
    // short one is extended with zeros, as ZRDCONV reads it.
    TerrainMap map;
    // A map whose storage could not be had is reported as lack of memory before any file is read.
    if (!map.IsAllocated()) {
        return detail::Fail(out, messages::kNoMemory);
    }
    switch (map.ReadFile(inputPath)) {
    case MapResult::kOk: break;
    case MapResult::kNoMemory: return detail::Fail(out, messages::kNoMemory);
    case MapResult::kCannotRead:
    // An unreadable map and an oversized one give the same message.
    case MapResult::kTooLarge: return detail::Fail(out, messages::kCannotOpenMap);
    }

    int changed = 0;
    if (!switches.fit && !switches.stretch) {
        // The grays arrive in the map's order, column by column.
        std::uint8_t gray[kMapCells];
        const PictureStatus picture =
            ReadPicture(picturePath, GrayTarget{kMapColumns, kMapRows, gray, kMapRows, 1});
        if (picture.result != PictureResult::kOk) {
            return PictureFailure(out, picture);
        }
        changed = PatchHeights(map, gray, switches.reduce);
    } else {
        FittedGrays grays;
        // The fit switch accepts a picture of any size, while stretch alone takes only one of the
        // map's own size.
        const PictureStatus picture =
            FitPicture(picturePath, switches.fit ? FitSizes::kAny : FitSizes::kMapSizeOnly, grays);
        if (picture.result != PictureResult::kOk) {
            return PictureFailure(out, picture);
        }
        changed = PatchFitted(map, grays, switches.stretch, switches.reduce);
    }

    // The map is written only after the patch succeeded.
    if (const char* error = detail::WriteMapFile(outputPath, map)) {
        return detail::Fail(out, error);
    }
    char line[messages::kLineSize];
    messages::ChangedLine(changed, line, sizeof line);
    // Finish is given whether the report line was printed, and 0 as the status.
    return detail::Finish(out, std::fputs(line, out) != EOF, 0);
}

}  // namespace zrdconv
