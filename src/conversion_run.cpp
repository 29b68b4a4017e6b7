#include <zrdconv/conversion_run.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <zrdconv/bitmap_writer.h>

#include "command_output.h"

namespace zrdconv {

namespace {

constexpr char kUsage[] =
    "Usage: ZRDCONV infile outfile [/r]\n"
    "  infile - .ZRD file to convert\n"
    "  outfile - .BMP file to create\n"
    "  /r - reduce to sea level\n";
constexpr char kCannotOpenInput[] = "Error: Could not open .ZRD infile.\n";
constexpr char kCannotWriteOutput[] = "Error: Could not write .BMP outfile.\n";
constexpr char kNoMemory[] = "Error: Not enough memory.\n";
constexpr char kReduceSwitch[] = "/r";

}  // namespace

void BuildGrayRaster(const TerrainMap& map, bool reduce, std::uint8_t* raster)
{
    const int seaLevel = reduce ? map.SeaLevel() : 0;
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            // Lowered by the sea level, and never below 0: a sea level of
            // 31 or more leaves the whole picture black.
            const int height = std::max(map.HeightAt(column, row) - seaLevel, 0);
            // Map row 0 is the top line of the picture, and BMP rows run
            // bottom-up, so it goes into the raster's last row.
            const std::size_t line = static_cast<std::size_t>(kMapRows - 1 - row);
            raster[line * kRasterWidth + static_cast<std::size_t>(column)] =
                static_cast<std::uint8_t>(height * kGrayPerHeight);
        }
    }
}

int RunConversion(int argc, const char* const* argv, std::FILE* out)
{
    if (argc <= 2) {
        return detail::Fail(out, kUsage);
    }
    const char* inputPath = argv[1];
    const char* outputPath = argv[2];
    const bool reduce = argc >= 4 && std::strcmp(argv[3], kReduceSwitch) == 0;

    TerrainMap map;
    if (!map.IsAllocated()) {
        return detail::Fail(out, kNoMemory);
    }
    if (map.Load(inputPath) == 0) {
        return detail::Fail(out, kCannotOpenInput);
    }
    const std::unique_ptr<std::uint8_t[]> raster(new (std::nothrow) std::uint8_t[kRasterSize]);
    if (!raster) {
        return detail::Fail(out, kNoMemory);
    }
    BuildGrayRaster(map, reduce, raster.get());
    if (WriteBitmap(raster.get(), kRasterWidth, kRasterHeight, 1, outputPath) != 0) {
        return detail::Fail(out, kCannotWriteOutput);
    }
    // Without reduce mode this is the gray of a cell exactly at sea level;
    // it is not cut to a byte, so a sea level above 31 reports above 255.
    const int reported = reduce ? 0 : map.SeaLevel() * kGrayPerHeight;
    const bool printed = std::fprintf(out, "Sea level set at byte value: %d\n", reported) >= 0;
    return detail::Finish(out, printed, 0);
}

}  // namespace zrdconv
