#include <zrdconv/terrain_map.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "native_file.h"

namespace zrdconv {

TerrainMap::TerrainMap() : image_(new (std::nothrow) unsigned char[kMapImageSize]) {}

TerrainMap::~TerrainMap() { delete[] image_; }

int TerrainMap::Load(const char* path)
{
    std::FILE* file = detail::OpenForReading(path);
    if (file == nullptr) {
        return 0;
    }
    // The image is read straight into its buffer in one request; a stream
    // buffer would only add a copy and split the read. If the stream keeps
    // its buffer anyway, nothing but speed is lost.
    (void)std::setvbuf(file, nullptr, _IONBF, 0);
    // One block read of the whole image. Reaching the end of the file early
    // is not an error, but a read error is: a directory opened as a file, a
    // failing disk. The two are told apart by the stream's error flag.
    const std::size_t bytesRead = std::fread(image_, 1, kMapImageSize, file);
    const bool readFailed = std::ferror(file) != 0;
    const bool closeFailed = std::fclose(file) != 0;
    if (readFailed || closeFailed) {
        return 0;
    }
    // Cells and the sea level beyond the end of a short file read as 0, so
    // that no output depends on what the buffer held before.
    std::memset(image_ + bytesRead, 0, kMapImageSize - bytesRead);
    return 1;
}

}  // namespace zrdconv
