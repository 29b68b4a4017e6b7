// Generated terrain: fractal value noise, in integers only.
//
// Octaves of noise on lattices 64, 32, ... 2 cells apart are added, each
// weaker than the one before by a share that grows with the roughness. A
// lattice point's value comes from a hash of the seed, the octave and the
// point (splitmix64's finaliser), and values between lattice points are
// blended with the smoothstep curve. Under a mirror every cell takes the
// sum of the noise at itself and at its images: the same for all of them,
// and as continuous as the noise, across the axes too (a cell beside an
// axis sums what its neighbour across it sums, one cell over). The cells
// (whole mirror orbits) are then ranked by value, ties by position: the
// highest LandCells() become land, and the values of land and of sea are
// each spread linearly over their range of heights.
#include <zrdconv/terrain_generator.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <zrdconv/terrain_map.h>

namespace zrdconv {

namespace {

constexpr int kOctaveSteps[] = {64, 32, 16, 8, 4, 2};
constexpr int kOctaves = static_cast<int>(sizeof kOctaveSteps / sizeof kOctaveSteps[0]);
constexpr int kLatticeColumns = kMapColumns / 2 + 1;  // the finest lattice's points across
constexpr int kLatticeRows = kMapRows / 2 + 1;
constexpr std::int64_t kOne = 65536;                   // 1.0 in the blend's fixed point

std::uint64_t Mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A lattice point's value, 0-4095.
std::int64_t LatticeValue(std::uint32_t seed, int octave, int x, int y)
{
    const std::uint64_t key = (std::uint64_t{seed} << 32) | (static_cast<std::uint64_t>(octave) << 16) |
                              (static_cast<std::uint64_t>(x) << 8) | static_cast<std::uint64_t>(y);
    return static_cast<std::int64_t>(Mix(key + 0x9E3779B97F4A7C15ull) >> 52);
}

// The smoothstep weight (0 to kOne) of offset t of `step` between two
// lattice points.
std::int64_t Fade(int t, int step)
{
    const std::int64_t s = kOne * t / step;
    return (3 * s * s - 2 * s * s * s / kOne) / kOne;
}

// The cell that stands for a cell's mirror orbit (mirror.h).
int Folded(Mirror mirror, int column, int row)
{
    const MapCell source = MirrorSource(mirror, column, row);
    return static_cast<int>(GridIndex(source.column, source.row));
}

// Every cell's noise value (cell column * 64 + row), 0 to below 2^30.
void Noise(std::uint32_t seed, int roughness, std::int32_t* field)
{
    std::fill(field, field + kMapCells, 0);
    std::int64_t amplitude = kOne;
    for (int octave = 0; octave < kOctaves; ++octave) {
        const int step = kOctaveSteps[octave];
        std::int64_t lattice[kLatticeColumns][kLatticeRows];
        for (int x = 0; x <= kMapColumns / step; ++x) {
            for (int y = 0; y <= kMapRows / step; ++y) {
                lattice[x][y] = LatticeValue(seed, octave, x, y);
            }
        }
        // Each row's lattice line and weight, worked out once an octave.
        int lines[kMapRows];
        std::int64_t downs[kMapRows];
        for (int row = 0; row < kMapRows; ++row) {
            lines[row] = row / step;
            downs[row] = Fade(row % step, step);
        }
        for (int column = 0; column < kMapColumns; ++column) {
            const int x = column / step;
            const std::int64_t across = Fade(column % step, step);
            for (int row = 0; row < kMapRows; ++row) {
                const int y = lines[row];
                const std::int64_t down = downs[row];
                const std::int64_t top = lattice[x][y] * kOne + (lattice[x + 1][y] - lattice[x][y]) * across;
                const std::int64_t bottom =
                    lattice[x][y + 1] * kOne + (lattice[x + 1][y + 1] - lattice[x][y + 1]) * across;
                const std::int64_t value = (top * kOne + (bottom - top) * down) / kOne;  // 0 to 4095 * kOne
                field[column * kMapRows + row] += static_cast<std::int32_t>(value * amplitude / kOne);
            }
        }
        amplitude = amplitude * (roughness + 3) / 16;
    }
}

// Spreads `value` (from `low` to `high`) over the heights `bottom` to
// `top`, rounding halves up; a range of one value stands at `top`.
int Spread(std::int64_t value, std::int64_t low, std::int64_t high, int bottom, int top)
{
    if (high == low) {
        return top;
    }
    return bottom + static_cast<int>(((value - low) * (top - bottom) * 2 + (high - low)) / ((high - low) * 2));
}

}  // namespace

int LandCells(int landPercent, Mirror mirror)
{
    const int copies = MirrorCopies(mirror);
    return (landPercent * kMapCells + 50 * copies) / (100 * copies) * copies;
}

int GenerateTerrain(const TerrainSettings& settings, std::uint8_t* image)
{
    if (settings.landPercent < 0 || settings.landPercent > kMaxLandPercent || settings.roughness < kMinRoughness ||
        settings.roughness > kMaxRoughness || settings.seaLevel < 0 || settings.seaLevel > kMaxGeneratedSeaLevel ||
        !ValidMirror(static_cast<int>(settings.mirror))) {
        return -1;
    }
    std::int32_t noise[kMapCells];
    Noise(settings.seed, settings.roughness, noise);
    // Each orbit's value: the noise summed over its cells (at most four
    // values below 2^30 each).
    std::int64_t field[kMapCells];
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            MapCell images[4];
            const int copies = MirrorImages(settings.mirror, column, row, images);
            std::int64_t sum = 0;
            for (int i = 0; i < copies; ++i) {
                sum += noise[images[i].column * kMapRows + images[i].row];
            }
            field[column * kMapRows + row] = sum;
        }
    }

    // One cell of each mirror orbit, highest value first; equal values in
    // the order of the cells, so that the ranking is the same everywhere.
    std::int16_t ranked[kMapCells];
    int orbits = 0;
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            const int cell = column * kMapRows + row;
            if (Folded(settings.mirror, column, row) == cell) {
                ranked[orbits++] = static_cast<std::int16_t>(cell);
            }
        }
    }
    std::sort(ranked, ranked + orbits, [&field](std::int16_t a, std::int16_t b) {
        return field[a] != field[b] ? field[a] > field[b] : a < b;
    });

    const int land = LandCells(settings.landPercent, settings.mirror) / MirrorCopies(settings.mirror);
    const int sea = settings.seaLevel;
    std::uint8_t heights[kMapCells];
    for (int rank = 0; rank < orbits; ++rank) {
        const int cell = ranked[rank];
        heights[cell] = static_cast<std::uint8_t>(
            rank < land ? Spread(field[cell], field[ranked[land - 1]], field[ranked[0]], sea + 1, kMaxHeight)
                        : Spread(field[cell], field[ranked[orbits - 1]], field[ranked[land]], 0, sea));
    }

    std::memset(image, 0, kMapImageSize);
    int above = 0;
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            const std::uint8_t height = heights[Folded(settings.mirror, column, row)];
            image[CellOffset(column, row)] = height;
            above += height > sea ? 1 : 0;
        }
    }
    image[kSeaLevelOffset] = static_cast<std::uint8_t>(sea);
    return above;
}

int GenerateFlat(int height, int seaLevel, std::uint8_t* image)
{
    if (height < 0 || height > static_cast<int>(kMaxHeight) || seaLevel < 0 || seaLevel > kMaxGeneratedSeaLevel) {
        return -1;
    }
    std::memset(image, 0, kMapImageSize);
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            image[CellOffset(column, row)] = static_cast<std::uint8_t>(height);
        }
    }
    image[kSeaLevelOffset] = static_cast<std::uint8_t>(seaLevel);
    return height > seaLevel ? kMapCells : 0;
}

}  // namespace zrdconv
