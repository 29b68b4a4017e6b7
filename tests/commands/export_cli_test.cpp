// The command-line contract of ZRDEXPORT through the built executable: its
// usage and errors (one line, status 1, nothing written), its reports, and
// the files it writes, byte for byte the library's. Under a runner (wine)
// the Windows build is held to the Linux library's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <zrdconv/terrain_map.h>
#include <zrdconv/terrain_model.h>
#include <zrdconv/terrain_picture.h>

#include "cli_support.h"
#include "test_support.h"

namespace zrdconv {
namespace {

std::string Zrdexport() { return ExecutableFrom("ZRDEXPORT_EXE", ZRDEXPORT_EXE); }

class ExportCommandLineTest : public ::testing::Test {
protected:
    // Builds one map for every test and writes it to land.zrd; map_ keeps its bytes so Expected
    // feeds the library the very input the executable reads.
    ExportCommandLineTest()
    {
        MapBuilder builder(21);
        // column / 3 + row * row / 9 mod 32 gives a surface whose heights vary along both axes;
        // the sea level is 7.
        builder.SetHeights([](int column, int row) { return (column / 3 + row * row / 9) % 32; });
        builder.SetSeaLevel(7);
        map_ = builder.bytes();
        WriteFile(mapPath_, map_);
    }

    // Puts the command from CommandFor ahead of the arguments, runs it and checks in passing that
    // standard error stays empty; status and output are left to the caller.
    static ProcessResult Export(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = CommandFor(Zrdexport());
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessResult result = RunProcess(argv);
        EXPECT_EQ(result.err, "") << "nothing goes to standard error";
        return result;
    }

    // What the library makes of the map.
    Bytes Expected(const std::string& kind, bool reduce, int scale, int lift) const
    {
        TerrainMap map;
        EXPECT_EQ(map.Assign(map_.data(), map_.size()), MapResult::kOk);
        Bytes bytes;
        if (kind == "png") {
            // The encoder hands its output in pieces to this callback, which appends each piece to
            // the Bytes passed as context and returns 0.
            const auto collect = [](void* context, const std::uint8_t* data, std::size_t size) {
                static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), data, data + size);
                return 0;
            };
            EXPECT_EQ(EncodeTerrainPng(map, reduce, scale, collect, &bytes), 0);
        } else if (kind == "stl") {
            // An STL is always kStlSize bytes and WriteStl returns the triangle count; a GLB is
            // written into a buffer of the largest size and then cut to the length WriteGlb
            // returns.
            bytes.resize(kStlSize);
            EXPECT_EQ(WriteStl(map, reduce, scale, lift, bytes.data()), kModelTriangles);
        } else {
            bytes.resize(kMaxGlbSize);
            bytes.resize(WriteGlb(map, reduce, scale, lift, bytes.data()));
        }
        return bytes;
    }

    TempDir dir_;
    std::string mapPath_ = dir_.Path("land.zrd");
    Bytes map_;
};

TEST_F(ExportCommandLineTest, UsageAndErrorsSayOneThingAndWriteNothing)
{
    const std::string usage =
        "Usage: ZRDEXPORT infile outfile [/r] [/scale:N] [/lift:L]\n"
        "  infile - .ZRD file to export\n"
        "  outfile - .PNG picture in the terrain colours, or .STL or .GLB 3D model\n"
        "  /r - reduce to sea level\n"
        "  /scale:N - pixels (picture) or millimetres (model) a cell, 1 to 16 (8 and 1)\n"
        "  /lift:L - model only: tenths of a millimetre a height level, 1 to 100 (5)\n";
    const std::string kinds = "Error: outfile must end in .png, .stl or .glb.\n";
    const std::string scale = "Error: /scale takes a whole number from 1 to 16.\n";
    const std::string lift = "Error: /lift takes a whole number from 1 to 100.\n";
    const std::string in = mapPath_;
    struct Case {
        std::vector<std::string> args;
        std::string outfile;  // holds "old" before the run, and after it
        std::string message;
    };
    // "OUT" stands for the outfile's path in the folder; where a case leaves it out, the outfile
    // is never named yet must still stand as it was. Switches ahead of infile and outfile, or a
    // count of arguments too small, give the usage; the extension is matched without regard to
    // case, so out.PNG still meets the /lift check; a number too large to hold fails like any
    // other value out of range.
    const Case cases[] = {
        {{}, "out.png", usage},
        {{in}, "out.png", usage},
        {{in, "/r", "OUT"}, "out.png", usage},
        {{"/scale:2", in, "OUT"}, "out.png", usage},
        {{in, "OUT"}, "out.bmp", kinds},
        {{in, "OUT"}, "outpng", kinds},
        {{in, "OUT"}, "out.png.txt", kinds},
        {{in, "OUT", "/scale:0"}, "out.png", scale},
        {{in, "OUT", "/scale:17"}, "out.stl", scale},
        {{in, "OUT", "/scale:"}, "out.glb", scale},
        {{in, "OUT", "/scale:2x"}, "out.png", scale},
        {{in, "OUT", "/scale:-1"}, "out.png", scale},
        {{in, "OUT", "/lift:0"}, "out.stl", lift},
        {{in, "OUT", "/lift:101"}, "out.glb", lift},
        {{in, "OUT", "/lift:99999999999999999999"}, "out.glb", lift},
        {{in, "OUT", "/lift:5"}, "out.png", "Error: /lift is only for a 3D model.\n"},
        {{in, "OUT", "/r", "/scale:2", "/lift:5"}, "out.PNG", "Error: /lift is only for a 3D model.\n"},
        {{in, "OUT", "/R"}, "out.png", "Error: Unknown switch \"/R\".\n"},
        {{in, "OUT", "/Scale:2"}, "out.png", "Error: Unknown switch \"/Scale:2\".\n"},
        {{in, "OUT", "/scale"}, "out.stl", "Error: Unknown switch \"/scale\".\n"},
        {{in, "OUT", "/r:1"}, "out.stl", "Error: Unknown switch \"/r:1\".\n"},
        {{in, "OUT", "extra"}, "out.stl", "Error: Unknown switch \"extra\".\n"},
        {{in, "OUT", "/r", "/r"}, "out.png", "Error: /r is given twice.\n"},
        {{in, "OUT", "/scale:2", "/r", "/scale:2"}, "out.stl", "Error: /scale is given twice.\n"},
        {{in, "OUT", "/lift:2", "/lift:3"}, "out.glb", "Error: /lift is given twice.\n"},
        // The first fault found is the one said.
        {{in, "OUT", "/scale:99", "/bad"}, "out.stl", scale},
        {{in, "OUT", "/bad", "/scale:99"}, "out.stl", "Error: Unknown switch \"/bad\".\n"},
        {{dir_.Path("missing.zrd"), "OUT"}, "out.png", "Error: Could not open .ZRD infile.\n"},
        {{dir_.Path(""), "OUT"}, "out.glb", "Error: Could not open .ZRD infile.\n"},
        {{in, dir_.Path("no-folder/out.png")}, "out.png", "Error: Could not write outfile.\n"},
        {{in, dir_.Path("no-folder/out.stl")}, "out.png", "Error: Could not write outfile.\n"},
        {{in, dir_.Path("no-folder/out.glb")}, "out.png", "Error: Could not write outfile.\n"},
    };
    // The outfile holds these three bytes before each run, so a run that wrote anything would
    // change them or add a file.
    const Bytes before = {'o', 'l', 'd'};
    for (const Case& test : cases) {
        std::vector<std::string> args;
        std::string shown;
        for (const std::string& arg : test.args) {
            args.push_back(arg == "OUT" ? dir_.Path(test.outfile) : arg);
            // The trace shows the outfile by its bare name and cuts other arguments to 40
            // characters.
            shown += " " + (arg == "OUT" ? test.outfile : arg.substr(0, 40));
        }
        SCOPED_TRACE("ZRDEXPORT" + shown);
        WriteFile(dir_.Path(test.outfile), before);
        const ProcessResult result = Export(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, LinesOf(Zrdexport(), test.message));
        EXPECT_EQ(ReadFile(dir_.Path(test.outfile)), before);
        // The folder must hold only the map and the untouched outfile: no partial or temporary
        // file may be left.
        std::vector<std::string> listing = {"land.zrd", test.outfile};
        std::sort(listing.begin(), listing.end());
        EXPECT_EQ(Listing(dir_.Path("")), listing);
        // Removed so the next case starts with the map alone in the folder.
        ASSERT_EQ(std::remove(dir_.Path(test.outfile).c_str()), 0);
    }
}

TEST_F(ExportCommandLineTest, WritesTheLibrarysBytesAndSaysSo)
{
    struct Case {
        std::string outfile;
        std::vector<std::string> switches;
        std::string kind;
        bool reduce;
        int scale;
        int lift;
        std::string report;
    };
    // Every model has the same 17142 triangles, whatever the scale, lift or /r.
    const std::string model = "Exported a 3D model of 17142 triangles.\n";
    // A picture is 128 x 64 cells times the scale: the default 8 gives 1024 x 512, 16 gives 2048 x
    // 1024. A model's scale defaults to 1 and its lift to 5; a picture's lift is passed as 0.
    // "/scale:03" reads as 3.
    const Case cases[] = {
        {"land.png", {}, "png", false, 8, 0, "Exported a picture of 1024 x 512 pixels.\n"},
        {"LAND.PNG", {"/scale:1", "/r"}, "png", true, 1, 0, "Exported a picture of 128 x 64 pixels.\n"},
        {"land.Png", {"/r", "/scale:16"}, "png", true, 16, 0, "Exported a picture of 2048 x 1024 pixels.\n"},
        {"land.stl", {}, "stl", false, 1, 5, model},
        {"land.STL", {"/lift:100", "/scale:16", "/r"}, "stl", true, 16, 100, model},
        {"land.glb", {}, "glb", false, 1, 5, model},
        {"land.gLb", {"/r", "/lift:1", "/scale:03"}, "glb", true, 3, 1, model},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.outfile);
        // Over a file that stood there: replaced whole.
        WriteFile(dir_.Path(test.outfile), Bytes(3, 'x'));
        std::vector<std::string> args = {mapPath_, dir_.Path(test.outfile)};
        args.insert(args.end(), test.switches.begin(), test.switches.end());
        const ProcessResult result = Export(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, LinesOf(Zrdexport(), test.report));
        EXPECT_EQ(ReadFile(dir_.Path(test.outfile)), Expected(test.kind, test.reduce, test.scale, test.lift));
        ASSERT_EQ(std::remove(dir_.Path(test.outfile).c_str()), 0);
    }
    // With each outfile removed in turn, only the map is left.
    EXPECT_EQ(Listing(dir_.Path("")), std::vector<std::string>{"land.zrd"});
}

}  // namespace
}  // namespace zrdconv
