// The words of ZRDCONV, ZRDPATCH, ZRDGEN and ZRDEXPORT, each in this one place: their usage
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

constexpr char kGenerateUsage[] =
    "Usage: ZRDGEN outfile [/seed:N] [/land:P] [/rough:R] [/sea:S] [/mirror:M] [/flat:H]\n"
    "  outfile - .ZRD file to create\n"
    "  /seed:N - 0 to 4294967295; a new one each run when left out\n"
    "  /land:P - percent of the cells above the sea, 0 to 100 (40)\n"
    "  /rough:R - 1 (gentle) to 9 (rugged) (5)\n"
    "  /sea:S - sea level, 0 to 30 (6)\n"
    "  /mirror:M - x, y, xy or c: the same land for every side (none)\n"
    "  /flat:H - every cell at height H, 0 to 31, instead of terrain\n";
constexpr char kExportUsage[] =
    "Usage: ZRDEXPORT infile outfile [/r] [/scale:N] [/lift:L]\n"
    "  infile - .ZRD file to export\n"
    "  outfile - .PNG picture in the terrain colours, or .STL or .GLB 3D model\n"
    "  /r - reduce to sea level\n"
    "  /scale:N - pixels (picture) or millimetres (model) a cell, 1 to 16 (8 and 1)\n"
    "  /lift:L - model only: tenths of a millimetre a height level, 1 to 100 (5)\n";
constexpr char kExportKinds[] = "Error: outfile must end in .png, .stl or .glb.\n";
constexpr char kLiftOnlyForModel[] = "Error: /lift is only for a 3D model.\n";
constexpr char kCannotWriteOutfile[] = "Error: Could not write outfile.\n";
// An argument that is no switch, as given (printf's format: an argument
// may be longer than kLineSize).
constexpr char kUnknownSwitchFormat[] = "Error: Unknown switch \"%s\".\n";
constexpr char kMirrorValues[] = "Error: /mirror takes x, y, xy or c.\n";
constexpr char kNoRandomSeed[] = "Error: The system gave no random seed: give one with /seed.\n";
constexpr char kFlatAlone[] = "Error: /flat cannot be combined with /seed, /land, /rough or /mirror.\n";

// The commands read a map and may run short of memory.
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

// ZRDGEN's lines: a switch's value out of its range ("/land" from 0 to
// 100), a switch given twice, and its reports.
void SwitchRangeLine(const char* name, unsigned long low, unsigned long high, char* line, std::size_t size);
void SwitchTwiceLine(const char* name, char* line, std::size_t size);
void GeneratedLine(unsigned long seed, int land, char* line, std::size_t size);
void FlatLine(int height, int land, char* line, std::size_t size);

// ZRDEXPORT's reports: the picture's size, the model's triangles.
void PictureExportedLine(int width, int height, char* line, std::size_t size);
void ModelExportedLine(int triangles, char* line, std::size_t size);

// ZRDPATCH's line for a picture it could not use: the picture's real
// size, the reason it could not be read, or the memory it lacked.
void PictureErrorLine(const PictureStatus& picture, char* line, std::size_t size);

}  // namespace zrdconv::messages

#endif
