// In-process cost of a conversion: the whole load -> convert -> write path
// into a temporary directory, and the conversion loop alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <zrdconv/bitmap_writer.h>
#include <zrdconv/gray_raster.h>
#include <zrdconv/terrain_map.h>

using namespace zrdconv;

namespace {

// A scratch directory for the bitmap.
class Scratch {
public:
    // The constructor makes a fresh directory under TMPDIR, or under /tmp when TMPDIR is unset.
    // mkdtemp replaces the XXXXXX in `pattern` in place, so `dir_` gets the name it actually
    // created. When mkdtemp fails, `ok_` is false and the destructor's remove and rmdir calls fail
    // with their results ignored.
    Scratch()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/zrdconv-bench-XXXXXX";
        ok_ = mkdtemp(pattern.data()) != nullptr;
        dir_ = pattern;
        bitmap_ = dir_ + "/map.bmp";
    }
    // The bitmap is removed before the directory because rmdir only removes an empty directory.
    ~Scratch()
    {
        (void)std::remove(bitmap_.c_str());
        (void)rmdir(dir_.c_str());
    }
    bool ok() const { return ok_; }
    const std::string& bitmap() const { return bitmap_; }

private:
    std::string dir_, bitmap_;
    bool ok_ = false;
};

// Each timed iteration builds a new TerrainMap, loads the sample map, converts it and writes it to
// the same path, so every write replaces the previous iteration's file.
void LoadConvertWrite(benchmark::State& state)
{
    Scratch scratch;
    if (!scratch.ok()) {
        state.SkipWithError("cannot make a scratch directory");
        return;
    }
    // range(0) is the 0 or 1 registered with Arg below; 1 selects reduce mode.
    const bool reduce = state.range(0) != 0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
        TerrainMap map;
        std::uint8_t raster[kRasterSize];
        // Any Load result other than 1 counts as a failure.
        if (!map.IsAllocated() || map.Load(ZRDCONV_SAMPLE_MAP) != 1) {
            state.SkipWithError("load failed");
            return;
        }
        BuildGrayRaster(map, reduce, raster);
        // At one byte per pixel the file also carries the gray palette.
        if (WriteBitmap(raster, kRasterWidth, kRasterHeight, 1, scratch.bitmap().c_str()) != 0) {
            state.SkipWithError("write failed");
            return;
        }
    }
}
BENCHMARK(LoadConvertWrite)->ArgName("reduce")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// The map is loaded once, outside the timed loop, so only BuildGrayRaster is measured.
void ConversionLoop(benchmark::State& state)
{
    TerrainMap map;
    if (!map.IsAllocated() || map.Load(ZRDCONV_SAMPLE_MAP) != 1) {
        state.SkipWithError("cannot load the sample map");
        return;
    }
    const bool reduce = state.range(0) != 0;
    std::uint8_t raster[kRasterSize];
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop idiom
        BuildGrayRaster(map, reduce, raster);
        // Nothing ever reads `raster`, so these two calls keep the compiler from discarding the
        // conversion's writes.
        benchmark::DoNotOptimize(raster);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ConversionLoop)->ArgName("reduce")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
