// Fixtures and helpers shared by the tests.
#ifndef ZRDCONV_TEST_SUPPORT_H
#define ZRDCONV_TEST_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A terrain map image built in memory. Every byte starts random, so a
// reader that looks at a byte it should ignore gives wrong heights. The
// offsets are written out here from the file layout, independently of the
// reader's constants.
class MapBuilder {
public:
    static constexpr std::size_t kSize = 40988;
    static constexpr std::size_t kSeaLevelAt = 39374;
    static std::size_t CellOffset(int column, int row) { return static_cast<std::size_t>(128 * (column + 1) + 2 * row); }

    explicit MapBuilder(unsigned seed = 1);

    // Sets the low five bits of the cell's first byte, keeping the random
    // top bits and second byte.
    MapBuilder& SetHeight(int column, int row, int height);
    template <typename HeightOf>
    MapBuilder& SetHeights(HeightOf heightOf)
    {
        for (int column = 0; column < 128; ++column) {
            for (int row = 0; row < 64; ++row) {
                SetHeight(column, row, heightOf(column, row));
            }
        }
        return *this;
    }
    MapBuilder& SetSeaLevel(int seaLevel);

    Bytes& bytes() { return bytes_; }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// The 9270-byte file the converter must write for a 128 x 64 picture whose
// gray at (column, row), row 0 at the top, is grayOf(column, row).
Bytes ExpectedBitmapOf(const std::function<int(int column, int row)>& grayOf);

// A fresh directory, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The names in `folder`, sorted.
std::vector<std::string> Listing(const std::string& folder);

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);  // empty when it cannot be read
bool Exists(const std::string& path);
std::uint32_t Le32(const Bytes& bytes, std::size_t offset);
std::uint16_t Le16(const Bytes& bytes, std::size_t offset);

struct ProcessResult {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// A command's run called in-process, as `name args...`, with what it
// printed; the status is -1 when no scratch stream could be had.
struct RunResult {
    int status = -1;
    std::string out;
};
using RunFunction = int (*)(int argc, const char* const* argv, std::FILE* out);
RunResult RunInProcess(RunFunction run, const char* name, const std::vector<std::string>& args);

// Runs argv[0] with the arguments, standard input from /dev/null.
// Standard output goes to `stdoutPath` when it is given (and is then not
// captured), otherwise to `out`.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& stdoutPath = "");

#endif
