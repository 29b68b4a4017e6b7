// Converts a map in memory with the library, compares the bitmap with the
// one ZRDCONV wrote, and reads that back as a picture (which links the
// picture readers, libpng with them): `consumer MAP BITMAP`.
#include <zrdconv/bitmap_writer.h>
#include <zrdconv/gray_raster.h>
#include <zrdconv/picture.h>
#include <zrdconv/terrain_map.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char* argv[])
{
    // A wrong argument count exits with status 2, apart from status 1, which each failed load,
    // encode, comparison or read-back below returns.
    if (argc != 3) {
        std::fputs("usage: consumer MAP BITMAP\n", stderr);
        return 2;
    }
    zrdconv::TerrainMap map;
    // The map must be allocated before loading, and Load must return exactly 1 for the map to
    // count as loaded.
    if (!map.IsAllocated() || map.Load(argv[1]) != 1) {
        std::fprintf(stderr, "consumer: cannot load %s\n", argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> raster(zrdconv::kRasterSize);
    zrdconv::BuildGrayRaster(map, false, raster.data());

    std::vector<std::uint8_t> encoded;
    // The sink appends each chunk EncodeBitmap hands it to the vector passed as context, and
    // returns 0 every time.
    const auto append = [](void* context, const std::uint8_t* bytes, std::size_t size) {
        auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
        out.insert(out.end(), bytes, bytes + size);
        return 0;
    };
    if (zrdconv::EncodeBitmap(raster.data(), zrdconv::kRasterWidth, zrdconv::kRasterHeight, 1, append, &encoded) != 0) {
        std::fputs("consumer: cannot encode\n", stderr);
        return 1;
    }
    std::ifstream file(argv[2], std::ios::binary);
    // A missing or unreadable file yields an empty vector, so it shows up as a mismatch below
    // rather than as an open error.
    const std::vector<std::uint8_t> expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (encoded != expected) {
        std::fprintf(stderr, "consumer: the bitmap differs from %s\n", argv[2]);
        return 1;
    }
    std::vector<std::uint8_t> gray(zrdconv::kRasterSize);
    // The picture is decoded into a separate buffer of the raster's size; only the result status
    // is checked, not the gray values.
    const zrdconv::PictureStatus picture =
        zrdconv::ReadPicture(argv[2], {zrdconv::kRasterWidth, zrdconv::kRasterHeight, gray.data()});
    if (picture.result != zrdconv::PictureResult::kOk) {
        std::fprintf(stderr, "consumer: cannot read %s back: %s\n", argv[2], picture.reason);
        return 1;
    }
    std::printf("consumer: %zu bytes, as expected, and read back\n", encoded.size());
    return 0;
}
