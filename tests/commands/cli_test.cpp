// The command-line contract of ZRDCONV, checked through the built
// executable: standard output byte for byte, the exit status, nothing on
// standard error, and what is on disk afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_support.h"
#include "test_support.h"

namespace {

std::string Executable() { return ExecutableFrom("ZRDCONV_EXE", ZRDCONV_EXE); }
std::vector<std::string> Command() { return CommandFor(Executable()); }
std::string Lines(std::string text) { return LinesOf(Executable(), std::move(text)); }

class CommandLineTest : public ::testing::Test {
protected:
    static ProcessResult Zrdconv(const std::vector<std::string>& args, const std::string& stdoutPath = "")
    {
        std::vector<std::string> argv = Command();
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessResult result = RunProcess(argv, stdoutPath);
        EXPECT_EQ(result.err, "") << "nothing goes to standard error";
        return result;
    }

    // Runs the converter in a shell with a file size limit of 4 KiB, so its
    // writes fall short part of the way through the bitmap. Under wine the
    // wine server must already be running (wineserver -p), or the limit
    // would apply to it too.
    static ProcessResult ZrdconvWithFileSizeLimit(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"sh", "-c", "trap '' XFSZ; ulimit -f 4; exec \"$@\"", "sh"};
        const std::vector<std::string> command = Command();
        argv.insert(argv.end(), command.begin(), command.end());
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv);
    }

    TempDir dir_;
    std::string input_ = dir_.Path("in.zrd");
    std::string output_ = dir_.Path("out.bmp");
};

TEST_F(CommandLineTest, ConvertsWithAndWithoutReduceMode)
{
    WriteFile(input_, MapBuilder().SetHeights([](int column, int row) { return (column + row) % 32; }).SetSeaLevel(7).bytes());

    ProcessResult result = Zrdconv({input_, output_});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Lines("Sea level set at byte value: 56\n"));
    EXPECT_EQ(ReadFile(output_), ExpectedBitmapOf([](int column, int row) { return (column + row) % 32 * 8; }));

    result = Zrdconv({input_, output_, "/r"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Lines("Sea level set at byte value: 0\n"));
    EXPECT_EQ(ReadFile(output_), ExpectedBitmapOf([](int column, int row) {
                  const int height = (column + row) % 32;
                  return height > 7 ? (height - 7) * 8 : 0;
              }));

    result = Zrdconv({input_, output_, "/R"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Lines("Sea level set at byte value: 56\n"));
}

// Writes that fail part of the way, through a file size limit: whatever
// stood at the output path before is still there, byte for byte, and no
// other file is left behind.
TEST_F(CommandLineTest, FailedWriteLeavesWhatStoodAtTheOutputPath)
{
    const Bytes map = MapBuilder().bytes();
    const Bytes previous(3000, 0x44);
    struct Case {
        const char* name;
        std::string output;     // the path given on the command line
        std::string kept;       // a file whose contents must not change
        Bytes keptContents;
    };
    const std::string link = dir_.Path("link.bmp");
    const Case cases[] = {
        {"same path for input and output", input_, input_, map},
        {"existing output", output_, output_, previous},
        {"new output", dir_.Path("new.bmp"), output_, previous},
        {"link to an existing output", link, output_, previous},
    };
    ASSERT_EQ(symlink(output_.c_str(), link.c_str()), 0);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WriteFile(input_, map);
        WriteFile(output_, previous);
        const std::vector<std::string> before = Listing(dir_.Path(""));
        const ProcessResult limited = ZrdconvWithFileSizeLimit({input_, test.output, "/r"});
        EXPECT_EQ(limited.status, 1);
        EXPECT_EQ(limited.out, Lines("Error: Could not write .BMP outfile.\n"));
        EXPECT_EQ(ReadFile(test.kept), test.keptContents);
        EXPECT_EQ(Listing(dir_.Path("")), before);
    }
    struct stat status;
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

TEST_F(CommandLineTest, DevicesAreWrittenAsBefore)
{
    if (UnderRunner()) {
        GTEST_SKIP() << "needs Linux's /dev/full";
    }
    WriteFile(input_, MapBuilder().SetSeaLevel(2).bytes());
    const ProcessResult null = Zrdconv({input_, "/dev/null"});
    EXPECT_EQ(null.status, 0);
    EXPECT_EQ(null.out, "Sea level set at byte value: 16\n");

    const ProcessResult full = Zrdconv({input_, "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.out, "Error: Could not write .BMP outfile.\n");
    for (const char* device : {"/dev/null", "/dev/full"}) {
        struct stat status;
        ASSERT_EQ(stat(device, &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode)) << device;
    }

    // Standard output is written, not replaced: the bitmap and the report
    // follow one another in it.
    // /dev/stdout goes through /proc; /dev/fd/1 names the descriptor.
    const MapBuilder map;
    Bytes expected = ExpectedBitmapOf([&map](int column, int row) {
        return (map.bytes()[MapBuilder::CellOffset(column, row)] & 0x1F) * 8;
    });
    const std::string report = "Sea level set at byte value: 16\n";
    expected.insert(expected.end(), report.begin(), report.end());
    for (const char* name : {"/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(name);
        (void)std::remove((input_ + ".captured").c_str());
        const ProcessResult toStdout =
            RunProcess({"sh", "-c", "\"$0\" \"$@\" | cat >\"$1.captured\"", Executable(), input_, name});
        EXPECT_EQ(toStdout.status, 0);
        EXPECT_EQ(ReadFile(input_ + ".captured"), expected);
    }
}

// A folder where the user may not create files, holding an output that
// they may write: the run still succeeds, writing the file in place.
TEST_F(CommandLineTest, ReadOnlyFolderWithWritableOutputIsWrittenInPlace)
{
    const std::string folder = dir_.Path("read-only");
    const std::string output = folder + "/out.bmp";
    REQUIRE_NOBODY();
    const std::vector<std::string> asNobody = AsNobody({Executable(), input_, output});
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    WriteFile(input_, MapBuilder().SetHeights([](int, int) { return 5; }).SetSeaLevel(1).bytes());
    // Longer than the bitmap: nothing of it may remain.
    WriteFile(output, Bytes(20000, 0x77));
    ASSERT_EQ(chmod(output.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(chmod(dir_.Path("").c_str(), 0755), 0);
    ASSERT_EQ(chmod(input_.c_str(), 0644), 0);

    const ProcessResult result = RunProcess(asNobody);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "Sea level set at byte value: 8\n");
    EXPECT_EQ(ReadFile(output), ExpectedBitmapOf([](int, int) { return 40; }));
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"out.bmp"});
}

// Runs at once into one output: it ends as one whole bitmap of one of them.
TEST_F(CommandLineTest, ConcurrentRunsLeaveOneWholeBitmap)
{
    if (UnderRunner()) {
        GTEST_SKIP() << "starts the program many times at once";
    }
    constexpr int kRuns = 8;
    std::vector<Bytes> expected;
    std::string script = "for round in 1 2 3 4 5; do for i in";
    for (int i = 0; i < kRuns; ++i) {
        WriteFile(dir_.Path("m" + std::to_string(i) + ".zrd"),
                  MapBuilder().SetHeights([i](int, int) { return i; }).bytes());
        expected.push_back(ExpectedBitmapOf([i](int, int) { return i * 8; }));
        script += " " + std::to_string(i);
    }
    script += "; do \"$0\" \"$1/m$i.zrd\" \"$1/out.bmp\" >/dev/null & done; wait; done";
    const ProcessResult result = RunProcess({"sh", "-c", script, Executable(), dir_.Path("")});
    ASSERT_EQ(result.status, 0) << result.err;
    const Bytes written = ReadFile(output_);
    EXPECT_NE(std::find(expected.begin(), expected.end(), written), expected.end());
    std::vector<std::string> names;
    names.reserve(kRuns + 1);
    for (int i = 0; i < kRuns; ++i) {
        names.push_back("m" + std::to_string(i) + ".zrd");
    }
    names.push_back("out.bmp");
    EXPECT_EQ(Listing(dir_.Path("")), names);
}

// Every name reaches the file system as it was typed: on Windows the
// program takes its command line as UTF-16, whatever the ANSI code page,
// and a name the code page lacks must not turn into a look-alike.
TEST_F(CommandLineTest, AnyFileNameIsTheFileWritten)
{
    const std::string deep = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f');
    struct Case {
        const char* what;
        std::string folder;  // made inside the test folder; may be empty
        std::string name;    // of the map and of the bitmap, without extension
    };
    const Case cases[] = {
        {"Latin letters outside code page 1252", "", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},  // Łódź
        {"Cyrillic", "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0",           // карта/остров
         "\xD0\xBE\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2"},
        {"CJK", "\xE5\x9C\xB0\xE5\x9B\xB3", "\xE5\xB3\xB6"},                 // 地図/島
        {"outside the Basic Multilingual Plane", "", "map-\xF0\x9F\x97\xBA"},     // a map emoji
        {"a path of more than 260 characters", deep, std::string(40, 'g')},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TempDir dir;
        const std::string folder = test.folder.empty() ? dir.Path("") : dir.Path(test.folder);
        std::filesystem::create_directories(folder);
        const std::string input = folder + "/" + test.name + ".zrd";
        const std::string output = folder + "/" + test.name + ".bmp";
        if (test.folder == deep) {
            ASSERT_GT(output.size(), 260u);
        }
        WriteFile(input, MapBuilder().SetHeights([](int column, int) { return column % 32; }).SetSeaLevel(3).bytes());
        const ProcessResult result = Zrdconv({input, output});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, Lines("Sea level set at byte value: 24\n"));
        EXPECT_EQ(ReadFile(output), ExpectedBitmapOf([](int column, int) { return column % 32 * 8; }));
        EXPECT_EQ(Listing(folder), (std::vector<std::string>{test.name + ".bmp", test.name + ".zrd"}))
            << "no look-alike file appears";
    }
}

// An independent decoder must see the pixels we meant: Pillow, from
// Debian's python3-pil, reads the output as an 8-bit gray picture.
TEST_F(CommandLineTest, IndependentDecoderSeesTheExpectedPixels)
{
    const char* python = "/usr/bin/python3";
    REQUIRE_TOOL((std::vector<std::string>{python, "-c", "import PIL"}), "python3-pil");
    const auto height = [](int column, int row) { return (3 * column + row) % 32; };
    WriteFile(input_, MapBuilder().SetHeights(height).SetSeaLevel(9).bytes());
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced" : "plain");
        std::vector<std::string> args = {input_, output_};
        if (reduce) {
            args.push_back("/r");
        }
        ASSERT_EQ(Zrdconv(args).status, 0);
        const ProcessResult decoded = RunProcess(
            {python, "-c",
             "import sys; from PIL import Image\n"
             "image = Image.open(sys.argv[1])\n"
             "assert image.size == (128, 64), image.size\n"
             "sys.stdout.buffer.write(image.convert('L').tobytes())",
             output_});
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        // Pillow gives the rows top line first.
        std::string expected;
        for (int row = 0; row < 64; ++row) {
            for (int column = 0; column < 128; ++column) {
                const int level = height(column, row);
                const int gray = reduce ? (level > 9 ? level - 9 : 0) * 8 : level * 8;
                expected.push_back(static_cast<char>(gray));
            }
        }
        EXPECT_EQ(decoded.out, expected);
    }
}

}  // namespace
