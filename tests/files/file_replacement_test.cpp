#include <zrdconv/file_replacement.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

TEST_F(FileReplacementTest, PathsThatCannotBeWrittenFailWithoutATrace)
{
    for (const std::string& path : {dir_.Path("missing-dir/out.bmp"), dir_.Path("")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Replace(path, new_), -1);
        EXPECT_EQ(Listing(dir_.Path("")), std::vector<std::string>{});
    }
}

}  // namespace
