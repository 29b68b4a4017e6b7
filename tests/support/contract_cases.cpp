#include "contract_cases.h"

#include <cstddef>
#include <string>

#include "picture_writers.h"

namespace {

const char kConversionUsage[] =
    "Usage: ZRDCONV infile outfile [/r]\n"
    "  infile - .ZRD file to convert\n"
    "  outfile - .BMP file to create\n"
    "  /r - reduce to sea level\n";
const char kPatchUsage[] =
    "Usage: ZRDPATCH infile picture outfile [/r]\n"
    "  infile - .ZRD file to take the map from\n"
    "  picture - .BMP, .PNG, .PGM or .PPM picture of the heights\n"
    "  outfile - .ZRD file to create\n"
    "  /r - the picture was reduced to sea level\n";

// The map with every cell's height set to `height`, as ZRDPATCH writes it.
Bytes WithHeights(Bytes map, int (*height)(int column, int row))
{
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            std::uint8_t& byte = map[MapBuilder::CellOffset(column, row)];
            byte = static_cast<std::uint8_t>((byte & 0xE0) | height(column, row));
        }
    }
    return map;
}

int Changed(const Bytes& before, const Bytes& after)
{
    int changed = 0;
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            const std::size_t at = MapBuilder::CellOffset(column, row);
            changed += (before[at] & 0x1F) != (after[at] & 0x1F);
        }
    }
    return changed;
}

}  // namespace

std::vector<ContractCase> ContractCases()
{
    const Bytes map = MapBuilder(21).SetHeights([](int column, int) { return column % 32; }).SetSeaLevel(2).bytes();
    const Bytes bitmap = ExpectedBitmapOf([](int column, int) { return column % 32 * 8; });
    const Bytes old(100, 0x5A);
    // A map that ends inside column 64, before the sea level.
    const Bytes shortMap(map.begin(), map.begin() + std::ptrdiff_t{128} * 65);
    const Bytes shortBitmap = ExpectedBitmapOf([](int column, int) { return column < 64 ? column % 32 * 8 : 0; });

    const Bytes edit = ExpectedBitmapOf([](int, int row) { return row % 32 * 8; });
    const Bytes edited = WithHeights(map, [](int, int row) { return row % 32; });
    const std::string changed = "Changed " + std::to_string(Changed(map, edited)) + " of 8192 heights.\n";
    Bytes shortEdited = shortMap;
    shortEdited.resize(40988, 0);
    shortEdited = WithHeights(shortEdited, [](int, int row) { return row % 32; });
    Bytes shortPadded = shortMap;
    shortPadded.resize(40988, 0);
    const std::string shortChanged = "Changed " + std::to_string(Changed(shortPadded, shortEdited)) + " of 8192 heights.\n";
    const Bytes wrongSize = {'P', '5', ' ', '6', '4', ' ', '1', '2', '8', ' ', '2', '5', '5', '\n'};
    PngSpec spec;
    spec.width = 128;
    spec.height = 64;
    spec.samples.assign(8192, 40);
    const Bytes png = MakePng(spec);
    const Bytes cutPng(png.begin(), png.end() - 30);
    Bytes corruptPng = png;
    corruptPng[corruptPng.size() - 20] ^= 0x55;  // inside the image data: its CRC no longer matches

    return {
        // ZRDCONV
        {"ZRDCONV without arguments", "ZRDCONV", {{"in.zrd", map}}, {}, false, 1, kConversionUsage, {{"in.zrd", map}}},
        {"ZRDCONV with one argument", "ZRDCONV", {{"in.zrd", map}}, {"@in.zrd"}, false, 1, kConversionUsage,
         {{"in.zrd", map}}},
        {"ZRDCONV onto its own input", "ZRDCONV", {{"in.zrd", map}}, {"@in.zrd", "@in.zrd"}, false, 0,
         "Sea level set at byte value: 16\n", {{"in.zrd", bitmap}}},
        {"ZRDCONV of a short map", "ZRDCONV", {{"in.zrd", shortMap}}, {"@in.zrd", "@out.bmp"}, false, 0,
         "Sea level set at byte value: 0\n", {{"in.zrd", shortMap}, {"out.bmp", shortBitmap}}},
        {"ZRDCONV of an empty map", "ZRDCONV", {{"in.zrd", {}}}, {"@in.zrd", "@out.bmp"}, false, 0,
         "Sea level set at byte value: 0\n",
         {{"in.zrd", {}}, {"out.bmp", ExpectedBitmapOf([](int, int) { return 0; })}}},
        {"ZRDCONV of a missing map", "ZRDCONV", {{"out.bmp", old}}, {"@missing.zrd", "@out.bmp"}, false, 1,
         "Error: Could not open .ZRD infile.\n", {{"out.bmp", old}}},
        {"ZRDCONV of a folder", "ZRDCONV", {{"out.bmp", old}}, {"@", "@out.bmp"}, false, 1,
         "Error: Could not open .ZRD infile.\n", {{"out.bmp", old}}},
        {"ZRDCONV into a missing folder", "ZRDCONV", {{"in.zrd", map}}, {"@in.zrd", "@no/out.bmp"}, false, 1,
         "Error: Could not write .BMP outfile.\n", {{"in.zrd", map}}},
        {"ZRDCONV whose report cannot be written", "ZRDCONV", {{"in.zrd", map}, {"out.bmp", old}},
         {"@in.zrd", "@out.bmp"}, true, 1, "", {{"in.zrd", map}, {"out.bmp", bitmap}}},

        // ZRDPATCH
        {"ZRDPATCH without arguments", "ZRDPATCH", {{"in.zrd", map}}, {}, false, 1, kPatchUsage, {{"in.zrd", map}}},
        {"ZRDPATCH with two arguments", "ZRDPATCH", {{"in.zrd", map}, {"edit.bmp", edit}}, {"@in.zrd", "@edit.bmp"},
         false, 1, kPatchUsage, {{"edit.bmp", edit}, {"in.zrd", map}}},
        {"ZRDPATCH in place", "ZRDPATCH", {{"in.zrd", map}, {"edit.bmp", edit}}, {"@in.zrd", "@edit.bmp", "@in.zrd"},
         false, 0, changed, {{"edit.bmp", edit}, {"in.zrd", edited}}},
        {"ZRDPATCH of a short map", "ZRDPATCH", {{"in.zrd", shortMap}, {"edit.bmp", edit}},
         {"@in.zrd", "@edit.bmp", "@out.zrd"}, false, 0, shortChanged,
         {{"edit.bmp", edit}, {"in.zrd", shortMap}, {"out.zrd", shortEdited}}},
        {"ZRDPATCH of a missing map", "ZRDPATCH", {{"edit.bmp", edit}, {"out.zrd", old}},
         {"@missing.zrd", "@edit.bmp", "@out.zrd"}, false, 1, "Error: Could not open .ZRD infile.\n",
         {{"edit.bmp", edit}, {"out.zrd", old}}},
        {"ZRDPATCH of a folder", "ZRDPATCH", {{"edit.bmp", edit}, {"out.zrd", old}}, {"@", "@edit.bmp", "@out.zrd"},
         false, 1, "Error: Could not open .ZRD infile.\n", {{"edit.bmp", edit}, {"out.zrd", old}}},
        {"ZRDPATCH with a missing picture", "ZRDPATCH", {{"in.zrd", map}, {"out.zrd", old}},
         {"@in.zrd", "@edit.bmp", "@out.zrd"}, false, 1, "Error: Could not read picture: cannot open the file.\n",
         {{"in.zrd", map}, {"out.zrd", old}}},
        {"ZRDPATCH with a map for its picture", "ZRDPATCH", {{"in.zrd", map}, {"out.zrd", old}},
         {"@in.zrd", "@in.zrd", "@out.zrd"}, false, 1, "Error: Could not read picture: not a BMP, PNG or PNM file.\n",
         {{"in.zrd", map}, {"out.zrd", old}}},
        {"ZRDPATCH with a picture of another size", "ZRDPATCH", {{"in.zrd", map}, {"edit.pgm", wrongSize}, {"out.zrd", old}},
         {"@in.zrd", "@edit.pgm", "@out.zrd", "/r"}, false, 1, "Error: Picture must be 128 x 64 pixels, not 64 x 128.\n",
         {{"edit.pgm", wrongSize}, {"in.zrd", map}, {"out.zrd", old}}},
        {"ZRDPATCH with a truncated picture", "ZRDPATCH",
         {{"in.zrd", map}, {"edit.bmp", Bytes(edit.begin(), edit.begin() + 5000)}, {"out.zrd", old}},
         {"@in.zrd", "@edit.bmp", "@out.zrd"}, false, 1, "Error: Could not read picture: truncated.\n",
         {{"edit.bmp", Bytes(edit.begin(), edit.begin() + 5000)}, {"in.zrd", map}, {"out.zrd", old}}},
        {"ZRDPATCH with a PNG cut short", "ZRDPATCH", {{"in.zrd", map}, {"edit.png", cutPng}, {"out.zrd", old}},
         {"@in.zrd", "@edit.png", "@out.zrd"}, false, 1, "Error: Could not read picture: truncated.\n",
         {{"edit.png", cutPng}, {"in.zrd", map}, {"out.zrd", old}}},
        {"ZRDPATCH with a corrupt PNG", "ZRDPATCH", {{"in.zrd", map}, {"edit.png", corruptPng}, {"out.zrd", old}},
         {"@in.zrd", "@edit.png", "@out.zrd", "/r"}, false, 1, "Error: Could not read picture: corrupt PNG data.\n",
         {{"edit.png", corruptPng}, {"in.zrd", map}, {"out.zrd", old}}},
        {"ZRDPATCH into a missing folder", "ZRDPATCH", {{"in.zrd", map}, {"edit.bmp", edit}},
         {"@in.zrd", "@edit.bmp", "@no/out.zrd"}, false, 1, "Error: Could not write .ZRD outfile.\n",
         {{"edit.bmp", edit}, {"in.zrd", map}}},
        {"ZRDPATCH whose report cannot be written", "ZRDPATCH", {{"in.zrd", map}, {"edit.bmp", edit}},
         {"@in.zrd", "@edit.bmp", "@in.zrd"}, true, 1, "", {{"edit.bmp", edit}, {"in.zrd", edited}}},
    };
}

std::string ContractArgument(const std::string& arg, const std::string& folder)
{
    if (arg.empty() || arg[0] != '@') {
        return arg;
    }
    return folder + "/" + arg.substr(1);
}

Files FilesIn(const std::string& folder)
{
    Files files;
    for (const std::string& name : Listing(folder)) {
        std::string path = folder;
        path += '/';
        path += name;
        files.emplace_back(name, ReadFile(path));
    }
    return files;
}

void LayOut(const std::string& folder, const Files& files)
{
    for (const auto& [name, contents] : files) {
        std::string path = folder;
        path += '/';
        path += name;
        WriteFile(path, contents);
    }
}
