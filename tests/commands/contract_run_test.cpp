// The command-line contract, in process: the runs of both commands called
// as their mains call them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "commands/conversion_run.h"
#include "commands/patch_run.h"
#include "contract_cases.h"
#include "test_support.h"

namespace {

TEST(ContractRunTest, EveryCaseOfTheContract)
{
    for (const ContractCase& test : ContractCases()) {
        SCOPED_TRACE(test.name);
        TempDir dir;
        const std::string folder = dir.Path("work");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        LayOut(folder, test.before);
        std::vector<std::string> args;
        for (const std::string& arg : test.args) {
            args.push_back(ContractArgument(arg, folder));
        }
        // Any command other than ZRDCONV is taken as the patch command, so test.command alone
        // decides which run is called.
        const RunFunction run = std::strcmp(test.command, "ZRDCONV") == 0 ? zrdconv::RunConversion : zrdconv::RunPatch;
        RunResult result;
        // A case whose report must fail gives the run /dev/full itself as its report stream, where
        // every write fails on Linux, instead of the stream RunInProcess would supply.
        if (test.reportFails) {
            std::FILE* full = std::fopen("/dev/full", "w");
            ASSERT_NE(full, nullptr);
            // argv[0] is the command name, as a main would pass it; the pointers borrow from args,
            // which lives until the end of this loop pass.
            std::vector<const char*> argv = {test.command};
            for (const std::string& arg : args) {
                argv.push_back(arg.c_str());
            }
            result.status = run(static_cast<int>(argv.size()), argv.data(), full);
            (void)std::fclose(full);  // its failure is the point
        } else {
            result = RunInProcess(run, test.command, args);
        }
        EXPECT_EQ(result.status, test.status);
        EXPECT_EQ(result.out, test.out);
        EXPECT_EQ(FilesIn(folder), test.after);
    }
}

}  // namespace
