#include <zrdconv/file_kind.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace zrdconv;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The name decides first, in any case; then the first bytes; anything
// else is a map, whatever its bytes.
TEST(FileKindTest, NameThenFirstBytes)
{
    struct Case {
        const char* name;
        std::string first;
        FileKind kind;
    };
    const std::string png("\x89PNG\r\n\x1A\n", 8);
    const std::string jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
    const Case cases[] = {
        {"island.zrd", jpeg, FileKind::kMap},        // a map whatever its bytes
        {"ISLAND.ZRD", "GIF89a", FileKind::kMap},
        {"edit.bmp", "not really", FileKind::kPicture},  // the reader says what is wrong
        {"edit.PNG", "", FileKind::kPicture},
        {"edit.pgm", "P5", FileKind::kPicture},
        {"edit.ppm", "P6", FileKind::kPicture},
        {"edit.pnm", "P3", FileKind::kPicture},
        {"highlands.jpg", jpeg, FileKind::kJpeg},
        {"highlands.JPEG", "", FileKind::kJpeg},
        {"photo.jpe", "", FileKind::kJpeg},
        {"photo.jfif", "", FileKind::kJpeg},
        {"a.gif", "", FileKind::kGif},
        {"a.webp", "", FileKind::kWebp},
        {"a.tif", "", FileKind::kTiff},
        {"a.TIFF", "", FileKind::kTiff},
        {"notes.txt", "P5 looks like a PGM", FileKind::kText},
        {"heights.csv", "", FileKind::kText},
        {"a.json", "", FileKind::kText},
        {"a.md", "", FileKind::kText},
        {"a.xml", "", FileKind::kText},
        {"a.html", "", FileKind::kText},
        {"a.htm", "", FileKind::kText},
        {"a.log", "", FileKind::kText},
        {"a.text", "", FileKind::kText},
        // Names that say nothing: the first bytes.
        {"download", "BM", FileKind::kPicture},
        {"download", png, FileKind::kPicture},
        {"download", "P7", FileKind::kPicture},
        {"download", jpeg, FileKind::kJpeg},
        {"download", "GIF87a", FileKind::kGif},
        {"download", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), FileKind::kWebp},
        {"download", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), FileKind::kMap},  // a sound is no WebP
        {"download", std::string("II*\0", 4), FileKind::kTiff},
        {"download", std::string("MM\0*", 4), FileKind::kTiff},
        {"download", std::string("II\0*", 4), FileKind::kMap},
        {"download", "\xEF\xBB\xBFheights", FileKind::kText},
        {"download", std::string("\xFF\xFEh\0", 4), FileKind::kText},
        {"download", std::string("\xFE\xFF\0h", 4), FileKind::kText},
        {"download", "\xFF\xD8", FileKind::kMap},  // too short to be a JPEG
        {"download", std::string("RIFF\x10\0\0\0WEB", 11), FileKind::kMap},
        {"", "", FileKind::kMap},
        {"map.zrd.txt", "", FileKind::kText},  // the last ending counts
        {"edit.png.zrd", png, FileKind::kMap},
        {"zrd", "", FileKind::kMap},
        {"jpg", jpeg, FileKind::kJpeg},  // no ending: by the bytes
        // A name that is nothing but its ending still has that ending.
        {".png", "", FileKind::kPicture},
        {".TXT", png, FileKind::kText},
        {".gif", "", FileKind::kGif},
        {".zrd", png, FileKind::kMap},
    };
    for (const Case& test : cases) {
        const std::vector<std::uint8_t> first = Bytes(test.first);
        EXPECT_EQ(FileKindOf(test.name, first.data(), first.size()), test.kind)
            << "\"" << test.name << "\" starting \"" << test.first << "\"";
    }
    EXPECT_EQ(FileKindOf(nullptr, nullptr, 0), FileKind::kMap);
}

}  // namespace
