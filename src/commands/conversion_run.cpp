#include "commands/conversion_run.h"

#include <cstdint>
#include <memory>
#include <new>

#include <zrdconv/bitmap_writer.h>
#include <zrdconv/file_replacement.h>
#include <zrdconv/gray_raster.h>
#include <zrdconv/terrain_map.h>

#include "commands/command_line.h"
#include "commands/command_output.h"

namespace zrdconv {

namespace {

constexpr char kUsage[] =
    "Usage: ZRDCONV infile outfile [/r]\n"
    "  infile - .ZRD file to convert\n"
    "  outfile - .BMP file to create\n"
    "  /r - reduce to sea level\n";
constexpr char kCannotWriteBitmap[] = "Error: Could not write .BMP outfile.\n";

}  // namespace

int RunConversion(int argc, const char* const* argv, std::FILE* out)
{
    if (argc <= 2) {
        return detail::Fail(out, kUsage);
    }
    const char* inputPath = argv[1];
    const char* outputPath = argv[2];
    const bool reduce = detail::HasReduceSwitch(argc, argv, 3);

    TerrainMap map;
    if (!map.IsAllocated()) {
        return detail::Fail(out, detail::kNoMemory);
    }
    if (map.Load(inputPath) == 0) {
        return detail::Fail(out, detail::kCannotOpenMap);
    }
    const std::unique_ptr<std::uint8_t[]> raster(new (std::nothrow) std::uint8_t[kRasterSize]);
    if (!raster) {
        return detail::Fail(out, detail::kNoMemory);
    }
    BuildGrayRaster(map, reduce, raster.get());
    const int written = WriteBitmap(raster.get(), kRasterWidth, kRasterHeight, 1, outputPath);
    if (written != 0) {
        return detail::Fail(out, written == FileReplacement::kNoMemory ? detail::kNoMemory : kCannotWriteBitmap);
    }
    const bool printed = std::fprintf(out, "Sea level set at byte value: %d\n", SeaLevelGray(map, reduce)) >= 0;
    return detail::Finish(out, printed, 0);
}

}  // namespace zrdconv
