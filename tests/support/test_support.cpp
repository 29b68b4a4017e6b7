/*
 * Implements the shared test helpers: a terrain map image of seeded random bytes, the expected
 * 8-bit bitmap of a gray function, a directory removed on destruction, small file and
 * little-endian readers, and two ways to run a command. RunInProcess hands a run function a
 * scratch stream and reads it back. RunProcess forks, redirects the child's output into files
 * inside a TempDir and reads them after the child exits.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>


MapBuilder::MapBuilder(unsigned seed) : bytes_(kSize)
{
    // std::mt19937's sequence is fixed by the standard, so one seed gives the same bytes
    // everywhere; each byte keeps the low 8 bits of a 32-bit draw.
    std::mt19937 random(seed);
    for (auto& byte : bytes_) {
        byte = static_cast<std::uint8_t>(random());
    }
}

MapBuilder& MapBuilder::SetHeight(int column, int row, int height)
{
    // at() throws std::out_of_range rather than writing past kSize; for example, cell (127, 63) is
    // at 128 * 128 + 126 = 16510.
    auto& byte = bytes_.at(CellOffset(column, row));
    // For example, a byte of 0xA7 with height 5 becomes 0xA0 | 5 = 0xA5.
    byte = static_cast<std::uint8_t>((byte & 0xE0) | height);
    return *this;
}

MapBuilder& MapBuilder::SetSeaLevel(int seaLevel)
{
    bytes_.at(kSeaLevelAt) = static_cast<std::uint8_t>(seaLevel);
    return *this;
}

Bytes ExpectedBitmapOf(const std::function<int(int column, int row)>& grayOf)
{
    // The two headers of a 128 x 64, 8-bit file with a 256-entry palette.
    Bytes file = {
        'B',  'M',                   // bfType
        0x36, 0x24, 0x00, 0x00,      // bfSize 9270
        0x00, 0x00, 0x00, 0x00,      // bfReserved1, bfReserved2
        0x36, 0x04, 0x00, 0x00,      // bfOffBits 1078
        0x28, 0x00, 0x00, 0x00,      // biSize 40
        0x80, 0x00, 0x00, 0x00,      // biWidth 128
        0x40, 0x00, 0x00, 0x00,      // biHeight 64
        0x01, 0x00, 0x08, 0x00,      // biPlanes 1, biBitCount 8
        0x00, 0x00, 0x00, 0x00,      // biCompression
        0x00, 0x20, 0x00, 0x00,      // biSizeImage 8192
        0xC4, 0x0E, 0x00, 0x00,      // biXPelsPerMeter 3780
        0xC4, 0x0E, 0x00, 0x00,      // biYPelsPerMeter 3780
        0x00, 0x00, 0x00, 0x00,      // biClrUsed
        0x00, 0x00, 0x00, 0x00,      // biClrImportant
    };
    // There are 256 entries of four bytes (blue, green, red, reserved), 1024 bytes in all; with
    // the 54 header bytes this gives bfOffBits 1078.
    for (int level = 0; level < 256; ++level) {
        const auto gray = static_cast<std::uint8_t>(level);
        file.insert(file.end(), {gray, gray, gray, 0});
    }
    // Bottom line first: the picture's row 63 is the file's first row.
    for (int row = 63; row >= 0; --row) {
        // A row is 128 bytes, already a multiple of four, so it needs no padding; 64 rows give
        // 8192 bytes, and 1078 + 8192 = 9270.
        for (int column = 0; column < 128; ++column) {
            file.push_back(static_cast<std::uint8_t>(grayOf(column, row)));
        }
    }
    return file;
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/zrdconv-test-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so afterwards `pattern` holds the created
    // directory's name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed, so it is reported here together with a failed write.
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty range and so empty Bytes.
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path)
{
    struct stat status;
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &status) == 0;
}

std::uint32_t Le32(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes.at(offset)) | static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16 | static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24;
}

std::uint16_t Le16(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

namespace {

std::string ReadText(const std::string& path)
{
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

RunResult RunInProcess(RunFunction run, const char* name, const std::vector<std::string>& args)
{
    std::vector<const char*> argv = {name};
    for (const auto& arg : args) {
        argv.push_back(arg.c_str());
    }
    RunResult result;
    std::FILE* out = std::tmpfile();
    if (out == nullptr) {
        return result;
    }
    // argv holds exactly argc pointers, with no terminating null.
    result.status = run(static_cast<int>(argv.size()), argv.data(), out);
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) {
        result.out.push_back(static_cast<char>(c));
    }
    // A failing close overrides the run's own status with -1.
    if (std::fclose(out) != 0) {
        result.status = -1;
    }
    return result;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& stdoutPath)
{
    // `capture` lives until the function returns, so its files are read before it removes them.
    TempDir capture;
    const std::string outPath = stdoutPath.empty() ? capture.Path("stdout") : stdoutPath;
    const std::string errPath = capture.Path("stderr");

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child calls _exit, not exit, so no destructors or atexit handlers run in it (such as
        // the copied TempDir's). Exit 126 means a redirection failed and 127 means exec failed.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(126);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        throw std::runtime_error("waitpid failed");
    }
    ProcessResult result;
    // A child ended by a signal gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // When the caller gave a path, `out` stays empty.
    if (stdoutPath.empty()) {
        result.out = ReadText(outPath);
    }
    result.err = ReadText(errPath);
    return result;
}
