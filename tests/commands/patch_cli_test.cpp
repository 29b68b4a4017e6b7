// The command-line contract of ZRDPATCH through the built executable, and
// pictures from independent writers (Pillow, ImageMagick, netpbm), each
// read back to the heights it shows.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "cli_support.h"
#include "picture_writers.h"
#include "test_support.h"

namespace {

std::string Zrdconv() { return ExecutableFrom("ZRDCONV_EXE", ZRDCONV_EXE); }
std::string Zrdpatch() { return ExecutableFrom("ZRDPATCH_EXE", ZRDPATCH_EXE); }

class PatchCommandLineTest : public ::testing::Test {
protected:
    static ProcessResult Run(const std::string& executable, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = CommandFor(executable);
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessResult result = RunProcess(argv);
        EXPECT_EQ(result.err, "") << "nothing goes to standard error";
        return result;
    }

    // The map every writer test starts from: all 32 heights, in a pattern
    // no row or column repeats exactly; the sea level matters only to "/r".
    static MapBuilder TestMap(int levels = 32)
    {
        MapBuilder map(11);
        map.SetHeights([levels](int column, int row) {
               const int height = (column * 5 + row * 3 + column * row) % 32;
               return levels == 32 ? height : (height < 16 ? 0 : 31);
           })
            .SetSeaLevel(9);
        return map;
    }

    // A folder like /tmp, in one that others may enter: anyone may add
    // files, and only a file's owner may rename or remove it.
    std::string StickyFolder() const
    {
        std::string folder = dir_.Path("sticky");
        EXPECT_EQ(mkdir(folder.c_str(), 0777), 0);
        EXPECT_EQ(chmod(folder.c_str(), 01777), 0);
        EXPECT_EQ(chmod(dir_.Path("").c_str(), 0755), 0);
        return folder;
    }

    TempDir dir_;
    std::string map_ = dir_.Path("map.zrd");
    std::string picture_ = dir_.Path("picture.bmp");
    std::string output_ = dir_.Path("out.zrd");
};

TEST_F(PatchCommandLineTest, UsageAndRoundTrip)
{
    const ProcessResult usage = Run(Zrdpatch(), {map_, picture_});
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.out, LinesOf(Zrdpatch(), "Usage: ZRDPATCH infile picture outfile [/r] [/f] [/s]\n"
                                             "  infile - .ZRD file to take the map from\n"
                                             "  picture - .BMP, .PNG, .PGM or .PPM picture of the heights\n"
                                             "  outfile - .ZRD file to create\n"
                                             "  /r - the picture was reduced to sea level\n"
                                             "  /f - fit a picture of any size up to 16384 x 16384 to the map\n"
                                             "  /s - stretch the picture's range of grays over all the heights\n"));

    const MapBuilder map = TestMap();
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced" : "plain");
        WriteFile(map_, map.bytes());
        std::vector<std::string> args = {map_, picture_};
        if (reduce) {
            args.push_back("/r");
        }
        ASSERT_EQ(Run(Zrdconv(), args).status, 0);
        args = {map_, picture_, map_};  // edited in place
        if (reduce) {
            args.push_back("/r");
        }
        const ProcessResult patched = Run(Zrdpatch(), args);
        EXPECT_EQ(patched.status, 0);
        EXPECT_EQ(patched.out, LinesOf(Zrdpatch(), "Changed 0 of 8192 heights.\n"));
        EXPECT_EQ(ReadFile(map_), map.bytes());
        EXPECT_EQ(Listing(dir_.Path("")), (std::vector<std::string>{"map.zrd", "picture.bmp"}));
    }
}

// The map may be someone's only copy of their work: it reaches the disk
// before it takes the old file's place, and the new name after. The
// bitmap, which can be made again, is not forced.
TEST_F(PatchCommandLineTest, MapIsSyncedBeforeTheRenameAndItsFolderAfter)
{
    if (UnderRunner()) {
        GTEST_SKIP() << "traces Linux system calls";
    }
    REQUIRE_TOOL((std::vector<std::string>{"strace", "-V"}), "strace");
    WriteFile(map_, TestMap().bytes());
    ASSERT_EQ(Run(Zrdconv(), {map_, picture_}).status, 0);
    const std::string trace = dir_.Path("trace");
    const auto traced = [&](const std::vector<std::string>& command) {
        // LeakSanitizer cannot run under a tracer: in a sanitizer build it
        // would fail the traced run.
        std::vector<std::string> argv = {"strace", "-y", "-o", trace, "-E", "ASAN_OPTIONS=detect_leaks=0",
                                         "-e", "trace=write,fsync,fdatasync,rename,renameat,renameat2"};
        argv.insert(argv.end(), command.begin(), command.end());
        EXPECT_EQ(RunProcess(argv).status, 0);
        const Bytes bytes = ReadFile(trace);
        return std::string(bytes.begin(), bytes.end());
    };
    // The order: the new map's bytes, their sync, the rename, then the sync
    // of the folder, which makes the new name durable.
    const std::string patch = traced({Zrdpatch(), map_, picture_, map_});
    const std::size_t write = patch.find("write(");
    const std::size_t sync = patch.find("fsync(");
    const std::size_t rename = patch.find("rename");
    const std::size_t folderSync = rename == std::string::npos ? rename : patch.find("fsync(", rename);
    ASSERT_NE(write, std::string::npos) << patch;
    ASSERT_NE(sync, std::string::npos) << patch;
    ASSERT_NE(rename, std::string::npos) << patch;
    ASSERT_NE(folderSync, std::string::npos) << patch;
    EXPECT_LT(write, sync) << patch;
    EXPECT_LT(sync, rename) << patch;
    const std::string folderName = dir_.Path("");
    EXPECT_NE(patch.find("<" + folderName.substr(0, folderName.size() - 1) + ">", folderSync), std::string::npos)
        << "the folder is synced: " << patch;

    const std::string convert = traced({Zrdconv(), map_, picture_});
    EXPECT_EQ(convert.find("fsync("), std::string::npos) << convert;
    EXPECT_NE(convert.find("rename"), std::string::npos) << convert;
}

// The hidden file that takes a map's place is created readable by its
// owner alone, so that nobody whom the old file kept out can read the new
// contents while they are written; a file that replaces nothing starts as
// open as it will end.
TEST_F(PatchCommandLineTest, TemporaryFileIsPrivateUntilItHasTheOldFilesMode)
{
    if (UnderRunner()) {
        GTEST_SKIP() << "traces Linux system calls";
    }
    REQUIRE_TOOL((std::vector<std::string>{"strace", "-V"}), "strace");
    WriteFile(map_, TestMap().bytes());
    ASSERT_EQ(chmod(map_.c_str(), 0640), 0);
    ASSERT_EQ(Run(Zrdconv(), {map_, picture_}).status, 0);
    const std::string trace = dir_.Path("trace");
    const auto createdWith = [&](const std::vector<std::string>& command) {
        std::vector<std::string> argv = {"strace", "-o", trace, "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
                                         "trace=open,openat"};
        argv.insert(argv.end(), command.begin(), command.end());
        EXPECT_EQ(RunProcess(argv).status, 0);
        const Bytes bytes = ReadFile(trace);
        const std::string text(bytes.begin(), bytes.end());
        const std::size_t temp = text.find(".zrdconv-");
        const std::size_t end = text.find('\n', temp);
        return temp == std::string::npos ? text : text.substr(temp, end - temp);
    };
    const std::string replacing = createdWith({Zrdpatch(), map_, picture_, map_});
    EXPECT_NE(replacing.find("O_CREAT|O_EXCL"), std::string::npos) << replacing;
    EXPECT_NE(replacing.find(", 0600)"), std::string::npos) << replacing;
    struct stat status;
    ASSERT_EQ(stat(map_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced map keeps its mode";

    const std::string creating = createdWith({Zrdpatch(), map_, picture_, dir_.Path("new.zrd")});
    EXPECT_NE(creating.find(", 0666)"), std::string::npos) << creating;
}

// In a sticky folder such as /tmp another user's file may be written but
// not renamed over: the commands write it in place, as a plain program
// would, and leave no temporary file.
TEST_F(PatchCommandLineTest, OthersWritableFilesInAStickyFolderAreWrittenInPlace)
{
    REQUIRE_NOBODY();
    const std::string folder = StickyFolder();
    const std::string map = folder + "/shared.zrd";
    const std::string picture = folder + "/shared.bmp";
    const MapBuilder original = TestMap();
    WriteFile(map, original.bytes());
    ASSERT_EQ(Run(Zrdconv(), {map, picture}).status, 0);
    const Bytes edited = ExpectedBitmapOf([](int column, int) { return column % 32 * 8; });
    MapBuilder expected = original;
    expected.SetHeights([](int column, int) { return column % 32; });
    int changed = 0;
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            changed += (original.bytes()[MapBuilder::CellOffset(column, row)] & 0x1F) != column % 32;
        }
    }
    for (const std::string& file : {map, picture}) {
        ASSERT_EQ(chmod(file.c_str(), 0666), 0);  // root's, writable by all
    }
    struct Case {
        std::vector<std::string> command;
        std::string report;
        std::string written;
        Bytes contents;
    };
    const Case cases[] = {
        {{Zrdconv(), map, picture}, "Sea level set at byte value: 72\n", picture,
         ExpectedBitmapOf([&original](int column, int row) {
             return (original.bytes()[MapBuilder::CellOffset(column, row)] & 0x1F) * 8;
         })},
        {{Zrdpatch(), map, dir_.Path("edited.bmp"), map},
         "Changed " + std::to_string(changed) + " of 8192 heights.\n", map,
         expected.bytes()},
    };
    WriteFile(dir_.Path("edited.bmp"), edited);
    ASSERT_EQ(chmod(dir_.Path("edited.bmp").c_str(), 0644), 0);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.command.front());
        const ProcessResult result = RunProcess(AsNobody(test.command));
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(result.out, test.report);
        EXPECT_EQ(ReadFile(test.written), test.contents);
        struct stat status;
        ASSERT_EQ(stat(test.written.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 0u) << "still root's file";
        EXPECT_EQ(status.st_mode & 07777, 0666u);
        EXPECT_EQ(Listing(folder), (std::vector<std::string>{"shared.bmp", "shared.zrd"}));
    }
}

// The copy in place, traced: it truncates a longer old file, it syncs a
// map before it reports success, and a failed read of the finished
// temporary file is a failed write, never a success.
TEST_F(PatchCommandLineTest, CopiesInPlaceTruncateSyncAndCheckTheirReads)
{
    REQUIRE_NOBODY();
    if (UnderRunner()) {
        GTEST_SKIP() << "traces Linux system calls";
    }
    REQUIRE_TOOL((std::vector<std::string>{"strace", "-V"}), "strace");
    const std::string folder = StickyFolder();
    const std::string map = folder + "/shared.zrd";
    const std::string picture = folder + "/shared.bmp";
    const MapBuilder original = TestMap();
    WriteFile(map, original.bytes());
    const Bytes longer(100000, 0x5A);  // longer than the bitmap by far
    const auto layOut = [&] {
        WriteFile(picture, longer);
        for (const std::string& file : {map, picture}) {
            ASSERT_EQ(chmod(file.c_str(), 0666), 0);  // root's, writable by all
        }
    };
    const std::string trace = dir_.Path("trace");
    const auto traced = [&](const std::vector<std::string>& options, const std::vector<std::string>& command) {
        std::vector<std::string> argv = {"strace", "-f", "-y", "-o", trace, "-E", "ASAN_OPTIONS=detect_leaks=0"};
        argv.insert(argv.end(), options.begin(), options.end());
        const std::vector<std::string> nobody = AsNobody(command);
        argv.insert(argv.end(), nobody.begin(), nobody.end());
        ProcessResult result = RunProcess(argv);
        const Bytes bytes = ReadFile(trace);
        return std::make_pair(result, std::string(bytes.begin(), bytes.end()));
    };
    const std::vector<std::string> convert = {Zrdconv(), map, picture};

    // Truncated: the old file's tail is gone.
    layOut();
    const auto [converted, reads] = traced({"-e", "trace=read"}, convert);
    EXPECT_EQ(converted.status, 0) << converted.out << converted.err;
    const Bytes bitmap = ReadFile(picture);
    EXPECT_EQ(bitmap.size(), std::size_t{9270});
    EXPECT_EQ(bitmap, ExpectedBitmapOf([&original](int column, int row) {
        return (original.bytes()[MapBuilder::CellOffset(column, row)] & 0x1F) * 8;
    }));

    // The first read of the hidden temporary file fails: the run says the
    // output could not be written. Injection picks a read by its number in
    // the process; how many reads come first varies from run to run where a
    // sanitizer reads /proc/self/maps at start-up, so the number is counted
    // afresh and the run tried again until the failed read is the
    // temporary file's.
    const auto firstTemporaryRead = [](const std::string& log) {
        int reading = 0;
        for (std::size_t at = log.find(" read("); at != std::string::npos; at = log.find(" read(", at + 1)) {
            ++reading;
            const std::size_t end = log.find('\n', at);
            if (log.substr(at, end - at).find("/.shared.bmp") != std::string::npos) {
                return reading;
            }
        }
        return 0;
    };
    // The line of the read that failed, or "" when none did.
    const auto injectedLine = [](const std::string& log) {
        const std::size_t at = log.find("(INJECTED)");
        if (at == std::string::npos) {
            return std::string();
        }
        const std::size_t newline = log.rfind('\n', at);
        const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
        return log.substr(start, at - start);
    };
    int failing = firstTemporaryRead(reads);
    ProcessResult failed;
    std::string injected;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0) {
            layOut();
            failing = firstTemporaryRead(traced({"-e", "trace=read"}, convert).second);
        }
        ASSERT_GT(failing, 0) << "the temporary file is read back: " << reads;
        layOut();
        std::string tried;
        std::tie(failed, tried) =
            traced({"-e", "trace=read", "-e", "inject=read:error=EIO:when=" + std::to_string(failing)}, convert);
        injected = injectedLine(tried);
        if (injected.find("/.shared.bmp") != std::string::npos) {
            break;
        }
    }
    ASSERT_NE(injected.find("/.shared.bmp"), std::string::npos) << "the injected read: " << injected;
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "Error: Could not write .BMP outfile.\n");
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"shared.bmp", "shared.zrd"})) << "nothing left behind";

    // A map's copy reaches the disk before the report.
    const std::string edited = dir_.Path("edited.bmp");
    WriteFile(edited, ExpectedBitmapOf([](int column, int) { return column % 32 * 8; }));
    ASSERT_EQ(chmod(edited.c_str(), 0644), 0);
    const auto [patched, syncs] = traced({"-e", "trace=fsync,fdatasync"}, {Zrdpatch(), map, edited, map});
    EXPECT_EQ(patched.status, 0) << patched.out << patched.err;
    EXPECT_NE(syncs.find("<" + map + ">) = 0"), std::string::npos) << "the map itself is synced: " << syncs;
}

// A write-protected output is not replaced by an ordinary user, though the
// folder would let a new file take its place: the run fails and nothing
// changes.
TEST_F(PatchCommandLineTest, WriteProtectedOutputsStayAsTheyAre)
{
    REQUIRE_NOBODY();  // .ci/windows checks the read-only attribute
    const std::string folder = dir_.Path("shared");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir_.Path("").c_str(), 0755), 0);
    const std::string map = folder + "/map.zrd";
    const std::string picture = folder + "/map.bmp";
    WriteFile(map, TestMap().bytes());
    ASSERT_EQ(Run(Zrdconv(), {map, picture}).status, 0);
    const Bytes edited = ExpectedBitmapOf([](int column, int) { return column % 32 * 8; });
    WriteFile(picture, edited);
    const Bytes previousMap = ReadFile(map);
    for (const std::string& file : {map, picture}) {
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    }
    struct Case {
        std::string executable;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {Zrdpatch(), {map, picture, map}, "Error: Could not write .ZRD outfile.\n"},
        {Zrdpatch(), {map, picture, map, "/r"}, "Error: Could not write .ZRD outfile.\n"},
        {Zrdconv(), {map, picture}, "Error: Could not write .BMP outfile.\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.args.back());
        std::vector<std::string> command = {test.executable};
        command.insert(command.end(), test.args.begin(), test.args.end());
        const ProcessResult result = RunProcess(AsNobody(command));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, test.message);
        EXPECT_EQ(ReadFile(map), previousMap);
        EXPECT_EQ(ReadFile(picture), edited);
        EXPECT_EQ(Listing(folder), (std::vector<std::string>{"map.bmp", "map.zrd"}));
    }
}

// 16-bit samples count whole: each cell's sample lies just above the gray
// halfway to the level below (8 h - 4 - 0.498), so a reader that dropped
// the low byte or scaled by 256 would read the level below. In a gray PNG,
// an RGB PNG and a PGM; under a runner, the Windows build reads them.
TEST_F(PatchCommandLineTest, SixteenBitSamplesCountWhole)
{
    const MapBuilder map = TestMap();
    const auto sample = [&map](int column, int line) {
        const int height = map.bytes()[MapBuilder::CellOffset(column, line)] & 0x1F;
        return height == 0 ? 0u : static_cast<unsigned>((8 * height - 4) * 257 - 128);
    };
    PngSpec gray;
    gray.width = 128;
    gray.height = 64;
    gray.bitDepth = 16;
    PngSpec rgb = gray;
    rgb.colorType = PNG_COLOR_TYPE_RGB;
    std::string pgm = "P5 128 64 65535\n";
    for (int line = 0; line < 64; ++line) {
        for (int column = 0; column < 128; ++column) {
            const unsigned value = sample(column, line);
            gray.samples.push_back(value);
            rgb.samples.insert(rgb.samples.end(), {value, value, value});
            pgm += static_cast<char>(value >> 8);
            pgm += static_cast<char>(value & 0xFF);
        }
    }
    WriteFile(map_, map.bytes());
    const std::pair<const char*, Bytes> pictures[] = {
        {"gray16.png", MakePng(gray)},
        {"rgb16.png", MakePng(rgb)},
        {"gray16.pgm", Bytes(pgm.begin(), pgm.end())},
    };
    for (const auto& [name, bytes] : pictures) {
        SCOPED_TRACE(name);
        WriteFile(dir_.Path(name), bytes);
        const ProcessResult result = Run(Zrdpatch(), {map_, dir_.Path(name), output_});
        EXPECT_EQ(result.out, LinesOf(Zrdpatch(), "Changed 0 of 8192 heights.\n"));
        EXPECT_EQ(ReadFile(output_), map.bytes());
    }
}

// The writers' scripts: $1 (or sys.argv[1]) is the bitmap ZRDCONV drew,
// $2 the folder for their pictures.
const char* const kPillowScript =
    "import sys; from PIL import Image\n"
    "gray = Image.open(sys.argv[1]).convert('L'); out = sys.argv[2] + '/'\n"
    "gray.save(out + 'pil-L.bmp'); gray.convert('P').save(out + 'pil-P.bmp')\n"
    "gray.convert('RGB').save(out + 'pil-RGB.bmp')\n"
    "gray.save(out + 'pil-L.png'); gray.convert('LA').save(out + 'pil-LA.png')\n"
    "gray.convert('P').save(out + 'pil-P.png'); gray.convert('RGB').save(out + 'pil-RGB.png')\n"
    "gray.convert('RGBA').save(out + 'pil-RGBA.png')\n"
    "gray.convert('P').save(out + 'pil-P-trns.png', transparency=0)\n"
    "gray.point(lambda v: v * 257, 'I').convert('I;16').save(out + 'pil-I16.png')\n";
const char* const kImageMagickScript =
    "set -e; convert \"$1\" bmp3:\"$2/im-bmp3.bmp\"; convert \"$1\" -type TrueColor bmp:\"$2/im-v5.bmp\"\n"
    "convert \"$1\" -compress RLE bmp3:\"$2/im-rle8.bmp\"\n"
    "convert \"$1\" -interlace PNG png:\"$2/im-interlaced.png\"\n"
    "convert \"$1\" -colorspace Gray -depth 16 -define png:color-type=0 -define png:bit-depth=16 \\\n"
    "  png:\"$2/im-gray16.png\"";
const char* const kNetpbmScript =
    "set -e; bmptopnm \"$1\" >\"$2/n.pgm\" 2>/dev/null; pnmtopng \"$2/n.pgm\" >\"$2/nb-pnmtopng.png\" 2>/dev/null\n"
    "pgmtoppm white \"$2/n.pgm\" >\"$2/nb-color.ppm\" 2>/dev/null\n"
    "ppmtobmp \"$2/nb-color.ppm\" >\"$2/nb-ppmtobmp.bmp\" 2>/dev/null\n"
    "pamdepth 65535 \"$2/n.pgm\" 2>/dev/null | pamtopnm >\"$2/nb-16.pgm\" 2>/dev/null\n"
    "pnmtoplainpnm \"$2/nb-color.ppm\" >\"$2/nb-plain.ppm\" 2>/dev/null";
const char* const kBilevelScript =
    "import sys; from PIL import Image\n"
    "Image.open(sys.argv[1]).convert('1', dither=Image.NONE).save(sys.argv[2])";

const char* const kPython = "/usr/bin/python3";

// One writer's pictures of the test map: a shell or Python script that
// turns the bitmap ZRDCONV drew into files of other formats and variants.
struct Writer {
    const char* name;  // of the test case
    const char* package;
    std::vector<std::string> probe;
    std::vector<std::string> command;  // its last two: the bitmap, the folder
    std::vector<std::string> pictures;
};

const Writer kWriters[] = {
    {"Pillow",
     "python3-pil",
     {kPython, "-c", "import PIL"},
     {kPython, "-c", kPillowScript, "", ""},
     {"pil-L.bmp", "pil-P.bmp", "pil-RGB.bmp", "pil-L.png", "pil-LA.png", "pil-P.png", "pil-RGB.png",
      "pil-RGBA.png", "pil-I16.png", "pil-P-trns.png"}},
    {"ImageMagick",
     "imagemagick",
     {"convert", "-version"},
     {"sh", "-c", kImageMagickScript, "sh", "", ""},
     {"im-bmp3.bmp", "im-v5.bmp", "im-rle8.bmp", "im-gray16.png", "im-interlaced.png"}},
    {"netpbm",
     "netpbm",
     {"sh", "-c", "command -v bmptopnm && command -v pnmtopng && command -v ppmtobmp && command -v pamtopnm"},
     {"sh", "-c", kNetpbmScript, "sh", "", ""},
     {"nb-pnmtopng.png", "nb-ppmtobmp.bmp", "nb-16.pgm", "nb-color.ppm", "nb-plain.ppm"}},
};

// What ctest and GoogleTest print for a writer: its name, not its bytes.
void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

class IndependentWriterTest : public PatchCommandLineTest, public ::testing::WithParamInterface<Writer> {};

// The writers run on the build machine; under a runner their pictures go
// to the Windows build, which must read them as the Linux build does.
TEST_P(IndependentWriterTest, PicturesGiveTheirHeights)
{
    const Writer& writer = GetParam();
    REQUIRE_TOOL(writer.probe, writer.package);
    const MapBuilder map = TestMap();
    WriteFile(map_, map.bytes());
    ASSERT_EQ(Run(Zrdconv(), {map_, picture_}).status, 0);
    std::vector<std::string> command = writer.command;
    command[command.size() - 2] = picture_;
    command[command.size() - 1] = dir_.Path("");
    const ProcessResult written = RunProcess(command);
    ASSERT_EQ(written.status, 0) << written.err;
    for (const std::string& name : writer.pictures) {
        SCOPED_TRACE(name);
        // The writer made the variant the name promises, not a simpler one.
        const Bytes file = ReadFile(dir_.Path(name));
        const struct {
            const char* namePart;
            std::size_t offset;
            std::uint8_t value;
        } variants[] = {
            {"16.png", 24, 16},  // PNG bit depth
            {"-P.png", 25, 3},   // PNG colour type: palette
            {"rle8", 30, 1},     // BMP compression: BI_RLE8
            {"v5", 14, 124},     // BMP info header size
            {"interlaced", 28, 1},  // PNG interlace method: Adam7
        };
        for (const auto& variant : variants) {
            if (name.find(variant.namePart) != std::string::npos) {
                ASSERT_GT(file.size(), variant.offset);
                EXPECT_EQ(file[variant.offset], variant.value) << "at offset " << variant.offset;
            }
        }
        if (name.find("trns") != std::string::npos) {
            const std::string text(file.begin(), file.end());
            EXPECT_NE(text.find("tRNS"), std::string::npos) << "a palette with transparency";
        }
        WriteFile(output_, Bytes{});
        const ProcessResult result = Run(Zrdpatch(), {map_, dir_.Path(name), output_});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, LinesOf(Zrdpatch(), "Changed 0 of 8192 heights.\n"));
        EXPECT_EQ(ReadFile(output_), map.bytes());
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, IndependentWriterTest, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& writer) { return std::string(writer.param.name); });

// A bilevel picture can only say "low" or "high": a map of heights 0 and 31
// survives it.
TEST_F(PatchCommandLineTest, BilevelPictureKeepsLowAndHigh)
{
    REQUIRE_TOOL((std::vector<std::string>{kPython, "-c", "import PIL"}), "python3-pil");
    const MapBuilder bilevel = TestMap(2);
    WriteFile(map_, bilevel.bytes());
    ASSERT_EQ(Run(Zrdconv(), {map_, picture_}).status, 0);
    for (const char* name : {"pil-1.bmp", "pil-1.png"}) {
        SCOPED_TRACE(name);
        const std::string one = dir_.Path(name);
        ASSERT_EQ(RunProcess({kPython, "-c", kBilevelScript, picture_, one}).status, 0);
        const ProcessResult result = Run(Zrdpatch(), {map_, one, output_});
        EXPECT_EQ(result.out, LinesOf(Zrdpatch(), "Changed 0 of 8192 heights.\n"));
        EXPECT_EQ(ReadFile(output_), bilevel.bytes());
    }
}


}  // namespace
