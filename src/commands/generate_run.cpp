/*
 * Reads ZRDGEN's outfile and switches into TerrainSettings, then fills a TerrainMap's bytes either
 * with generated terrain or with flat land. It writes the map and prints one line with the seed or
 * the flat height, together with the generator's result. Switch values come from ReadSwitches
 * checked against kRules, and /mirror's word becomes a number through ReadMirror.
 */
#include "commands/generate_run.h"

#include <cstdint>
#include <cstring>

#include <zrdconv/terrain_generator.h>
#include <zrdconv/terrain_map.h>

#include "commands/named_switches.h"
#include "commands/command_output.h"
#include "commands/map_output.h"
#include "commands/system_random.h"
#include "command_messages.h"

namespace zrdconv {

namespace {

// The mirror's word, as its number in Mirror.
bool ReadMirror(const char* text, unsigned long& number)
{
    static const struct {
        const char* name;
        Mirror mirror;
    } kMirrors[] = {{"x", Mirror::kX}, {"y", Mirror::kY}, {"xy", Mirror::kXY}, {"c", Mirror::kCentre}};
    // Only an exact, case-sensitive match of the whole word counts. Any other word is refused and
    // `number` is left untouched.
    for (const auto& known : kMirrors) {
        if (std::strcmp(text, known.name) == 0) {
            // The Mirror value travels through numbers[] as an unsigned long and is cast back in
            // RunGenerate.
            number = static_cast<unsigned long>(known.mirror);
            return true;
        }
    }
    return false;
}

// The switches, each "/name:value", exactly as written.
enum Switch { kSeed, kLand, kRough, kSea, kMirror, kFlat, kSwitches };

// Rows must follow the Switch enum, since given[] and numbers[] are indexed by it.
constexpr detail::SwitchRule kRules[kSwitches] = {
    {"/seed", true, 0, kMaxSeed, nullptr, nullptr},
    {"/land", true, 0, kMaxLandPercent, nullptr, nullptr},
    {"/rough", true, kMinRoughness, kMaxRoughness, nullptr, nullptr},
    {"/sea", true, 0, kMaxGeneratedSeaLevel, nullptr, nullptr},
    {"/mirror", true, 0, 0, ReadMirror, messages::kMirrorValues},
    {"/flat", true, 0, kMaxHeight, nullptr, nullptr},
};

}  // namespace

int RunGenerate(int argc, const char* const* argv, std::FILE* out)
{
    const char* ignored = nullptr;
    // A switch in the outfile's place means the outfile was left out.
    if (argc < 2 || detail::SwitchOf(kRules, kSwitches, argv[1], ignored) >= 0) {
        return detail::Fail(out, messages::kGenerateUsage);
    }
    const char* outputPath = argv[1];

    bool given[kSwitches] = {};
    unsigned long numbers[kSwitches] = {};
    // A non-negative result is returned unchanged as the exit status.
    const int refused = detail::ReadSwitches(argc, argv, 2, kRules, kSwitches, given, numbers, out);
    if (refused >= 0) {
        return refused;
    }
    TerrainSettings settings;
    if (given[kMirror]) {
        settings.mirror = static_cast<Mirror>(numbers[kMirror]);
    }
    // /flat makes land of one height, so switches that only shape generated terrain are refused
    // alongside it. /sea still applies, since GenerateFlat takes settings.seaLevel.
    if (given[kFlat] && (given[kSeed] || given[kLand] || given[kRough] || given[kMirror])) {
        return detail::Fail(out, messages::kFlatAlone);
    }
    if (given[kLand]) {
        settings.landPercent = static_cast<int>(numbers[kLand]);
    }
    if (given[kRough]) {
        settings.roughness = static_cast<int>(numbers[kRough]);
    }
    if (given[kSea]) {
        settings.seaLevel = static_cast<int>(numbers[kSea]);
    }
    // Without /seed, generated terrain draws its seed from the system, and GeneratedLine reports
    // that seed. /flat needs no seed, so no system random number is asked for.
    if (given[kSeed]) {
        settings.seed = static_cast<std::uint32_t>(numbers[kSeed]);
    } else if (!given[kFlat] && !detail::SystemRandom(settings.seed)) {
        return detail::Fail(out, messages::kNoRandomSeed);
    }

    TerrainMap map;
    if (!map.IsAllocated()) {
        return detail::Fail(out, messages::kNoMemory);
    }
    // Both generators write straight into the map's bytes. They return a non-negative number,
    // which the line reports, or a negative one on refusal.
    const int land = given[kFlat] ? GenerateFlat(static_cast<int>(numbers[kFlat]), settings.seaLevel, map.Bytes())
                                  : GenerateTerrain(settings, map.Bytes());
    if (land < 0) {
        // The switches were checked against the generator's ranges above;
        // should the two ever part, nothing half made is written.
        return detail::Fail(out, messages::kGenerateUsage);
    }

    // WriteMapFile returns null once the map is written, otherwise the error line to print.
    if (const char* error = detail::WriteMapFile(outputPath, map)) {
        return detail::Fail(out, error);
    }
    char line[messages::kLineSize];
    // The flat line names the height given with /flat rather than a seed.
    if (given[kFlat]) {
        messages::FlatLine(static_cast<int>(numbers[kFlat]), land, line, sizeof line);
    } else {
        messages::GeneratedLine(settings.seed, land, line, sizeof line);
    }
    return detail::Finish(out, std::fputs(line, out) != EOF, 0);
}

}  // namespace zrdconv
