// The words of ZRDCONV and ZRDPATCH, each in this one place: their usage
// texts, their error lines and their reports. The map editor shows the
// same lines (without the newline) from here.
#ifndef ZRDCONV_MESSAGES_COMMAND_MESSAGES_H
#define ZRDCONV_MESSAGES_COMMAND_MESSAGES_H

#include <cstddef>

#include <zrdconv/picture.h>

namespace zrdconv::messages {

constexpr char kConversionUsage[] =
    "Usage: ZRDCONV infile outfile [/r]\n"
    "  infile - .ZRD file to convert\n"
    "  outfile - .BMP file to create\n"
    "  /r - reduce to sea level\n";
constexpr char kPatchUsage[] =
    "Usage: ZRDPATCH infile picture outfile [/r] [/f] [/s]\n"
    "  infile - .ZRD file to take the map from\n"
    "  picture - .BMP, .PNG, .PGM or .PPM picture of the heights\n"
    "  outfile - .ZRD file to create\n"
    "  /r - the picture was reduced to sea level\n"
    "  /f - fit a picture of any size up to 16384 x 16384 to the map\n"
    "  /s - stretch the picture's range of grays over all the heights\n";

// Both commands read a map and may run short of memory.
constexpr char kCannotOpenMap[] = "Error: Could not open .ZRD infile.\n";
constexpr char kNoMemory[] = "Error: Not enough memory.\n";
constexpr char kCannotWriteBitmap[] = "Error: Could not write .BMP outfile.\n";
constexpr char kCannotWriteMap[] = "Error: Could not write .ZRD outfile.\n";
// The one error after which the output has changed: the new map took the
// old one's place, but its folder could not be forced to the disk.
constexpr char kMapNotSynced[] = "Error: Wrote .ZRD outfile, but could not sync its folder.\n";

// A line long enough for every message that is formatted.
constexpr std::size_t kLineSize = 128;

// ZRDCONV's report: the gray at which the sea level lies.
void SeaLevelLine(int gray, char* line, std::size_t size);

// ZRDPATCH's report: how many of the map's heights the picture changed.
void ChangedLine(int changed, char* line, std::size_t size);

// ZRDPATCH's line for a picture it could not use: the picture's real
// size, the reason it could not be read, or the memory it lacked.
void PictureErrorLine(const PictureStatus& picture, char* line, std::size_t size);

}  // namespace zrdconv::messages

#endif
