// What a file handed to a map editor is: a map, a picture the readers
// take, or something a person may take for one but that cannot be read
// (another kind of picture, or text), told apart so that it is refused in
// plain words rather than read as a map of noise.
//
// By the name first, its ending in any case:
//   .zrd                                  a map
//   .bmp .png .pgm .ppm .pnm              a picture
//   .jpg .jpeg .jpe .jfif / .gif / .webp / .tif .tiff
//                                         that kind of picture
//   .txt .text .csv .json .md .xml .html .htm .log
//                                         text
// Then by the first bytes (kFileKindBytes of them):
//   "BM", PNG's signature, "P1" to "P7"   a picture (PictureFormatOf)
//   FF D8 FF                              JPEG
//   "GIF8"                                GIF
//   "RIFF", 4 bytes, "WEBP"               WebP
//   "II" 2A 00 or "MM" 00 2A              TIFF
//   a UTF-8 or UTF-16 byte order mark     text
// Anything else is a map: a map file holds any bytes, and is read as
// ZRDPATCH reads it.
#ifndef ZRDCONV_FILE_KIND_H
#define ZRDCONV_FILE_KIND_H

#include <cstddef>
#include <cstdint>

namespace zrdconv {

enum class FileKind { kMap, kPicture, kJpeg, kGif, kWebp, kTiff, kText };

// How many first bytes FileKindOf looks at; fewer are fine.
constexpr std::size_t kFileKindBytes = 12;

// The kind of the file called `name` (a file name, not a path; may be
// empty) that begins with `size` bytes at `first`.
FileKind FileKindOf(const char* name, const std::uint8_t* first, std::size_t size);

}  // namespace zrdconv

#endif
