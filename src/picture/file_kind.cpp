/*
 * Decides what kind of file a name and its first bytes belong to. The name's ending is checked
 * first, case-insensitively, so it wins over the content. Only then are the bytes matched against
 * picture, JPEG, GIF, WebP, TIFF and text signatures, and anything else is taken as a map.
 */
#include <zrdconv/file_kind.h>

#include <cstring>
#include <iterator>

#include <zrdconv/picture.h>

namespace zrdconv {

namespace {

struct Ending {
    const char* ending;
    FileKind kind;
};

constexpr Ending kEndings[] = {
    {".zrd", FileKind::kMap},    {".bmp", FileKind::kPicture}, {".png", FileKind::kPicture},
    {".pgm", FileKind::kPicture}, {".ppm", FileKind::kPicture}, {".pnm", FileKind::kPicture},
    {".jpg", FileKind::kJpeg},   {".jpeg", FileKind::kJpeg},   {".jpe", FileKind::kJpeg},
    {".jfif", FileKind::kJpeg},  {".gif", FileKind::kGif},     {".webp", FileKind::kWebp},
    {".tif", FileKind::kTiff},   {".tiff", FileKind::kTiff},   {".txt", FileKind::kText},
    {".text", FileKind::kText},  {".csv", FileKind::kText},    {".json", FileKind::kText},
    {".md", FileKind::kText},    {".xml", FileKind::kText},    {".html", FileKind::kText},
    {".htm", FileKind::kText},   {".log", FileKind::kText},
};

// Folds only ASCII capitals; every ending in kEndings is lowercase, so the two compare directly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWith(const char* name, std::size_t length, const char* ending)
{
    const std::size_t count = std::strlen(ending);
    // Keeps the index below in range; a null name, given length 0, therefore matches no ending.
    if (count > length) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (Lower(name[length - count + i]) != ending[i]) {
            return false;
        }
    }
    return true;
}

bool StartsWith(const std::uint8_t* first, std::size_t size, std::size_t at, const char* bytes, std::size_t count)
{
    // The size check comes first, so memcmp never reads beyond the bytes given.
    return size >= at + count && std::memcmp(first + at, bytes, count) == 0;
}

}  // namespace

FileKind FileKindOf(const char* name, const std::uint8_t* first, std::size_t size)
{
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    for (const Ending& ending : kEndings) {
        if (EndsWith(name, length, ending.ending)) {
            return ending.kind;
        }
    }
    if (PictureFormatOf(first, size) != PictureFormat::kUnknown) {
        return FileKind::kPicture;
    }
    if (StartsWith(first, size, 0, "\xFF\xD8\xFF", 3)) {
        return FileKind::kJpeg;
    }
    if (StartsWith(first, size, 0, "GIF8", 4)) {
        return FileKind::kGif;
    }
    if (StartsWith(first, size, 0, "RIFF", 4) && StartsWith(first, size, 8, "WEBP", 4)) {
        return FileKind::kWebp;
    }
    // The count is passed explicitly because these signatures hold a zero byte.
    if (StartsWith(first, size, 0, "II*\0", 4) || StartsWith(first, size, 0, "MM\0*", 4)) {
        return FileKind::kTiff;
    }
    // The UTF-8 byte order mark, then the UTF-16 little- and big-endian ones.
    if (StartsWith(first, size, 0, "\xEF\xBB\xBF", 3) || StartsWith(first, size, 0, "\xFF\xFE", 2) ||
        StartsWith(first, size, 0, "\xFE\xFF", 2)) {
        return FileKind::kText;
    }
    // A file with no known ending or signature, including an empty one, is taken as a map.
    return FileKind::kMap;
}

}  // namespace zrdconv
