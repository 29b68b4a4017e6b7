// The command-line contract of ZRDGEN through the built executable: its
// usage and errors (one line, status 1, nothing written), its report, and
// the map it writes, byte for byte the library's. Under a runner (wine)
// the Windows build is held to the Linux library's bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <zrdconv/terrain_generator.h>
#include <zrdconv/terrain_map.h>

#include "cli_support.h"
#include "test_support.h"

namespace zrdconv {
namespace {

// Every test reaches the executable through this one helper, which passes both the ZRDGEN_EXE name
// and the build's ZRDGEN_EXE value to ExecutableFrom.
std::string Zrdgen() { return ExecutableFrom("ZRDGEN_EXE", ZRDGEN_EXE); }

class GenerateCommandLineTest : public ::testing::Test {
protected:
    // The caller's arguments go after the command CommandFor gives for the executable. Any output
    // on standard error counts as a failure here, so every run in this file is also checked for a
    // silent stderr.
    static ProcessResult Generate(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = CommandFor(Zrdgen());
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessResult result = RunProcess(argv);
        EXPECT_EQ(result.err, "") << "nothing goes to standard error";
        return result;
    }

    TempDir dir_;
    // This works only because dir_ is declared above map_. Members initialise in declaration
    // order, so swapping the two would call Path on a TempDir not yet constructed.
    std::string map_ = dir_.Path("new.zrd");
};

Bytes TerrainOf(const TerrainSettings& settings)
{
    // The library writes into a buffer of kMapImageSize bytes. Its return value is dropped because
    // each case checks the reported count as literal text.
    Bytes image(kMapImageSize);
    (void)GenerateTerrain(settings, image.data());
    return image;
}

TEST_F(GenerateCommandLineTest, UsageAndErrorsSayOneThingAndWriteNothing)
{
    // This is written at the output path before each case. Finding it unchanged afterwards shows
    // the failed run wrote nothing there.
    const Bytes before = {'o', 'l', 'd'};
    const std::string usage =
        "Usage: ZRDGEN outfile [/seed:N] [/land:P] [/rough:R] [/sea:S] [/mirror:M] [/flat:H]\n"
        "  outfile - .ZRD file to create\n"
        "  /seed:N - 0 to 4294967295; a new one each run when left out\n"
        "  /land:P - percent of the cells above the sea, 0 to 100 (40)\n"
        "  /rough:R - 1 (gentle) to 9 (rugged) (5)\n"
        "  /sea:S - sea level, 0 to 30 (6)\n"
        "  /mirror:M - x, y, xy or c: the same land for every side (none)\n"
        "  /flat:H - every cell at height H, 0 to 31, instead of terrain\n";
    // The same message is expected for an out-of-range value, trailing characters, an empty value,
    // a sign and a decimal point.
    const std::string land = "Error: /land takes a whole number from 0 to 100.\n";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string map = map_;
    // With no outfile, or with a switch before it, the usage text is printed. Switch names are
    // case-sensitive and need their colon, and a bare extra word counts as an unknown switch. The
    // seed that overflows even 64 bits still gets the range message. The last case writes into a
    // missing folder, so map_ keeps its bytes and the listing shows nothing was created.
    const Case cases[] = {
        {{}, usage},
        {{"/land:40"}, usage},
        {{"/seed:7", map}, usage},
        {{map, "/land:101"}, land},
        {{map, "/land:4x"}, land},
        {{map, "/land:"}, land},
        {{map, "/land:-1"}, land},
        {{map, "/land:+4"}, land},
        {{map, "/land:2;"}, land},
        {{map, "/land:4.0"}, land},
        {{map, "/seed:4294967296"}, "Error: /seed takes a whole number from 0 to 4294967295.\n"},
        {{map, "/seed:99999999999999999999999"}, "Error: /seed takes a whole number from 0 to 4294967295.\n"},
        {{map, "/rough:0"}, "Error: /rough takes a whole number from 1 to 9.\n"},
        {{map, "/rough:10"}, "Error: /rough takes a whole number from 1 to 9.\n"},
        {{map, "/sea:31"}, "Error: /sea takes a whole number from 0 to 30.\n"},
        {{map, "/flat:32"}, "Error: /flat takes a whole number from 0 to 31.\n"},
        {{map, "/mirror:z"}, "Error: /mirror takes x, y, xy or c.\n"},
        {{map, "/mirror:X"}, "Error: /mirror takes x, y, xy or c.\n"},
        {{map, "/mirror:"}, "Error: /mirror takes x, y, xy or c.\n"},
        {{map, "/Land:40"}, "Error: Unknown switch \"/Land:40\".\n"},
        {{map, "/r"}, "Error: Unknown switch \"/r\".\n"},
        {{map, "/land"}, "Error: Unknown switch \"/land\".\n"},
        {{map, "extra"}, "Error: Unknown switch \"extra\".\n"},
        {{map, "/seed:1", std::string(300, 'x')}, "Error: Unknown switch \"" + std::string(300, 'x') + "\".\n"},
        {{map, "/land:40", "/land:40"}, "Error: /land is given twice.\n"},
        {{map, "/mirror:x", "/seed:3", "/mirror:y"}, "Error: /mirror is given twice.\n"},
        {{map, "/flat:5", "/seed:1"}, "Error: /flat cannot be combined with /seed, /land, /rough or /mirror.\n"},
        {{map, "/mirror:c", "/flat:5"}, "Error: /flat cannot be combined with /seed, /land, /rough or /mirror.\n"},
        // The first fault found is the one said.
        {{map, "/land:200", "/Land:1"}, land},
        {{map, "/bad", "/land:200"}, "Error: Unknown switch \"/bad\".\n"},
        {{dir_.Path("no-folder/new.zrd"), "/seed:1"}, "Error: Could not write .ZRD outfile.\n"},
    };
    for (const Case& test : cases) {
        std::string shown;
        for (const std::string& arg : test.args) {
            // Each argument is cut to 40 characters so the 300-character case keeps the trace
            // readable.
            shown += " " + arg.substr(0, 40);
        }
        SCOPED_TRACE("ZRDGEN" + shown);
        // The old bytes are laid down again for every case, so one case's outcome cannot carry
        // into the next.
        WriteFile(map_, before);
        const ProcessResult result = Generate(test.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, LinesOf(Zrdgen(), test.message));
        EXPECT_EQ(ReadFile(map_), before);
        // A listing of only new.zrd shows that no temporary or partial file is left beside it.
        EXPECT_EQ(Listing(dir_.Path("")), std::vector<std::string>{"new.zrd"});
    }
}

TEST_F(GenerateCommandLineTest, WritesTheLibrarysMapAndSaysSo)
{
    // All five fields are set explicitly, so each case spells out the defaults it relies on: land
    // 40, rough 5, sea 6 and no mirror, as in the usage text.
    auto settings = [](std::uint32_t seed, int land, int rough, int sea, Mirror mirror) {
        TerrainSettings made;
        made.seed = seed;
        made.landPercent = land;
        made.roughness = rough;
        made.seaLevel = sea;
        made.mirror = mirror;
        return made;
    };
    struct Case {
        std::vector<std::string> args;
        TerrainSettings settings;
        std::string report;
    };
    // The reported counts follow the land percent of 8192 cells. For example, 40% is 3276.8, shown
    // as 3277 (or 3276 with /mirror:x), 1% is 81.92, shown as 82, and 50% is exactly 4096.
    // "/seed:00099" shows that leading zeros are accepted as 99.
    const Case cases[] = {
        {{"/seed:0"}, settings(0, 40, 5, 6, Mirror::kNone), "Generated with seed 0: 3277 of 8192 cells above the sea.\n"},
        {{"/land:100", "/seed:4294967295"}, settings(4294967295u, 100, 5, 6, Mirror::kNone),
         "Generated with seed 4294967295: 8192 of 8192 cells above the sea.\n"},
        {{"/mirror:x", "/rough:1", "/seed:7"}, settings(7, 40, 1, 6, Mirror::kX),
         "Generated with seed 7: 3276 of 8192 cells above the sea.\n"},
        {{"/seed:123456789", "/sea:0", "/rough:9", "/mirror:xy", "/land:0"}, settings(123456789, 0, 9, 0, Mirror::kXY),
         "Generated with seed 123456789: 0 of 8192 cells above the sea.\n"},
        {{"/seed:00099", "/land:1", "/sea:30", "/mirror:c"}, settings(99, 1, 5, 30, Mirror::kCentre),
         "Generated with seed 99: 82 of 8192 cells above the sea.\n"},
        {{"/mirror:y", "/seed:5", "/land:50"}, settings(5, 50, 5, 6, Mirror::kY),
         "Generated with seed 5: 4096 of 8192 cells above the sea.\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.report);
        std::vector<std::string> args = {map_};
        args.insert(args.end(), test.args.begin(), test.args.end());
        const ProcessResult result = Generate(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, LinesOf(Zrdgen(), test.report));
        // The file must equal, byte for byte, what the library makes from the same settings.
        EXPECT_EQ(ReadFile(map_), TerrainOf(test.settings));
    }

    // /sea may be combined with /flat, unlike /seed, /land, /rough and /mirror.
    for (const auto& [height, sea, report] :
         {std::tuple{9, 12, "Flat at height 9: 0 of 8192 cells above the sea.\n"},
          std::tuple{8, 6, "Flat at height 8: 8192 of 8192 cells above the sea.\n"}}) {
        SCOPED_TRACE(report);
        const ProcessResult result = Generate({map_, "/sea:" + std::to_string(sea), "/flat:" + std::to_string(height)});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, LinesOf(Zrdgen(), report));
        Bytes flat(kMapImageSize);
        // Cells count as above the sea only when the height is strictly greater than the sea
        // level. So height 9 with sea 12 gives 0, and height 8 with sea 6 gives all 8192.
        ASSERT_EQ(GenerateFlat(height, sea, flat.data()), height > sea ? 8192 : 0);
        EXPECT_EQ(ReadFile(map_), flat);
    }
}

// Without /seed each run takes a new seed and names it; given back, it
// makes the same map.
TEST_F(GenerateCommandLineTest, ASeedNobodyGaveIsNamedAndMakesTheMapAgain)
{
    std::vector<std::string> seeds;
    for (int run = 0; run < 2; ++run) {
        const ProcessResult result = Generate({map_, "/land:55", "/rough:3"});
        ASSERT_EQ(result.status, 0);
        const std::string prefix = "Generated with seed ";
        // The prefix has no colon, so the first colon is the one that ends the seed number.
        const std::size_t colon = result.out.find(':');
        ASSERT_EQ(result.out.compare(0, prefix.size(), prefix), 0) << result.out;
        ASSERT_NE(colon, std::string::npos);
        seeds.push_back(result.out.substr(prefix.size(), colon - prefix.size()));
        // The count is expected whatever seed was drawn: 55% of 8192 is 4505.6, reported as 4506.
        EXPECT_EQ(result.out.substr(colon), LinesOf(Zrdgen(), ": 4506 of 8192 cells above the sea.\n"));
        const Bytes made = ReadFile(map_);
        const std::string again = dir_.Path("again.zrd");
        // Here the named seed is given back with the switches in a different order, and the run
        // must reproduce the same bytes.
        ASSERT_EQ(Generate({again, "/seed:" + seeds.back(), "/rough:3", "/land:55"}).status, 0);
        EXPECT_EQ(ReadFile(again), made);
    }
    // If the two runs drew the same seed, this would fail.
    EXPECT_NE(seeds[0], seeds[1]) << "a new seed each run";
}

// A map written over another keeps the old file's permissions.
TEST_F(GenerateCommandLineTest, AReplacedFileKeepsItsMode)
{
    if (UnderRunner()) {
        GTEST_SKIP() << "POSIX permissions";
    }
    WriteFile(map_, {'o', 'l', 'd'});
    // The mode is set before the run, so finding it afterwards shows that the replacement carried
    // it over.
    ASSERT_EQ(chmod(map_.c_str(), 0640), 0);
    ASSERT_EQ(Generate({map_, "/flat:3"}).status, 0);
    struct stat status {};
    ASSERT_EQ(stat(map_.c_str(), &status), 0);
    // The 07777 mask also compares the setuid, setgid and sticky bits, not only the permission
    // bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // The full map size shows the contents really were replaced and not just left in place.
    EXPECT_EQ(ReadFile(map_).size(), kMapImageSize);
}

// A write-protected map is not replaced by an ordinary user, though the
// folder would let a new file take its place.
TEST_F(GenerateCommandLineTest, AWriteProtectedMapStaysAsItIs)
{
    REQUIRE_NOBODY();
    const std::string folder = dir_.Path("shared");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    // chmod is called after mkdir because the mode passed to mkdir is filtered by the umask. The
    // folder must really be open to everyone, so anyone may create and rename files in it.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir_.Path("").c_str(), 0755), 0);
    const std::string map = folder + "/map.zrd";
    const Bytes before = {'o', 'l', 'd'};
    WriteFile(map, before);
    ASSERT_EQ(chown(map.c_str(), 65534, 65534), 0);
    // The file is handed to owner and group 65534 and made read-only, while the folder itself
    // stays open to all.
    ASSERT_EQ(chmod(map.c_str(), 0444), 0);
    const ProcessResult result = RunProcess(AsNobody({Zrdgen(), map, "/seed:1"}));
    EXPECT_EQ(result.status, 1);
    // This output is compared as it stands, not through LinesOf.
    EXPECT_EQ(result.out, "Error: Could not write .ZRD outfile.\n");
    EXPECT_EQ(ReadFile(map), before);
    // Only map.zrd remains, so no temporary file was left in the open folder.
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"map.zrd"});
}

}  // namespace
}  // namespace zrdconv
