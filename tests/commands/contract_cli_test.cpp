// The command-line contract through the built executables: standard output
// byte for byte, nothing on standard error, the exit status and every file
// in the folder afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "cli_support.h"
#include "contract_cases.h"
#include "test_support.h"

namespace {

TEST(ContractCommandLineTest, EveryCaseOfTheContract)
{
    for (const ContractCase& test : ContractCases()) {
        SCOPED_TRACE(test.name);
        if (test.reportFails && UnderRunner()) {
            continue;  // /dev/full as the program's own standard output is Linux's
        }
        TempDir dir;
        const std::string folder = dir.Path("work");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        LayOut(folder, test.before);
        const std::string executable = std::strcmp(test.command, "ZRDCONV") == 0
                                           ? ExecutableFrom("ZRDCONV_EXE", ZRDCONV_EXE)
                                           : ExecutableFrom("ZRDPATCH_EXE", ZRDPATCH_EXE);
        std::vector<std::string> argv = CommandFor(executable);
        for (const std::string& arg : test.args) {
            argv.push_back(ContractArgument(arg, folder));
        }
        const ProcessResult result = RunProcess(argv, test.reportFails ? "/dev/full" : "");
        EXPECT_EQ(result.status, test.status);
        if (!test.reportFails) {
            EXPECT_EQ(result.out, LinesOf(executable, test.out));
        }
        EXPECT_EQ(result.err, "") << "nothing goes to standard error";
        EXPECT_EQ(FilesIn(folder), test.after);
    }
}

}  // namespace
