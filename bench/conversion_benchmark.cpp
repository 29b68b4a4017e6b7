// In-process cost of a conversion: the whole load -> convert -> write path
// into a temporary directory, and the conversion loop alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bitmap_writer.h"
#include "conversion_run.h"
#include "terrain_map.h"

namespace {

// A scratch directory holding one copy of the sample map.
class Scratch {
public:
    Scratch()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/zrdconv-bench-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            dir_ = pattern;
        }
        map_ = dir_ + "/map.zrd";
        bitmap_ = dir_ + "/map.bmp";
        std::FILE* in = std::fopen(ZRDCONV_SAMPLE_MAP, "rb");
        std::FILE* out = std::fopen(map_.c_str(), "wb");
        std::uint8_t image[kMapImageSize];
        ok_ = in != nullptr && out != nullptr && std::fread(image, 1, sizeof image, in) == sizeof image &&
              std::fwrite(image, 1, sizeof image, out) == sizeof image;
        ok_ = (in == nullptr || std::fclose(in) == 0) && ok_;
        ok_ = (out == nullptr || std::fclose(out) == 0) && ok_;
    }
    ~Scratch()
    {
        (void)std::remove(map_.c_str());
        (void)std::remove(bitmap_.c_str());
        (void)rmdir(dir_.c_str());
    }
    bool ok() const { return ok_; }
    const std::string& map() const { return map_; }
    const std::string& bitmap() const { return bitmap_; }

private:
    std::string dir_, map_, bitmap_;
    bool ok_ = false;
};

void LoadConvertWrite(benchmark::State& state)
{
    Scratch scratch;
    if (!scratch.ok()) {
        state.SkipWithError("cannot prepare the scratch map");
        return;
    }
    const bool reduce = state.range(0) != 0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
        TerrainMap map;
        std::uint8_t raster[kRasterSize];
        if (!map.IsAllocated() || map.Load(scratch.map().c_str()) != 1) {
            state.SkipWithError("load failed");
            return;
        }
        BuildGrayRaster(map, reduce, raster);
        if (WriteBitmap(raster, kRasterWidth, kRasterHeight, 1, scratch.bitmap().c_str()) != 0) {
            state.SkipWithError("write failed");
            return;
        }
    }
}
BENCHMARK(LoadConvertWrite)->ArgName("reduce")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

void ConversionLoop(benchmark::State& state)
{
    Scratch scratch;
    TerrainMap map;
    if (!scratch.ok() || !map.IsAllocated() || map.Load(scratch.map().c_str()) != 1) {
        state.SkipWithError("cannot load the sample map");
        return;
    }
    const bool reduce = state.range(0) != 0;
    std::uint8_t raster[kRasterSize];
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
        BuildGrayRaster(map, reduce, raster);
        benchmark::DoNotOptimize(raster);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ConversionLoop)->ArgName("reduce")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
