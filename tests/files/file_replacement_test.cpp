#include <zrdconv/file_replacement.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

using namespace zrdconv;

namespace {

int Replace(const std::string& path, const Bytes& contents,
            FileReplacement::Durability durability = FileReplacement::kRecreatable)
{
    FileReplacement file;
    if (file.Open(path.c_str(), durability) != 0) {
        return -1;
    }
    if (file.Write(contents.data(), contents.size()) != 0) {
        return -1;
    }
    return file.Commit();
}

// How many descriptors the process has open.
std::size_t OpenDescriptors()
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class FileReplacementTest : public ::testing::Test {
protected:
    TempDir dir_;
    std::string path_ = dir_.Path("out.bmp");
    const Bytes old_ = Bytes(5000, 0x11);
    const Bytes new_ = Bytes(300, 0x22);
};

TEST_F(FileReplacementTest, NewContentsAppearOnlyAtCommit)
{
    for (const auto durability : {FileReplacement::kRecreatable, FileReplacement::kPrecious}) {
        WriteFile(path_, old_);
        FileReplacement file;
        ASSERT_EQ(file.Open(path_.c_str(), durability), 0);
        ASSERT_EQ(file.Write(new_.data(), new_.size()), 0);

        // Until the commit the old file is whole, and the new contents wait
        // in one hidden file named after it.
        EXPECT_EQ(ReadFile(path_), old_);
        const std::vector<std::string> during = Listing(dir_.Path(""));
        ASSERT_EQ(during.size(), 2u);
        EXPECT_EQ(during[0].rfind(".out.bmp.zrdconv-", 0), 0u) << during[0];
        EXPECT_EQ(during[0].size(), std::string(".out.bmp.zrdconv-XXXXXX").size());

        ASSERT_EQ(file.Commit(), 0);
        EXPECT_EQ(ReadFile(path_), new_);
        EXPECT_EQ(Listing(dir_.Path("")), std::vector<std::string>{"out.bmp"});
    }
}

TEST_F(FileReplacementTest, AbandonedOrFailedReplacementLeavesTheOldFileAndNothingElse)
{
    WriteFile(path_, old_);
    {
        FileReplacement file;
        ASSERT_EQ(file.Open(path_.c_str(), FileReplacement::kRecreatable), 0);
        ASSERT_EQ(file.Write(new_.data(), new_.size()), 0);
    }  // destroyed without a commit
    EXPECT_EQ(ReadFile(path_), old_);
    EXPECT_EQ(Listing(dir_.Path("")), std::vector<std::string>{"out.bmp"});

    // The rename fails when a non-empty folder has taken the target's
    // place: the commit reports it and removes its temporary file.
    FileReplacement file;
    ASSERT_EQ(file.Open(path_.c_str(), FileReplacement::kRecreatable), 0);
    ASSERT_EQ(file.Write(new_.data(), new_.size()), 0);
    ASSERT_EQ(std::remove(path_.c_str()), 0);
    std::filesystem::create_directory(path_);
    WriteFile(path_ + "/inside", old_);
    EXPECT_EQ(file.Commit(), -1);
    EXPECT_EQ(Listing(dir_.Path("")), std::vector<std::string>{"out.bmp"});
    EXPECT_EQ(ReadFile(path_ + "/inside"), old_);
}

TEST_F(FileReplacementTest, LinksStayLinksAndTheirTargetsAreReplaced)
{
    struct Case {
        const char* name;
        const char* linkTarget;  // as written in the link
        const char* targetFile;  // where that lands, from the test folder
        bool targetExists;
    };
    const Case cases[] = {
        {"absolute link to a file", "", "target.bmp", true},
        {"relative link into another folder", "../b/target.bmp", "b/target.bmp", true},
        {"dangling link", "missing.bmp", "a/missing.bmp", false},
        {"link to a link", "second-link", "target.bmp", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir dir;
        std::filesystem::create_directories(dir.Path("a"));
        std::filesystem::create_directories(dir.Path("b"));
        const std::string target = dir.Path(test.targetFile);
        if (test.targetExists) {
            WriteFile(target, old_);
            ASSERT_EQ(chmod(target.c_str(), 0604), 0);
        }
        std::string linkTarget = test.linkTarget;
        if (linkTarget.empty()) {
            linkTarget = target;
        } else if (linkTarget == "second-link") {
            ASSERT_EQ(symlink(target.c_str(), dir.Path("a/second-link").c_str()), 0);
        }
        const std::string link = dir.Path("a/link.bmp");
        ASSERT_EQ(symlink(linkTarget.c_str(), link.c_str()), 0);

        ASSERT_EQ(Replace(link, new_), 0);
        struct stat status;
        ASSERT_EQ(lstat(link.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link is still a link";
        EXPECT_EQ(ReadFile(target), new_);
        if (test.targetExists) {
            EXPECT_EQ(ModeOf(target), 0604u);
        }
    }
}

TEST_F(FileReplacementTest, PermissionsAreKeptOrComeFromTheUmask)
{
    WriteFile(path_, old_);
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    ASSERT_EQ(Replace(path_, new_), 0);
    EXPECT_EQ(ModeOf(path_), 0640u);

    const mode_t previous = umask(022);
    const std::string fresh = dir_.Path("new.bmp");
    const int result = Replace(fresh, new_);
    (void)umask(027);
    const std::string restricted = dir_.Path("restricted.bmp");
    const int restrictedResult = Replace(restricted, new_);
    (void)umask(previous);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(restrictedResult, 0);
    EXPECT_EQ(ModeOf(fresh), 0644u);
    EXPECT_EQ(ModeOf(restricted), 0640u);
}

TEST_F(FileReplacementTest, DevicesAreWrittenDirectly)
{
    struct Case {
        const char* path;
        int result;
    };
    for (const Case& test : {Case{"/dev/null", 0}, Case{"/dev/full", -1}}) {
        SCOPED_TRACE(test.path);
        FileReplacement file;
        ASSERT_EQ(file.Open(test.path, FileReplacement::kPrecious), 0);
        const int written = file.Write(new_.data(), new_.size());
        const int committed = file.Commit();
        EXPECT_EQ(written == 0 && committed == 0 ? 0 : -1, test.result);
        struct stat status;
        ASSERT_EQ(stat(test.path, &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
    }
}

// A FIFO anywhere is written, not replaced: whoever reads it gets the
// bytes, and it stays a FIFO.
TEST_F(FileReplacementTest, FifoOutsideDevIsWrittenDirectly)
{
    const std::string fifo = dir_.Path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading and writing here, so that opening it to write
    // does not wait for a reader; what it holds is read back below.
    const int reader = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(Replace(fifo, new_, FileReplacement::kPrecious), 0);
    Bytes got(new_.size() + 1, 0);
    EXPECT_EQ(read(reader, got.data(), got.size()), static_cast<ssize_t>(new_.size()));
    got.resize(new_.size());
    EXPECT_EQ(got, new_);
    EXPECT_EQ(close(reader), 0);
    struct stat status;
    ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(Listing(dir_.Path("")), std::vector<std::string>{"pipe"});
}

// Links that lead round in a loop name no file: nothing is written, and
// the links stay as they were.
TEST_F(FileReplacementTest, LoopOfLinksFailsAndStays)
{
    ASSERT_EQ(symlink("b", dir_.Path("a").c_str()), 0);
    ASSERT_EQ(symlink("a", dir_.Path("b").c_str()), 0);
    EXPECT_EQ(Replace(dir_.Path("a"), new_), -1);
    EXPECT_EQ(Listing(dir_.Path("")), (std::vector<std::string>{"a", "b"}));
    char target[8] = {};
    EXPECT_EQ(readlink(dir_.Path("a").c_str(), target, sizeof target - 1), 1);
    EXPECT_STREQ(target, "b");
}

// An existing file whose path leaves no room for the temporary file's
// longer name beside it (the path limit is 4096 bytes) is written in place.
TEST_F(FileReplacementTest, PathTooLongForTheTemporaryNameIsWrittenInPlace)
{
    std::string folder = dir_.Path("");
    while (folder.size() < 4000) {
        folder += std::string(200, 'd') + "/";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder.size();
    }
    const std::string path = folder + std::string(4090 - folder.size(), 'f');
    ASSERT_EQ(path.size(), 4090u);
    WriteFile(path, old_);
    ASSERT_EQ(ReadFile(path), old_);
    EXPECT_EQ(Replace(path, new_), 0);
    EXPECT_EQ(ReadFile(path), new_);
    EXPECT_EQ(Listing(folder), std::vector<std::string>{path.substr(folder.size())});
}

TEST_F(FileReplacementTest, PathsThatCannotBeWrittenFailWithoutATrace)
{
    for (const std::string& path : {dir_.Path("missing-dir/out.bmp"), dir_.Path("")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Replace(path, new_), -1);
        EXPECT_EQ(Listing(dir_.Path("")), std::vector<std::string>{});
    }
}

// A name of 250 bytes leaves no room for the temporary file's prefix and
// suffix: the temporary name is shortened to fit the file system's limit.
TEST_F(FileReplacementTest, LongNamesAreWritten)
{
    const std::string name(250, 'n');
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "over an old file" : "a new file");
        if (exists) {
            WriteFile(dir_.Path(name), old_);
        }
        ASSERT_EQ(Replace(dir_.Path(name), new_), 0);
        EXPECT_EQ(ReadFile(dir_.Path(name)), new_);
        EXPECT_EQ(Listing(dir_.Path("")), std::vector<std::string>{name});
    }
}

// Opening again drops the first replacement, its file and its descriptor;
// a commit after a failed write fails, whatever the caller does next, and
// leaves the old file.
TEST_F(FileReplacementTest, ReopeningAndFailedWritesLeaveNothingBehind)
{
    const std::string other = dir_.Path("other.bmp");
    WriteFile(path_, old_);
    const std::size_t descriptors = OpenDescriptors();
    {
        FileReplacement file;
        ASSERT_EQ(file.Open(path_.c_str(), FileReplacement::kRecreatable), 0);
        ASSERT_EQ(file.Write(new_.data(), new_.size()), 0);
        ASSERT_EQ(file.Open(other.c_str(), FileReplacement::kRecreatable), 0);
        EXPECT_EQ(OpenDescriptors(), descriptors + 1);
        ASSERT_EQ(file.Write(new_.data(), new_.size()), 0);
        ASSERT_EQ(file.Commit(), 0);
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(ReadFile(path_), old_);
    EXPECT_EQ(ReadFile(other), new_);
    EXPECT_EQ(Listing(dir_.Path("")), (std::vector<std::string>{"other.bmp", "out.bmp"}));

    // A write that the file size limit cuts short fails (EFBIG, with the
    // signal ignored); the commit after it must fail too.
    struct rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous;
    limited.rlim_cur = 100;
    FileReplacement file;
    ASSERT_EQ(file.Open(path_.c_str(), FileReplacement::kPrecious), 0);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int written = file.Write(new_.data(), new_.size());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);
    (void)std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(written, -1);
    EXPECT_EQ(file.Write(new_.data(), 1), -1) << "a write after a failed one fails too";
    EXPECT_EQ(file.Commit(), -1);
    EXPECT_EQ(ReadFile(path_), old_);
    EXPECT_EQ(Listing(dir_.Path("")), (std::vector<std::string>{"other.bmp", "out.bmp"}));
}

// A replaced file keeps its owner and its setuid, setgid and sticky bits,
// where the process may set them (root may).
TEST_F(FileReplacementTest, OwnerAndSpecialBitsAreKept)
{
    if (geteuid() != 0) {
        if (std::getenv("CI") != nullptr) {
            FAIL() << "CI runs the tests as root";
        }
        GTEST_SKIP() << "needs root to give a file to another owner";
    }
    for (const mode_t mode : {mode_t{02640}, mode_t{04755}, mode_t{01604}}) {
        SCOPED_TRACE(::testing::Message() << std::oct << mode);
        WriteFile(path_, old_);
        ASSERT_EQ(chown(path_.c_str(), 1234, 4321), 0);
        ASSERT_EQ(chmod(path_.c_str(), mode), 0);
        ASSERT_EQ(Replace(path_, new_), 0);
        struct stat status;
        ASSERT_EQ(stat(path_.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 1234u);
        EXPECT_EQ(status.st_gid, 4321u);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(ReadFile(path_), new_);
    }
}

// A regular file that is written directly (one under /dev, such as a file
// in /dev/shm) loses its old tail: it holds exactly the new contents.
TEST_F(FileReplacementTest, DirectWritesTruncate)
{
    const std::string shared = "/dev/shm/zrdconv-test-" + std::to_string(getpid());
    if (!std::filesystem::is_directory("/dev/shm")) {
        GTEST_SKIP() << "no /dev/shm";
    }
    WriteFile(shared, old_);
    ASSERT_EQ(ReadFile(shared), old_);
    const int result = Replace(shared, new_);
    const Bytes contents = ReadFile(shared);
    (void)std::remove(shared.c_str());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(contents, new_);
}

}  // namespace
