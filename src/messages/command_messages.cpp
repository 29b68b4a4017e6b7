/*
 * Formats the commands' reports and error lines into a caller's buffer with snprintf. The text is
 * cut to fit size, and the return value is discarded, so a buffer that is too short silently loses
 * the end of the line. Each report gives its count against kMapCells, the map's number of cells.
 */
#include "command_messages.h"

#include <cstdio>

#include <zrdconv/picture_fit.h>
#include <zrdconv/terrain_map.h>

namespace zrdconv::messages {

void SeaLevelLine(int gray, char* line, std::size_t size)
{
    (void)std::snprintf(line, size, "Sea level set at byte value: %d\n", gray);
}

void ChangedLine(int changed, char* line, std::size_t size)
{
    (void)std::snprintf(line, size, "Changed %d of %d heights.\n", changed, kMapCells);
}

void SwitchRangeLine(const char* name, unsigned long low, unsigned long high, char* line, std::size_t size)
{
    (void)std::snprintf(line, size, "Error: %s takes a whole number from %lu to %lu.\n", name, low, high);
}

void SwitchTwiceLine(const char* name, char* line, std::size_t size)
{
    (void)std::snprintf(line, size, "Error: %s is given twice.\n", name);
}

// The seed goes out as unsigned long, so that it matches the /seed range up to 4294967295.
void GeneratedLine(unsigned long seed, int land, char* line, std::size_t size)
{
    (void)std::snprintf(line, size, "Generated with seed %lu: %d of %d cells above the sea.\n", seed, land, kMapCells);
}

void FlatLine(int height, int land, char* line, std::size_t size)
{
    (void)std::snprintf(line, size, "Flat at height %d: %d of %d cells above the sea.\n", height, land, kMapCells);
}

void PictureExportedLine(int width, int height, char* line, std::size_t size)
{
    (void)std::snprintf(line, size, "Exported a picture of %d x %d pixels.\n", width, height);
}

void ModelExportedLine(int triangles, char* line, std::size_t size)
{
    (void)std::snprintf(line, size, "Exported a 3D model of %d triangles.\n", triangles);
}

void PictureErrorLine(const PictureStatus& picture, char* line, std::size_t size)
{
    // Each picture result gets its own line. Results without a case of their own fall to the
    // default and report the reader's reason, which must then be a string.
    switch (picture.result) {
    case PictureResult::kWrongSize:
        (void)std::snprintf(line, size, "Error: Picture must be %d x %d pixels, not %lu x %lu.\n", kMapColumns,
                            kMapRows, static_cast<unsigned long>(picture.width),
                            static_cast<unsigned long>(picture.height));
        break;
    case PictureResult::kTooLarge:
        (void)std::snprintf(line, size, "Error: Picture is %lu x %lu pixels, larger than %lu x %lu.\n",
                            static_cast<unsigned long>(picture.width), static_cast<unsigned long>(picture.height),
                            static_cast<unsigned long>(kMaxFitSide), static_cast<unsigned long>(kMaxFitSide));
        break;
    // The fixed text goes through "%s" so that it is copied as it is and never read as a format.
    case PictureResult::kNoMemory: (void)std::snprintf(line, size, "%s", kNoMemory); break;
    default: (void)std::snprintf(line, size, "Error: Could not read picture: %s.\n", picture.reason); break;
    }
}

}  // namespace zrdconv::messages
