#include <zrdconv/patch_run.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <zrdconv/file_replacement.h>
#include <zrdconv/map_patch.h>
#include <zrdconv/picture.h>
#include <zrdconv/terrain_map.h>

#include "command_output.h"
#include "native_file.h"

namespace zrdconv {

namespace {

constexpr char kUsage[] =
    "Usage: ZRDPATCH infile picture outfile [/r]\n"
    "  infile - .ZRD file to take the map from\n"
    "  picture - .BMP, .PNG, .PGM or .PPM picture of the heights\n"
    "  outfile - .ZRD file to create\n"
    "  /r - the picture was reduced to sea level\n";
constexpr char kCannotOpenInput[] = "Error: Could not open .ZRD infile.\n";
constexpr char kCannotWriteOutput[] = "Error: Could not write .ZRD outfile.\n";
constexpr char kNoMemory[] = "Error: Not enough memory.\n";
constexpr char kReduceSwitch[] = "/r";

// A map is 40988 bytes; whatever a longer file holds after them is kept,
// up to a size no map file comes near.
constexpr std::size_t kMaxMapFile = std::size_t{1} << 30;

}  // namespace

int RunPatch(int argc, const char* const* argv, std::FILE* out)
{
    if (argc <= 3) {
        return detail::Fail(out, kUsage);
    }
    const char* inputPath = argv[1];
    const char* picturePath = argv[2];
    const char* outputPath = argv[3];
    const bool reduce = argc >= 5 && std::strcmp(argv[4], kReduceSwitch) == 0;

    // The whole map file, so that every byte after the heights is kept; a
    // short one is extended with zeros, as ZRDCONV reads it.
    detail::FileBytes map;
    switch (detail::ReadWholeFile(inputPath, kMaxMapFile, map)) {
    case detail::ReadResult::kOk: break;
    case detail::ReadResult::kNoMemory: return detail::Fail(out, kNoMemory);
    default: return detail::Fail(out, kCannotOpenInput);
    }
    if (map.size < kMapImageSize) {
        std::unique_ptr<std::uint8_t[]> whole(new (std::nothrow) std::uint8_t[kMapImageSize]);
        if (!whole) {
            return detail::Fail(out, kNoMemory);
        }
        if (map.size > 0) {
            std::memcpy(whole.get(), map.data.get(), map.size);
        }
        std::memset(whole.get() + map.size, 0, kMapImageSize - map.size);
        map.data = std::move(whole);
        map.size = kMapImageSize;
    }

    // The grays arrive in the map's order, column by column.
    std::uint8_t gray[kMapColumns * kMapRows];
    const PictureStatus picture = ReadPicture(picturePath, GrayTarget{kMapColumns, kMapRows, gray, kMapRows, 1});
    switch (picture.result) {
    case PictureResult::kOk: break;
    case PictureResult::kWrongSize:
        return detail::Finish(out,
                              std::fprintf(out, "Error: Picture must be %d x %d pixels, not %lu x %lu.\n", kMapColumns,
                                           kMapRows, static_cast<unsigned long>(picture.width),
                                           static_cast<unsigned long>(picture.height)) >= 0,
                              1);
    case PictureResult::kNoMemory: return detail::Fail(out, kNoMemory);
    default:
        return detail::Finish(out, std::fprintf(out, "Error: Could not read picture: %s.\n", picture.reason) >= 0, 1);
    }

    const int changed = PatchHeights(map.data.get(), gray, reduce);

    // The map may be someone's only copy of their work: it reaches the disk
    // before it takes the old file's place.
    FileReplacement file;
    if (file.Open(outputPath, FileReplacement::kPrecious) != 0 || file.Write(map.data.get(), map.size) != 0 ||
        file.Commit() != 0) {
        return detail::Fail(out, kCannotWriteOutput);
    }
    const bool printed = std::fprintf(out, "Changed %d of %d heights.\n", changed, kMapColumns * kMapRows) >= 0;
    return detail::Finish(out, printed, 0);
}

}  // namespace zrdconv
