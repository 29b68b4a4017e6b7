// ZRDEXPORT's run in process, where allocations can be made to fail: each
// failing allocation is reported as "Error: Not enough memory." and leaves
// what stood at the outfile's path as it was (or nothing where nothing
// stood).
#include "commands/export_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "allocation_control.h"
#include "test_support.h"

using namespace zrdconv;

namespace {

TEST(ExportRunTest, EveryAllocationFailureIsReportedAndChangesNothing)
{
    TempDir dir;
    const std::string map = dir.Path("land.zrd");
    MapBuilder builder(5);
    builder.SetHeights([](int column, int row) { return (column + 2 * row) % 32; });
    builder.SetSeaLevel(7);
    WriteFile(map, builder.bytes());
    const Bytes previous = {'o', 'l', 'd'};
    struct Case {
        std::string outfile;
        std::vector<std::string> switches;
        bool over;  // an old file stands at the path
    };
    // One case of each kind: the PNG and the STL are written over an old file, the GLB where
    // nothing stood.
    const Case cases[] = {{"land.png", {"/scale:2", "/r"}, true}, {"land.glb", {}, false}, {"land.stl", {}, true}};
    for (const Case& test : cases) {
        const std::string output = dir.Path(test.outfile);
        std::vector<std::string> args = {map, output};
        args.insert(args.end(), test.switches.begin(), test.switches.end());
        // Restores the starting state before every run: removes what the last run left and, where
        // the case says so, lays the old file again.
        const auto lay = [&] {
            (void)std::remove(output.c_str());
            if (test.over) {
                WriteFile(output, previous);
            }
        };
        lay();
        // A run with no failure gives the bytes that every run which goes through must match.
        const RunResult clean = RunInProcess(RunExport, "ZRDEXPORT", args);
        ASSERT_EQ(clean.status, 0) << clean.out;
        const Bytes written = ReadFile(output);
        RunResult result;
        // The first callback runs the command; the second checks a run whose allocation number
        // count failed, count starting at 0 as the trace's count + 1 shows; the third checks the
        // run in which none failed. The result is taken as how many failing allocations were
        // tried.
        const int failures = EachAllocationFailing(
            [&] {
                lay();
                result = RunInProcess(RunExport, "ZRDEXPORT", args);
            },
            [&](int count) {
                SCOPED_TRACE(::testing::Message() << test.outfile << ": allocation " << count + 1 << " fails");
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.out, "Error: Not enough memory.\n");
                // Only the map and, where one stood, the old file may be left in the folder.
                std::vector<std::string> listing = {"land.zrd"};
                if (test.over) {
                    EXPECT_EQ(ReadFile(output), previous);
                    listing.push_back(test.outfile);
                }
                std::sort(listing.begin(), listing.end());
                EXPECT_EQ(Listing(dir.Path("")), listing);
            },
            [&] {
                EXPECT_EQ(result.status, 0);
                EXPECT_EQ(ReadFile(output), written);
            });
        EXPECT_GT(failures, 0) << "the run allocates";
        // Removed so the next case finds the path as its own case lays it.
        ASSERT_EQ(std::remove(output.c_str()), 0);
    }
}

// An outfile named only by its extension, in the working folder, is that
// kind of file all the same.
TEST(ExportRunTest, AnOutfileNamedOnlyByItsExtensionIsWritten)
{
    TempDir dir;
    MapBuilder builder(2);
    WriteFile(dir.Path("land.zrd"), builder.bytes());
    // The working folder is switched so the outfile can be named by its extension alone, and
    // switched back before any check so a failing one cannot leave it changed.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path(""));
    const RunResult picture = RunInProcess(RunExport, "ZRDEXPORT", {"land.zrd", ".png", "/scale:1"});
    const RunResult model = RunInProcess(RunExport, "ZRDEXPORT", {"land.zrd", ".GLB"});
    std::filesystem::current_path(before);
    EXPECT_EQ(picture.status, 0) << picture.out;
    EXPECT_EQ(model.status, 0) << model.out;
    const Bytes png = ReadFile(dir.Path(".png"));
    ASSERT_GE(png.size(), 8u);
    // The first eight bytes must be the PNG signature, and the GLB must open with the binary glTF
    // magic, so each file is the kind its extension names.
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    const Bytes glb = ReadFile(dir.Path(".GLB"));
    ASSERT_GE(glb.size(), 4u);
    EXPECT_EQ(Bytes(glb.begin(), glb.begin() + 4), (Bytes{'g', 'l', 'T', 'F'}));
}

}  // namespace
