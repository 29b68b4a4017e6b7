/*
 * Runs the converter in process on maps built by MapBuilder and checks its status, its one-line
 * report and the bitmap it writes. The fixture gives each test a temporary folder with an input
 * and an output path. Its TearDown resets the allocation and close-failure hooks, so a failure
 * injected by one test cannot reach the next. The tests cover how heights become gray with and
 * without the /r switch, the exact spelling of that switch, failing allocations, failing closes
 * and a report stream already in error.
 */
#include "commands/conversion_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "allocation_control.h"
#include "io_failure.h"
#include "test_support.h"

using namespace zrdconv;

namespace {

class ConversionRunTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ResetAllocations();
        ClearCloseFailures();
    }

    // Runs the converter in-process as `ZRDCONV args...`.
    static RunResult Run(const std::vector<std::string>& args) { return RunInProcess(RunConversion, "ZRDCONV", args); }

    // dir_ is declared before the paths because members are built in declaration order, and the
    // paths' initializers call dir_.Path.
    TempDir dir_;
    std::string input_ = dir_.Path("in.zrd");
    std::string output_ = dir_.Path("out.bmp");
};

// Heights, sea level and switch against the picture and the report.
TEST_F(ConversionRunTest, HeightsBecomeGrayAndTheSeaLevelIsReported)
{
    // height builds the map cell by cell; gray gives the byte expected for the same cell of the
    // bitmap.
    struct Case {
        const char* name;
        int (*height)(int column, int row);
        int seaLevel;
        std::vector<std::string> extraArgs;
        int (*gray)(int column, int row);
        const char* report;
    };
    const auto all31 = [](int, int) { return 31; };
    const auto diagonal = [](int column, int row) { return (column + 2 * row) % 32; };
    // Gray is height times 8 and the report is sea level times 8: height 31 gives 248, sea level 4
    // reports 32 and 200 reports 1600; with /r the sea level is taken off first (31 - 4 = 27, so
    // 216) and the report reads 0.
    const Case cases[] = {
        {"plain", all31, 4, {}, [](int, int) { return 248; }, "Sea level set at byte value: 32\n"},
        {"reduced", all31, 4, {"/r"}, [](int, int) { return 216; }, "Sea level set at byte value: 0\n"},
        {"reduced to black", all31, 31, {"/r"}, [](int, int) { return 0; }, "Sea level set at byte value: 0\n"},
        {"sea above every height", all31, 200, {}, [](int, int) { return 248; },
         "Sea level set at byte value: 1600\n"},
        {"reduced, sea above every height", all31, 200, {"/r"}, [](int, int) { return 0; },
         "Sea level set at byte value: 0\n"},
        {"picture orientation", diagonal, 40, {},
         [](int column, int row) { return ((column + 2 * row) % 32) * 8; }, "Sea level set at byte value: 320\n"},
        {"reduced, partly under the sea", diagonal, 10, {"/r"},
         [](int column, int row) {
             const int height = (column + 2 * row) % 32;
             // Cells at or under the sea go black; height 15 over sea level 10 gives (15 - 10) * 8
             // = 40.
             return height > 10 ? (height - 10) * 8 : 0;
         },
         "Sea level set at byte value: 0\n"},
        {"extra argument after the switch", all31, 4, {"/r", "more"}, [](int, int) { return 216; },
         "Sea level set at byte value: 0\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WriteFile(input_, MapBuilder().SetHeights(test.height).SetSeaLevel(test.seaLevel).bytes());
        std::vector<std::string> args = {input_, output_};
        args.insert(args.end(), test.extraArgs.begin(), test.extraArgs.end());
        const RunResult result = Run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, test.report);
        EXPECT_EQ(ReadFile(output_), ExpectedBitmapOf(test.gray));
    }
}

TEST_F(ConversionRunTest, OnlyTheExactSwitchReduces)
{
    // Height 20 over sea level 5: reduced, the pixel is (20 - 5) * 8 = 120, otherwise 160, read at
    // byte 1078 where the pixel rows begin.
    WriteFile(input_, MapBuilder().SetHeights([](int, int) { return 20; }).SetSeaLevel(5).bytes());
    // Only "/r" exactly reduces; any other word, even an empty one or one with a trailing space,
    // still gives status 0 and a plain picture.
    const std::pair<const char*, bool> switches[] = {
        {"/r", true}, {"/R", false}, {"-r", false}, {"/r ", false}, {"/rr", false}, {"r", false}, {"", false},
    };
    for (const auto& [word, reduces] : switches) {
        SCOPED_TRACE(std::string("switch '") + word + "'");
        const RunResult result = Run({input_, output_, word});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, reduces ? "Sea level set at byte value: 0\n" : "Sea level set at byte value: 40\n");
        EXPECT_EQ(ReadFile(output_).at(1078), reduces ? 15 * 8 : 20 * 8);
    }
}

TEST_F(ConversionRunTest, MissingMemoryIsReportedNotThrown)
{
    WriteFile(input_, MapBuilder().bytes());
    // FailAllocationAfter(0) fails the first allocation, the map's; 1 lets that one through and
    // fails the raster's.
    for (const int allocationsBefore : {0, 1}) {  // the map, then the raster
        SCOPED_TRACE(allocationsBefore == 0 ? "map" : "raster");
        FailAllocationAfter(allocationsBefore);
        const RunResult result = Run({input_, output_});
        // Reset before the checks so the test's own allocations are not failed.
        ResetAllocations();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "Error: Not enough memory.\n");
        EXPECT_FALSE(Exists(output_));
    }
}

// Every height at every sea level, with and without the switch: 32 x 256
// x 2 cases. The map holds each height in many cells, so one run per sea
// level and mode covers them all, and the report is checked with it.
TEST_F(ConversionRunTest, EveryHeightAtEverySeaLevel)
{
    // column + 3 * row mod 32 reaches every height from 0 to 31 within row 0 alone, since columns
    // run 0 to 127.
    const auto height = [](int column, int row) { return (column + 3 * row) % 32; };
    for (int seaLevel = 0; seaLevel < 256; ++seaLevel) {
        WriteFile(input_, MapBuilder(static_cast<unsigned>(seaLevel)).SetHeights(height).SetSeaLevel(seaLevel).bytes());
        for (const bool reduce : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "sea level " << seaLevel << (reduce ? ", reduced" : ""));
            const RunResult result = reduce ? Run({input_, output_, "/r"}) : Run({input_, output_});
            ASSERT_EQ(result.status, 0);
            ASSERT_EQ(result.out, "Sea level set at byte value: " + std::to_string(reduce ? 0 : seaLevel * 8) + "\n");
            const Bytes written = ReadFile(output_);
            // 9270 is the 1078 bytes ahead of the pixels plus 128 x 64 = 8192 one-byte pixels.
            ASSERT_EQ(written.size(), 9270u);
            for (int column = 0; column < 128; ++column) {
                for (int row = 0; row < 64; ++row) {
                    const int level = height(column, row);
                    const int lowered = reduce ? (level > seaLevel ? level - seaLevel : 0) : level;
                    // Rows are stored bottom up: map row 0 lands in the last bitmap row, at offset
                    // 63 * 128.
                    ASSERT_EQ(written[1078 + static_cast<std::size_t>((63 - row) * 128 + column)], lowered * 8)
                        << "height " << level;
                }
            }
        }
    }
}

// A close that fails is a failed read or write: the file's contents may
// not be what they seem. The old output stays as it was.
TEST_F(ConversionRunTest, FailingCloseIsAnError)
{
    struct Case {
        const char* name;
        CloseCall call;
        const char* message;
    };
    const Case cases[] = {
        {"closing the map", CloseCall::kStreamClose, "Error: Could not open .ZRD infile.\n"},
        {"closing the bitmap", CloseCall::kDescriptorClose, "Error: Could not write .BMP outfile.\n"},
    };
    // An old output of 100 filler bytes stands at the path, so a failed close can be shown to
    // leave it untouched.
    const Bytes previous(100, 0x5A);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WriteFile(input_, MapBuilder().bytes());
        WriteFile(output_, previous);
        FailNextClose(test.call);
        const RunResult result = Run({input_, output_});
        // Cleared before the checks so a close made by them is not failed.
        ClearCloseFailures();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, test.message);
        EXPECT_EQ(ReadFile(output_), previous);
    }
}

// A report stream that has already failed cannot carry the report: the
// run says so by its status, though the bitmap was written.
TEST_F(ConversionRunTest, ReportStreamInErrorFailsTheRun)
{
    WriteFile(input_, MapBuilder().SetHeights([](int, int) { return 2; }).SetSeaLevel(1).bytes());
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    std::FILE* writeOnly = std::fopen("/dev/null", "w");
    ASSERT_NE(writeOnly, nullptr);
    EXPECT_EQ(std::fgetc(writeOnly), EOF);  // reading a write-only stream sets its error flag
    ASSERT_NE(std::ferror(writeOnly), 0);
    const char* argv[] = {"ZRDCONV", input_.c_str(), output_.c_str()};
    // Heights 2 over sea level 1 give gray 16; the bitmap checked below is written though this run
    // returns 1.
    EXPECT_EQ(RunConversion(3, argv, writeOnly), 1);
    // The same argv on a tmpfile returns 0, so the 1 above comes from the stream's error flag
    // alone.
    EXPECT_EQ(RunConversion(3, argv, out), 0) << "the same run on a sound stream succeeds";
    (void)std::fclose(writeOnly);
    (void)std::fclose(out);
    EXPECT_EQ(ReadFile(output_), ExpectedBitmapOf([](int, int) { return 16; }));
}

}  // namespace
