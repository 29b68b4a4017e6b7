// libFuzzer target: arbitrary bytes as a terrain map file, through the real
// load -> convert -> write path, with and without reduce mode.
//
// Every input must convert (any file that can be read is a map), and the
// results must hold these invariants:
//   - the bitmap is 9270 bytes with the fixed headers and the gray palette;
//   - each pixel is (the cell's low five bits) * 8, lowered in reduce mode,
//     so it is a multiple of 8 and at most 248;
//   - reduce mode never makes a pixel brighter;
//   - the report is the sea level * 8, or 0 in reduce mode; cells and the
//     sea level that the input does not reach count as 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <zrdconv/conversion_run.h>

using namespace zrdconv;

namespace {

std::string mapPath;
std::string plainPath;
std::string reducedPath;
std::string scratchDir;

void RemoveScratch()
{
    for (const std::string* path : {&mapPath, &plainPath, &reducedPath}) {
        (void)std::remove(path->c_str());
    }
    (void)rmdir(scratchDir.c_str());
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        (void)std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Runs the converter in-process and returns what it printed.
std::string Run(const char* outputPath, bool reduce)
{
    const char* argv[] = {"ZRDCONV", mapPath.c_str(), outputPath, "/r"};
    char* printed = nullptr;
    std::size_t printedSize = 0;
    std::FILE* out = open_memstream(&printed, &printedSize);
    Check(out != nullptr, "open_memstream");
    const int status = RunConversion(reduce ? 4 : 3, argv, out);
    Check(std::fclose(out) == 0, "closing the report stream");
    std::string report(printed, printedSize);
    std::free(printed);
    Check(status == 0, "the run succeeds");
    return report;
}

std::string ReadAll(const std::string& path)
{
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    Check(file != nullptr, "the bitmap exists");
    char block[4096];
    std::size_t count;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes.append(block, count);
    }
    Check(std::ferror(file) == 0 && std::fclose(file) == 0, "the bitmap reads back");
    return bytes;
}

std::string ExpectedHead()
{
    static const unsigned char kHeaders[54] = {
        'B', 'M', 0x36, 0x24, 0, 0, 0, 0, 0, 0, 0x36, 0x04, 0, 0,                   // file header
        40, 0, 0, 0, 128, 0, 0, 0, 64, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 0, 0x20, 0, 0,  // info header
        0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string head(reinterpret_cast<const char*>(kHeaders), sizeof kHeaders);
    for (int level = 0; level < 256; ++level) {
        const char gray = static_cast<char>(level);
        head += {gray, gray, gray, '\0'};
    }
    return head;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/zrdconv-fuzz-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    scratchDir = pattern;
    mapPath = pattern + "/in.zrd";
    plainPath = pattern + "/plain.bmp";
    reducedPath = pattern + "/reduced.bmp";
    Check(std::atexit(RemoveScratch) == 0, "atexit");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* map = std::fopen(mapPath.c_str(), "wb");
    Check(map != nullptr, "creating the map file");
    Check(std::fwrite(data, 1, size, map) == size && std::fclose(map) == 0, "writing the map file");

    const std::string plainReport = Run(plainPath.c_str(), false);
    const std::string reducedReport = Run(reducedPath.c_str(), true);
    const std::string plain = ReadAll(plainPath);
    const std::string reduced = ReadAll(reducedPath);

    const auto byteAt = [&](std::size_t offset) -> int { return offset < size ? data[offset] : 0; };
    const int seaLevel = byteAt(39374);
    Check(plainReport == "Sea level set at byte value: " + std::to_string(seaLevel * 8) + "\n", "plain report");
    Check(reducedReport == "Sea level set at byte value: 0\n", "reduced report");

    static const std::string head = ExpectedHead();
    Check(plain.size() == 9270 && reduced.size() == 9270, "the bitmap is 9270 bytes");
    Check(plain.compare(0, head.size(), head) == 0, "plain headers and palette");
    Check(reduced.compare(0, head.size(), head) == 0, "reduced headers and palette");

    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            const int height = byteAt(128 * static_cast<std::size_t>(column + 1) + 2 * static_cast<std::size_t>(row)) & 0x1F;
            const std::size_t pixel = head.size() + static_cast<std::size_t>((63 - row) * 128 + column);
            const int plainGray = static_cast<unsigned char>(plain[pixel]);
            const int reducedGray = static_cast<unsigned char>(reduced[pixel]);
            Check(plainGray % 8 == 0 && plainGray <= 248 && reducedGray % 8 == 0 && reducedGray <= 248,
                  "pixels are multiples of 8 up to 248");
            Check(reducedGray <= plainGray, "reduce mode never brightens a pixel");
            Check(plainGray == height * 8, "plain pixel is the height * 8");
            Check(reducedGray == (height > seaLevel ? height - seaLevel : 0) * 8, "reduced pixel");
        }
    }
    return 0;
}
