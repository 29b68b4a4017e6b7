#include "commands/generate_run.h"

#include <cstdint>
#include <cstring>

#include <zrdconv/terrain_generator.h>
#include <zrdconv/terrain_map.h>

#include "commands/command_line.h"
#include "commands/command_output.h"
#include "commands/map_output.h"
#include "commands/system_random.h"
#include "command_messages.h"

namespace zrdconv {

namespace {

// The switches, each "/name:value", exactly as written.
enum Switch { kSeed, kLand, kRough, kSea, kMirror, kFlat, kSwitches };

struct SwitchRule {
    const char* name;
    unsigned long low;
    unsigned long high;
};

constexpr SwitchRule kRules[kSwitches] = {
    {"/seed", 0, kMaxSeed}, {"/land", 0, kMaxLandPercent},  {"/rough", kMinRoughness, kMaxRoughness},
    {"/sea", 0, kMaxGeneratedSeaLevel}, {"/mirror", 0, 0}, {"/flat", 0, kMaxHeight},
};

// Which switch `argument` is, with `value` after its colon; kSwitches for
// none.
Switch SwitchOf(const char* argument, const char*& value)
{
    for (int which = 0; which < kSwitches; ++which) {
        const std::size_t length = std::strlen(kRules[which].name);
        if (std::strncmp(argument, kRules[which].name, length) == 0 && argument[length] == ':') {
            value = argument + length + 1;
            return static_cast<Switch>(which);
        }
    }
    return kSwitches;
}

bool ReadMirror(const char* text, Mirror& mirror)
{
    static const struct {
        const char* name;
        Mirror mirror;
    } kMirrors[] = {{"x", Mirror::kX}, {"y", Mirror::kY}, {"xy", Mirror::kXY}, {"c", Mirror::kCentre}};
    for (const auto& known : kMirrors) {
        if (std::strcmp(text, known.name) == 0) {
            mirror = known.mirror;
            return true;
        }
    }
    return false;
}

}  // namespace

int RunGenerate(int argc, const char* const* argv, std::FILE* out)
{
    const char* ignored = nullptr;
    // A switch in the outfile's place means the outfile was left out.
    if (argc < 2 || SwitchOf(argv[1], ignored) != kSwitches) {
        return detail::Fail(out, messages::kGenerateUsage);
    }
    const char* outputPath = argv[1];

    bool given[kSwitches] = {};
    unsigned long numbers[kSwitches] = {};
    TerrainSettings settings;
    char line[messages::kLineSize];
    for (int at = 2; at < argc; ++at) {
        const char* value = nullptr;
        const Switch which = SwitchOf(argv[at], value);
        if (which == kSwitches) {
            return detail::Finish(out, std::fprintf(out, messages::kUnknownSwitchFormat, argv[at]) >= 0, 1);
        }
        if (given[which]) {
            messages::SwitchTwiceLine(kRules[which].name, line, sizeof line);
            return detail::Fail(out, line);
        }
        given[which] = true;
        if (which == kMirror) {
            if (!ReadMirror(value, settings.mirror)) {
                return detail::Fail(out, messages::kMirrorValues);
            }
        } else if (!detail::ReadWhole(value, kRules[which].low, kRules[which].high, numbers[which])) {
            messages::SwitchRangeLine(kRules[which].name, kRules[which].low, kRules[which].high, line, sizeof line);
            return detail::Fail(out, line);
        }
    }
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
    if (given[kSeed]) {
        settings.seed = static_cast<std::uint32_t>(numbers[kSeed]);
    } else if (!given[kFlat] && !detail::SystemRandom(settings.seed)) {
        return detail::Fail(out, messages::kNoRandomSeed);
    }

    TerrainMap map;
    if (!map.IsAllocated()) {
        return detail::Fail(out, messages::kNoMemory);
    }
    const int land = given[kFlat] ? GenerateFlat(static_cast<int>(numbers[kFlat]), settings.seaLevel, map.Bytes())
                                  : GenerateTerrain(settings, map.Bytes());
    if (land < 0) {
        // The switches were checked against the generator's ranges above;
        // should the two ever part, nothing half made is written.
        return detail::Fail(out, messages::kGenerateUsage);
    }

    if (const char* error = detail::WriteMapFile(outputPath, map)) {
        return detail::Fail(out, error);
    }
    if (given[kFlat]) {
        messages::FlatLine(static_cast<int>(numbers[kFlat]), land, line, sizeof line);
    } else {
        messages::GeneratedLine(settings.seed, land, line, sizeof line);
    }
    return detail::Finish(out, std::fputs(line, out) != EOF, 0);
}

}  // namespace zrdconv
