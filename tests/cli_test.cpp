// The command-line contract, checked through the built executable:
// standard output byte for byte, the exit status, nothing on standard
// error, and what is on disk afterwards.
//
// ZRDCONV_EXE names another executable to test, and ZRDCONV_RUNNER a
// program to start it with: ZRDCONV_RUNNER=wine ZRDCONV_EXE=.../ZRDCONV.exe
// tests the Windows build, whose text lines end in CR LF.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// ZRDCONV_EXE in the environment overrides the path compiled in as the ZRDCONV_EXE macro.
std::string Executable()
{
    const char* path = std::getenv("ZRDCONV_EXE");
    return path != nullptr ? path : ZRDCONV_EXE;
}

// When a runner is set, tests that need Linux devices or ulimit for the program itself skip.
bool UnderRunner() { return std::getenv("ZRDCONV_RUNNER") != nullptr; }

// The runner goes first, so ZRDCONV_RUNNER=wine gives {"wine", path}; without it the executable is
// started directly.
std::vector<std::string> Command()
{
    if (const char* runner = std::getenv("ZRDCONV_RUNNER")) {
        return {runner, Executable()};
    }
    return {Executable()};
}

// Only a lowercase ".exe" suffix counts; shorter paths are never Windows programs.
bool WindowsProgram()
{
    const std::string path = Executable();
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

// Standard output as the program writes it: Windows text streams end
// lines in CR LF.
std::string Lines(std::string text)
{
    if (!WindowsProgram()) {
        return text;
    }
    // A CR goes before each LF; the LF then sits at at + 1, so the next search starts at at + 2.
    // "a\nb\n" becomes "a\r\nb\r\n": LFs found at 1, then at 4.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.insert(at, 1, '\r');
    }
    return text;
}

// The exact text printed, with exit status 1, when fewer than two arguments are given.
const char kUsage[] =
    "Usage: ZRDCONV infile outfile [/r]\n"
    "  infile - .ZRD file to convert\n"
    "  outfile - .BMP file to create\n"
    "  /r - reduce to sea level\n";

class CommandLineTest : public ::testing::Test {
protected:
    // stdoutPath is handed on to RunProcess; the report test gives /dev/full there. An empty
    // standard error is checked with EXPECT, so a run that writes to it is recorded as a failure
    // but its result is still returned.
    static ProcessResult Zrdconv(const std::vector<std::string>& args, const std::string& stdoutPath = "")
    {
        std::vector<std::string> argv = Command();
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessResult result = RunProcess(argv, stdoutPath);
        EXPECT_EQ(result.err, "") << "nothing goes to standard error";
        return result;
    }

    // Runs the converter in a shell with a file size limit of 4 KiB, so its
    // writes fall short part of the way through the bitmap.
    static ProcessResult ZrdconvWithFileSizeLimit(const std::vector<std::string>& args)
    {
        // The empty trap ignores SIGXFSZ, so a write past the limit fails instead of killing the
        // program, and the error path can be seen. "sh" fills $0, so "$@" is the executable and
        // its arguments; this command does not go through the runner.
        std::vector<std::string> argv = {"sh", "-c", "trap '' XFSZ; ulimit -f 4; exec \"$@\"", "sh", Executable()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv);
    }

    // dir_ must stay declared first: members initialise in declaration order, and input_ and
    // output_ are built from it.
    TempDir dir_;
    std::string input_ = dir_.Path("in.zrd");
    std::string output_ = dir_.Path("out.bmp");
};

TEST_F(CommandLineTest, UsageWithTooFewArguments)
{
    // Both no arguments and a single argument print the usage and exit with 1.
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"in.zrd"}}) {
        const ProcessResult result = Zrdconv(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, Lines(kUsage));
    }
}

TEST_F(CommandLineTest, ConvertsWithAndWithoutReduceMode)
{
    // Sea level 7 is reported as 7 * 8 = 56. With /r, heights above 7 become (height - 7) * 8 and
    // the rest 0, so column 3, row 10 (height 13) is 104 plain and 48 reduced.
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

    // The uppercase flag is expected to leave the map unreduced, reporting 56 again.
    result = Zrdconv({input_, output_, "/R"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Lines("Sea level set at byte value: 56\n"));
}

TEST_F(CommandLineTest, InputThatCannotBeReadIsAnError)
{
    const ProcessResult missing = Zrdconv({dir_.Path("missing.zrd"), output_});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, Lines("Error: Could not open .ZRD infile.\n"));
    EXPECT_FALSE(Exists(output_));

    // The output written before must come through byte for byte, showing that the input failure
    // happens before the output is touched.
    WriteFile(output_, Bytes(10, 0x33));
    // The folder's own path stands as the input: it opens as no map.
    const ProcessResult directory = Zrdconv({dir_.Path(""), output_});
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.out, Lines("Error: Could not open .ZRD infile.\n"));
    EXPECT_EQ(ReadFile(output_), Bytes(10, 0x33));
}

TEST_F(CommandLineTest, OutputThatCannotBeCreatedIsAnError)
{
    WriteFile(input_, MapBuilder().bytes());
    // A folder that does not exist makes the output impossible to create.
    const ProcessResult result = Zrdconv({input_, dir_.Path("missing-dir/out.bmp")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, Lines("Error: Could not write .BMP outfile.\n"));
}

// Writes that fail part of the way: a full device, and a file size limit.
TEST_F(CommandLineTest, OutputThatFailsIsAnErrorAndLeavesNoPartialFile)
{
    if (UnderRunner()) {
        GTEST_SKIP() << "needs /dev/full and ulimit for the program itself";
    }
    WriteFile(input_, MapBuilder().bytes());

    // The lines are compared without Lines(): under a runner this test has already skipped, so
    // only the native build with LF endings runs here.
    const ProcessResult full = Zrdconv({input_, "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.out, "Error: Could not write .BMP outfile.\n");
    struct stat status;
    ASSERT_EQ(stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    // The 9270-byte bitmap passes the limit part of the way; the partly written file must be gone
    // afterwards.
    const ProcessResult limited = ZrdconvWithFileSizeLimit({input_, output_, "/r"});
    EXPECT_EQ(limited.status, 1);
    EXPECT_EQ(limited.out, "Error: Could not write .BMP outfile.\n");
    EXPECT_FALSE(Exists(output_)) << "the truncated bitmap is removed";

    // A link the user made to the output is theirs: it is not removed.
    const std::string link = dir_.Path("link.bmp");
    // output_ was removed above, so this link points at nothing; the converter must leave the link
    // itself in place.
    ASSERT_EQ(symlink(output_.c_str(), link.c_str()), 0);
    const ProcessResult linked = ZrdconvWithFileSizeLimit({input_, link});
    EXPECT_EQ(linked.status, 1);
    EXPECT_EQ(linked.out, "Error: Could not write .BMP outfile.\n");
    struct stat linkStatus;
    EXPECT_EQ(lstat(link.c_str(), &linkStatus), 0);
    EXPECT_TRUE(S_ISLNK(linkStatus.st_mode));
}

TEST_F(CommandLineTest, ReportThatCannotReachStandardOutputFails)
{
    if (UnderRunner()) {
        GTEST_SKIP() << "needs /dev/full as the program's own standard output";
    }
    // Every height is 1 and the sea level 1, so each pixel is gray 8 and the report reads 8.
    WriteFile(input_, MapBuilder().SetHeights([](int, int) { return 1; }).SetSeaLevel(1).bytes());
    // Standard output is /dev/full, so the report cannot be written; exit status 1 is expected,
    // yet the bitmap on disk must already be whole.
    const ProcessResult result = Zrdconv({input_, output_}, "/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadFile(output_), ExpectedBitmapOf([](int, int) { return 8; }));
}

TEST_F(CommandLineTest, ShortInputIsConverted)
{
    // An empty input is not an error: the picture is all 0 and the sea level reported is 0.
    WriteFile(input_, Bytes{});
    const ProcessResult result = Zrdconv({input_, output_});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, Lines("Sea level set at byte value: 0\n"));
    EXPECT_EQ(ReadFile(output_), ExpectedBitmapOf([](int, int) { return 0; }));
}

TEST_F(CommandLineTest, SamePathForInputAndOutputReplacesTheMap)
{
    // Height 3 gives gray 24; reading the input fully before writing lets the bitmap replace the
    // map at the same path.
    WriteFile(input_, MapBuilder().SetHeights([](int, int) { return 3; }).SetSeaLevel(0).bytes());
    const ProcessResult result = Zrdconv({input_, input_});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(ReadFile(input_), ExpectedBitmapOf([](int, int) { return 24; }));
}

// An independent decoder must see the pixels we meant: Pillow, from
// Debian's python3-pil, reads the output as an 8-bit gray picture.
TEST_F(CommandLineTest, IndependentDecoderSeesTheExpectedPixels)
{
    const char* python = "/usr/bin/python3";
    // A missing Pillow fails the test when CI is set in the environment; elsewhere the test skips.
    if (RunProcess({python, "-c", "import PIL"}).status != 0) {
        if (std::getenv("CI") != nullptr) {
            FAIL() << "python3-pil is required in CI";
        }
        GTEST_SKIP() << "python3-pil is not installed";
    }
    // 3 * column + row makes neighbouring columns differ by three levels, so swapped rows and
    // columns both show.
    const auto height = [](int column, int row) { return (3 * column + row) % 32; };
    WriteFile(input_, MapBuilder().SetHeights(height).SetSeaLevel(9).bytes());
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced" : "plain");
        std::vector<std::string> args = {input_, output_};
        if (reduce) {
            args.push_back("/r");
        }
        ASSERT_EQ(Zrdconv(args).status, 0);
        // Pillow must see exactly 128 x 64, then writes the gray bytes with no separator.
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
                // With sea level 9, reduced levels at or below 9 become 0 and level 20 becomes 11
                // * 8 = 88; plain level 20 is 160.
                const int gray = reduce ? (level > 9 ? level - 9 : 0) * 8 : level * 8;
                expected.push_back(static_cast<char>(gray));
            }
        }
        EXPECT_EQ(decoded.out, expected);
    }
}

}  // namespace
