#include <zrdconv/terrain_map.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "files/native_file.h"

namespace zrdconv {

TerrainMap::TerrainMap() : image_(new (std::nothrow) std::uint8_t[kMapImageSize]) {}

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
    size_ = kMapImageSize;
    return 1;
}

MapResult TerrainMap::ReadFile(const char* path)
{
    detail::FileBytes file;
    switch (detail::ReadWholeFile(path, kMaxMapFile, file)) {
    case detail::ReadResult::kOk: break;
    case detail::ReadResult::kTooLarge: return MapResult::kTooLarge;
    case detail::ReadResult::kNoMemory: return MapResult::kNoMemory;
    case detail::ReadResult::kCannotOpen:
    case detail::ReadResult::kReadError: return MapResult::kCannotRead;
    }
    if (file.size >= kMapImageSize) {
        Adopt(file.data.release(), file.size);
        return MapResult::kOk;
    }
    if (file.capacity >= kMapImageSize) {
        // The read's buffer has room for the whole image: extend in place.
        std::memset(file.data.get() + file.size, 0, kMapImageSize - file.size);
        Adopt(file.data.release(), kMapImageSize);
        return MapResult::kOk;
    }
    return Assign(file.data.get(), file.size);
}

MapResult TerrainMap::Assign(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxMapFile) {
        return MapResult::kTooLarge;
    }
    const std::size_t whole = size < kMapImageSize ? kMapImageSize : size;
    auto* image = new (std::nothrow) std::uint8_t[whole];
    if (image == nullptr) {
        return MapResult::kNoMemory;
    }
    if (size > 0) {
        std::memcpy(image, data, size);
    }
    std::memset(image + size, 0, whole - size);
    Adopt(image, whole);
    return MapResult::kOk;
}

void TerrainMap::Adopt(std::uint8_t* image, std::size_t size)
{
    delete[] image_;
    image_ = image;
    size_ = size;
}

}  // namespace zrdconv
