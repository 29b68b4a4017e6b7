#include "commands/patch_run.h"

#include <gtest/gtest.h>

#include "commands/conversion_run.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "allocation_control.h"
#include "io_failure.h"
#include "picture_writers.h"
#include "test_support.h"

using namespace zrdconv;

namespace {

class PatchRunTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ResetAllocations();
        ClearCloseFailures();
    }

    static RunResult Patch(const std::vector<std::string>& args) { return RunInProcess(RunPatch, "ZRDPATCH", args); }
    static RunResult Convert(const std::vector<std::string>& args)
    {
        return RunInProcess(RunConversion, "ZRDCONV", args);
    }

    TempDir dir_;
    std::string map_ = dir_.Path("in.zrd");
    std::string picture_ = dir_.Path("picture.bmp");
    std::string output_ = dir_.Path("out.zrd");
};

// The main promise: a picture that ZRDCONV drew, patched back unchanged,
// gives the same map, over random maps, with and without "/r", and with
// the same path for input and output.
TEST_F(PatchRunTest, RoundTripGivesTheSameMap)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        for (const bool reduce : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << (reduce ? ", reduced" : ""));
            MapBuilder map(seed);
            map.SetHeights([seed](int column, int row) {
                   return static_cast<int>((static_cast<unsigned>(column) * seed + static_cast<unsigned>(row) * 5 + seed) % 32);
               })
                .SetSeaLevel(static_cast<int>(seed * 7 % 40));
            WriteFile(map_, map.bytes());
            std::vector<std::string> args = {map_, picture_};
            if (reduce) {
                args.push_back("/r");
            }
            ASSERT_EQ(Convert(args).status, 0);
            args = {map_, picture_, seed % 2 == 0 ? map_ : output_};
            if (reduce) {
                args.push_back("/r");
            }
            const RunResult result = Patch(args);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.out, "Changed 0 of 8192 heights.\n");
            EXPECT_EQ(ReadFile(args[2]), map.bytes());
        }
    }
}

// The switches together and alone, each changing what the others would
// give: "/r" with "/f" lifts the fitted levels over the sea; "/s" alone on
// a 128 x 64 picture stretches it rather than reading it plainly.
TEST_F(PatchRunTest, SwitchesCombineAsTheyEachSay)
{
    // 256 x 128 of gray 80 (level 10), and 128 x 64 whose line r is gray
    // 100 + r (levels 13 to 20 read plainly, 0 to 31 stretched).
    std::string flat = "P5 256 128 255\n";
    flat.append(std::size_t{256} * 128, static_cast<char>(80));
    std::string lines = "P5 128 64 255\n";
    for (int line = 0; line < 64; ++line) {
        lines.append(128, static_cast<char>(100 + line));
    }
    const auto stretched = [](int line) { return (2 * line * 31 + 63) / 126; };
    const auto plain = [](int line) { return (100 + line + 4) / 8; };
    struct Case {
        const char* name;
        const std::string* picture;
        std::vector<std::string> switches;
        int (*height)(int line);
    };
    const Case cases[] = {
        {"/f", &flat, {"/f"}, [](int) { return 10; }},
        {"/f /r", &flat, {"/f", "/r"}, [](int) { return 15; }},
        {"/r /f", &flat, {"/r", "/f"}, [](int) { return 15; }},
        {"/s", &lines, {"/s"}, stretched},
        {"/s /f", &lines, {"/s", "/f"}, stretched},
        {"none", &lines, {}, plain},
    };
    MapBuilder map(21);
    map.SetHeights([](int, int) { return 3; }).SetSeaLevel(5);
    WriteFile(map_, map.bytes());
    const std::string picture = dir_.Path("picture.pgm");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WriteFile(picture, Bytes(test.picture->begin(), test.picture->end()));
        std::vector<std::string> args = {map_, picture, output_};
        args.insert(args.end(), test.switches.begin(), test.switches.end());
        ASSERT_EQ(Patch(args).status, 0);
        const Bytes out = ReadFile(output_);
        for (int column = 0; column < 128; column += 9) {
            for (int line = 0; line < 64; ++line) {
                ASSERT_EQ(out[MapBuilder::CellOffset(column, line)] & 0x1F, test.height(line)) << column << ", " << line;
            }
        }
    }
}

TEST_F(PatchRunTest, PaintedHeightsAreWrittenAndCounted)
{
    const MapBuilder map = MapBuilder(9).SetHeights([](int, int) { return 10; }).SetSeaLevel(6);
    // Column 0 painted white, the rest left at height 10 (gray 80); with
    // "/r" the picture shows 10 - 6 = 4 (gray 32), and black is the sea.
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        int unchangedGray;
        int columnZeroGray;
        int columnZeroHeight;
    };
    const Case cases[] = {
        {"plain", {}, 80, 255, 31},
        {"reduced", {"/r"}, 32, 16, 8},              // 2 above the sea level
        {"reduced, painted black", {"/r"}, 32, 0, 6},  // down to the sea level
        {"/R is no switch", {"/R"}, 80, 255, 31},
        {"/rx is no switch", {"/rx"}, 80, 255, 31},
        {"anything after the switch is ignored", {"/r", "more"}, 32, 16, 8},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WriteFile(map_, map.bytes());
        WriteFile(picture_, ExpectedBitmapOf([&](int column, int) { return column == 0 ? test.columnZeroGray : test.unchangedGray; }));
        std::vector<std::string> args = {map_, picture_, output_};
        args.insert(args.end(), test.extra.begin(), test.extra.end());
        const RunResult result = Patch(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "Changed 64 of 8192 heights.\n");
        Bytes expected = map.bytes();
        for (int row = 0; row < 64; ++row) {
            std::uint8_t& byte = expected[MapBuilder::CellOffset(0, row)];
            byte = static_cast<std::uint8_t>((byte & 0xE0) | test.columnZeroHeight);
        }
        EXPECT_EQ(ReadFile(output_), expected);
    }
}

// A short map is extended with zeros first; bytes after a full map's
// 40988 are kept.
TEST_F(PatchRunTest, ShortAndLongMaps)
{
    const MapBuilder full = MapBuilder(4).SetHeights([](int, int) { return 3; }).SetSeaLevel(2);
    const Bytes shortMap(full.bytes().begin(), full.bytes().begin() + 1000);
    Bytes longMap = full.bytes();
    longMap.insert(longMap.end(), {'t', 'a', 'i', 'l'});
    WriteFile(picture_, ExpectedBitmapOf([](int, int) { return 24; }));  // height 3 everywhere

    WriteFile(map_, shortMap);
    RunResult result = Patch({map_, picture_, output_});
    EXPECT_EQ(result.status, 0);
    Bytes expected = shortMap;
    expected.resize(40988, 0);
    int changed = 0;
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            std::uint8_t& byte = expected[MapBuilder::CellOffset(column, row)];
            changed += (byte & 0x1F) != 3 ? 1 : 0;
            byte = static_cast<std::uint8_t>((byte & 0xE0) | 3);
        }
    }
    EXPECT_EQ(result.out, "Changed " + std::to_string(changed) + " of 8192 heights.\n");
    EXPECT_EQ(ReadFile(output_), expected);

    WriteFile(map_, longMap);
    result = Patch({map_, picture_, output_});
    EXPECT_EQ(result.out, "Changed 0 of 8192 heights.\n");
    EXPECT_EQ(ReadFile(output_), longMap);
}

// A failing close of the map read, or a failing close or sync of the new
// map, is an error with its own message, and the map stays as it was; so
// does running out of memory.
TEST_F(PatchRunTest, FailingCloseSyncOrMemoryIsAnErrorAndTheMapIsKept)
{
    const Bytes map = MapBuilder(3).bytes();
    WriteFile(picture_, ExpectedBitmapOf([](int, int) { return 8; }));
    struct Case {
        const char* name;
        void (*inject)();
        std::string message;
    };
    const Case cases[] = {
        {"the map's close after reading", [] { FailNextClose(CloseCall::kStreamClose); },
         "Error: Could not open .ZRD infile.\n"},
        {"the new map's close", [] { FailNextClose(CloseCall::kDescriptorClose); },
         "Error: Could not write .ZRD outfile.\n"},
        {"the new map's sync", [] { FailNextSync(); }, "Error: Could not write .ZRD outfile.\n"},
        {"the first allocation", [] { FailAllocationAfter(0); }, "Error: Not enough memory.\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WriteFile(map_, map);
        test.inject();
        const RunResult result = Patch({map_, picture_, map_});
        ClearCloseFailures();
        ResetAllocations();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, test.message);
        EXPECT_EQ(ReadFile(map_), map);
        EXPECT_EQ(Listing(dir_.Path("")), (std::vector<std::string>{"in.zrd", "picture.bmp"}));
    }
}

// The Nth allocation of a run fails, for every N until a run makes no
// more: each run either succeeds as a clean run does or says "Error: Not
// enough memory.", and changes nothing. libpng allocates through the
// library, so its allocations are among them.
TEST_F(PatchRunTest, EveryAllocationFailureIsReported)
{
    const Bytes map = MapBuilder(8).SetHeights([](int column, int row) { return (column + row) % 32; }).bytes();
    PngSpec png;
    png.width = 128;
    png.height = 64;
    for (int row = 0; row < 64; ++row) {
        for (int column = 0; column < 128; ++column) {
            png.samples.push_back(static_cast<unsigned>((column * 3 + row) % 256));
        }
    }
    const std::string pngPicture = dir_.Path("picture.png");
    WriteFile(pngPicture, MakePng(png));
    WriteFile(picture_, ExpectedBitmapOf([](int column, int) { return column * 2; }));
    const Bytes previous(123, 0x5A);
    struct Case {
        const char* name;
        bool patch;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"ZRDCONV", false, {map_, output_}},
        {"ZRDCONV /r", false, {map_, output_, "/r"}},
        {"ZRDPATCH with a BMP", true, {map_, picture_, output_}},
        {"ZRDPATCH with a PNG", true, {map_, pngPicture, output_, "/r"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WriteFile(map_, map);
        WriteFile(output_, previous);
        const RunResult clean = test.patch ? Patch(test.args) : Convert(test.args);
        ASSERT_EQ(clean.status, 0) << clean.out;
        const Bytes written = ReadFile(output_);
        RunResult result;
        const int failures = EachAllocationFailing(
            [&] {
                WriteFile(output_, previous);
                result = test.patch ? Patch(test.args) : Convert(test.args);
            },
            [&](int count) {
                SCOPED_TRACE(::testing::Message() << "allocation " << count + 1 << " fails");
                if (result.status == 0) {
                    EXPECT_EQ(ReadFile(output_), written) << "a run that recovered writes the same";
                } else {
                    EXPECT_EQ(result.status, 1);
                    EXPECT_EQ(result.out, "Error: Not enough memory.\n");
                    EXPECT_EQ(ReadFile(output_), previous);
                }
                EXPECT_EQ(ReadFile(map_), map);
                EXPECT_EQ(Listing(dir_.Path("")),
                          (std::vector<std::string>{"in.zrd", "out.zrd", "picture.bmp", "picture.png"}));
            },
            [&] {
                EXPECT_EQ(result.status, 0);
                EXPECT_EQ(ReadFile(output_), written);
            });
        EXPECT_GT(failures, 0) << "the run allocates";
        std::cout << "[          ] " << test.name << ": " << failures << " allocations failed in turn\n";
    }
}

}  // namespace
