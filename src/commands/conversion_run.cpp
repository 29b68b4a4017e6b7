/*
 * Reads ZRDCONV's arguments, loads the map, renders it into an 8-bit gray raster and writes that
 * as a paletted bitmap, then prints the sea-level line. Each failure ends in Fail with one
 * message.
 */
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
#include "command_messages.h"

namespace zrdconv {

int RunConversion(int argc, const char* const* argv, std::FILE* out)
{
    if (argc <= 2) {
        return detail::Fail(out, messages::kConversionUsage);
    }
    const char* inputPath = argv[1];
    const char* outputPath = argv[2];
    // The same flag must reach both BuildGrayRaster and SeaLevelGray, so that the reported gray
    // matches the picture.
    const bool reduce = detail::HasReduceSwitch(argc, argv, 3);

    TerrainMap map;
    if (!map.IsAllocated()) {
        return detail::Fail(out, messages::kNoMemory);
    }
    if (map.Load(inputPath) == 0) {
        return detail::Fail(out, messages::kCannotOpenMap);
    }
    const std::unique_ptr<std::uint8_t[]> raster(new (std::nothrow) std::uint8_t[kRasterSize]);
    if (!raster) {
        return detail::Fail(out, messages::kNoMemory);
    }
    BuildGrayRaster(map, reduce, raster.get());
    // One byte per pixel makes WriteBitmap add its 256-entry gray palette after the headers.
    const int written = WriteBitmap(raster.get(), kRasterWidth, kRasterHeight, 1, outputPath);
    if (written != 0) {
        return detail::Fail(out, written == FileReplacement::kNoMemory ? messages::kNoMemory : messages::kCannotWriteBitmap);
    }
    char line[messages::kLineSize];
    messages::SeaLevelLine(SeaLevelGray(map, reduce), line, sizeof line);
    return detail::Finish(out, std::fputs(line, out) != EOF, 0);
}

}  // namespace zrdconv
