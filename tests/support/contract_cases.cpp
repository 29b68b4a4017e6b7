/*
 * Builds the table of command-line cases from fixtures made once at the top of ContractCases.
 * Expected files and messages are derived from the same builders and helpers rather than written
 * out by hand. Each case pairs a starting folder with arguments, and gives the expected status,
 * the report and the folder's contents afterwards. A runner uses LayOut to write a case's files,
 * ContractArgument to expand its arguments and FilesIn to read back what remains.
 */
#include "contract_cases.h"

#include <cstddef>
#include <string>

#include "picture_writers.h"

namespace {

// The expected report of both ZRDCONV cases with too few arguments. It is compared as text, so it
// must match the command's usage message exactly.
const char kConversionUsage[] =
    "Usage: ZRDCONV infile outfile [/r]\n"
    "  infile - .ZRD file to convert\n"
    "  outfile - .BMP file to create\n"
    "  /r - reduce to sea level\n";
// The expected report of both ZRDPATCH cases with too few arguments. It lists all three options.
const char kPatchUsage[] =
    "Usage: ZRDPATCH infile picture outfile [/r] [/f] [/s]\n"
    "  infile - .ZRD file to take the map from\n"
    "  picture - .BMP, .PNG, .PGM or .PPM picture of the heights\n"
    "  outfile - .ZRD file to create\n"
    "  /r - the picture was reduced to sea level\n"
    "  /f - fit a picture of any size up to 16384 x 16384 to the map\n"
    "  /s - stretch the picture's range of grays over all the heights\n";

// The map with every cell's height set to `height`, as ZRDPATCH writes it.
Bytes WithHeights(Bytes map, int (*height)(int column, int row))
{
    // Keeps each cell's top three bits and replaces the low five, so `height` must return 0 to 31
    // or it would spill into the kept bits. For example, byte 0xE3 with height 5 becomes 0xE5.
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            std::uint8_t& byte = map[MapBuilder::CellOffset(column, row)];
            byte = static_cast<std::uint8_t>((byte & 0xE0) | height(column, row));
        }
    }
    return map;
}

// Counts the cells whose low five bits differ, the same bits WithHeights writes. The expected
// "Changed N of 8192 heights." lines are computed this way; 8192 is 128 x 64 cells.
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
    // Heights rise with the column and repeat every 32 columns, so column 33 has height 1.
    const Bytes map = MapBuilder(21).SetHeights([](int column, int) { return column % 32; }).SetSeaLevel(2).bytes();
    // A height h appears as gray h * 8 in the expected bitmap, so height 31 is gray 248.
    const Bytes bitmap = ExpectedBitmapOf([](int column, int) { return column % 32 * 8; });
    // Stands for a file already in the folder, which a failing run must leave as it was.
    const Bytes old(100, 0x5A);
    // A map that ends inside column 64, before the sea level.
    const Bytes shortMap(map.begin(), map.begin() + std::ptrdiff_t{128} * 65);
    // Columns past the cut are expected to read as height 0, gray 0.
    const Bytes shortBitmap = ExpectedBitmapOf([](int column, int) { return column < 64 ? column % 32 * 8 : 0; });

    // The picture ZRDPATCH reads in the patch cases and the map it should produce: row 5 has gray
    // 40 and so height 5.
    const Bytes edit = ExpectedBitmapOf([](int, int row) { return row % 32 * 8; });
    const Bytes edited = WithHeights(map, [](int, int row) { return row % 32; });
    const std::string changed = "Changed " + std::to_string(Changed(map, edited)) + " of 8192 heights.\n";
    // The patched short map is expected at full length, zero-padded to 40988 bytes. Its changes
    // are counted against the short map padded the same way, so a cell past the cut counts as
    // changed only where its new height is not 0.
    Bytes shortEdited = shortMap;
    shortEdited.resize(40988, 0);
    shortEdited = WithHeights(shortEdited, [](int, int row) { return row % 32; });
    Bytes shortPadded = shortMap;
    shortPadded.resize(40988, 0);
    const std::string shortChanged = "Changed " + std::to_string(Changed(shortPadded, shortEdited)) + " of 8192 heights.\n";
    // A binary PGM header with no pixel data, declaring 64 wide by 128 high. The expected error
    // reports "not 64 x 128", so the size check fires without needing pixels.
    const Bytes wrongSize = {'P', '5', ' ', '6', '4', ' ', '1', '2', '8', ' ', '2', '5', '5', '\n'};
    PngSpec spec;
    spec.width = 128;
    spec.height = 64;
    // 128 x 64 = 8192 samples of gray 40, one per cell.
    spec.samples.assign(8192, 40);
    const Bytes png = MakePng(spec);
    // Dropping the last 30 bytes cuts into the file's end, which the expected report calls
    // truncated.
    const Bytes cutPng(png.begin(), png.end() - 30);
    Bytes corruptPng = png;
    corruptPng[corruptPng.size() - 20] ^= 0x55;  // inside the image data: its CRC no longer matches

    // Pictures of other sizes for "/f" and "/s": a 256 x 128 PGM whose
    // lines 2 r and 2 r + 1 are gray r * 4, stretched from 0 at the top to
    // 252 at the bottom, that is from height 0 to 31; a 64 x 32 one whose
    // pixel x is gray x % 32 * 8, each pixel two cells wide.
    const auto pgm = [](int width, int height, int (*gray)(int x, int y)) {
        const std::string header = "P5 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
        Bytes file(header.begin(), header.end());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                file.push_back(static_cast<std::uint8_t>(gray(x, y)));
            }
        }
        return file;
    };
    const Bytes rows = pgm(256, 128, [](int, int y) { return y / 2 * 4; });
    // Stretching maps gray 4 r onto height 4 r * 31 / 252, rounded to nearest, written as (2 r *
    // 31 + 63) / 126. Row 63 gives 3969 / 126 = 31 and row 2 gives 187 / 126 = 1.
    const Bytes stretchedRows = WithHeights(map, [](int, int row) { return (2 * row * 31 + 63) / 126; });
    const std::string stretchedChanged =
        "Changed " + std::to_string(Changed(map, stretchedRows)) + " of 8192 heights.\n";
    const Bytes columns = pgm(64, 32, [](int x, int) { return x % 32 * 8; });
    // Fitting spreads each pixel of the 64-wide picture over two cells, so cell column c takes
    // pixel c / 2, gray c / 2 % 32 * 8 and height c / 2 % 32. Column 70, for example, gets height
    // 3.
    const Bytes fittedColumns = WithHeights(map, [](int column, int) { return column / 2 % 32; });
    const std::string fittedChanged =
        "Changed " + std::to_string(Changed(map, fittedColumns)) + " of 8192 heights.\n";
    PngSpec tiny;
    tiny.width = 2;
    tiny.height = 1;
    tiny.samples = {1, 2};
    Bytes huge = MakePng(tiny);
    // IHDR's width 100000 and height 20: the message names them in order.
    huge[17] = 0x01;
    huge[18] = 0x86;
    huge[19] = 0xA0;
    // Height is bytes 20 to 23, whose upper three are already 0 for height 1.
    huge[23] = 20;
    // The chunk at offset 8 is IHDR. Its CRC is recomputed after the edit so that the size is the
    // only thing wrong with this fixture.
    FixChunkCrc(huge, 8);

    // Failing cases expect the old outfile unchanged and no new file. The two cases whose report
    // cannot be written still expect the converted or patched file, but with status 1 and no
    // output. "ZRDCONV onto its own input" expects in.zrd replaced by the bitmap. The "/x", "/f"
    // case expects the size rule to hold, so an option after another argument is ignored.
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
        {"ZRDPATCH /f /s of a 256 x 128 picture", "ZRDPATCH", {{"in.zrd", map}, {"edit.pgm", rows}},
         {"@in.zrd", "@edit.pgm", "@out.zrd", "/f", "/s"}, false, 0, stretchedChanged,
         {{"edit.pgm", rows}, {"in.zrd", map}, {"out.zrd", stretchedRows}}},
        {"ZRDPATCH /s /f: any order", "ZRDPATCH", {{"in.zrd", map}, {"edit.pgm", rows}},
         {"@in.zrd", "@edit.pgm", "@out.zrd", "/s", "/f"}, false, 0, stretchedChanged,
         {{"edit.pgm", rows}, {"in.zrd", map}, {"out.zrd", stretchedRows}}},
        {"ZRDPATCH /f of a 64 x 32 picture", "ZRDPATCH", {{"in.zrd", map}, {"edit.pgm", columns}},
         {"@in.zrd", "@edit.pgm", "@out.zrd", "/f"}, false, 0, fittedChanged,
         {{"edit.pgm", columns}, {"in.zrd", map}, {"out.zrd", fittedColumns}}},
        {"ZRDPATCH /s alone keeps the size rule", "ZRDPATCH", {{"in.zrd", map}, {"edit.pgm", rows}, {"out.zrd", old}},
         {"@in.zrd", "@edit.pgm", "@out.zrd", "/s"}, false, 1, "Error: Picture must be 128 x 64 pixels, not 256 x 128.\n",
         {{"edit.pgm", rows}, {"in.zrd", map}, {"out.zrd", old}}},
        {"ZRDPATCH ignores /f after another argument", "ZRDPATCH", {{"in.zrd", map}, {"edit.pgm", rows}, {"out.zrd", old}},
         {"@in.zrd", "@edit.pgm", "@out.zrd", "/x", "/f"}, false, 1,
         "Error: Picture must be 128 x 64 pixels, not 256 x 128.\n", {{"edit.pgm", rows}, {"in.zrd", map}, {"out.zrd", old}}},
        {"ZRDPATCH /f of a picture beyond the limits", "ZRDPATCH", {{"in.zrd", map}, {"edit.png", huge}, {"out.zrd", old}},
         {"@in.zrd", "@edit.png", "@out.zrd", "/f"}, false, 1,
         "Error: Picture is 100000 x 20 pixels, larger than 16384 x 16384.\n",
         {{"edit.png", huge}, {"in.zrd", map}, {"out.zrd", old}}},
        {"ZRDPATCH whose report cannot be written", "ZRDPATCH", {{"in.zrd", map}, {"edit.bmp", edit}},
         {"@in.zrd", "@edit.bmp", "@in.zrd"}, true, 1, "", {{"edit.bmp", edit}, {"in.zrd", edited}}},
    };
}

// With folder "/tmp/c", "@in.zrd" becomes "/tmp/c/in.zrd" and "@" becomes "/tmp/c/". An empty
// argument, or one without a leading "@" such as "/r", passes through unchanged.
std::string ContractArgument(const std::string& arg, const std::string& folder)
{
    if (arg.empty() || arg[0] != '@') {
        return arg;
    }
    return folder + "/" + arg.substr(1);
}

// Reads the files in the order Listing gives. A comparison with a case's `after` needs that order
// to match the table's name order.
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

// Writes each file at folder/name, in the order given.
void LayOut(const std::string& folder, const Files& files)
{
    for (const auto& [name, contents] : files) {
        std::string path = folder;
        path += '/';
        path += name;
        WriteFile(path, contents);
    }
}
