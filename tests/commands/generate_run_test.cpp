// ZRDGEN's run in process, where allocations can be made to fail: each
// failing allocation is reported as "Error: Not enough memory." and leaves
// what stood at the output path as it was.
#include "commands/generate_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_control.h"
#include "test_support.h"

using namespace zrdconv;

namespace {

TEST(GenerateRunTest, EveryAllocationFailureIsReportedAndChangesNothing)
{
    TempDir dir;
    const std::string output = dir.Path("out.zrd");
    const Bytes previous = {'o', 'l', 'd'};
    for (const std::vector<std::string>& switches :
         {std::vector<std::string>{"/seed:3", "/mirror:xy"}, std::vector<std::string>{"/flat:4"}}) {
        // The output path comes first, followed by the switches, as ZRDGEN requires.
        std::vector<std::string> args = {output};
        args.insert(args.end(), switches.begin(), switches.end());
        WriteFile(output, previous);
        // The clean run starts over an existing file, just as every failing run does, and its
        // bytes become the reference for the final callback.
        const RunResult clean = RunInProcess(RunGenerate, "ZRDGEN", args);
        ASSERT_EQ(clean.status, 0) << clean.out;
        const Bytes written = ReadFile(output);
        RunResult result;
        const int failures = EachAllocationFailing(
            [&] {
                // The old bytes are restored before each run, so every failure is judged against
                // the same previous file.
                WriteFile(output, previous);
                result = RunInProcess(RunGenerate, "ZRDGEN", args);
            },
            [&](int count) {
                // Per the trace, this callback sees the run in which allocation count + 1 fails.
                SCOPED_TRACE(::testing::Message() << switches[0] << ": allocation " << count + 1 << " fails");
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.out, "Error: Not enough memory.\n");
                EXPECT_EQ(ReadFile(output), previous);
                EXPECT_EQ(Listing(dir.Path("")), std::vector<std::string>{"out.zrd"});
            },
            [&] {
                EXPECT_EQ(result.status, 0);
                EXPECT_EQ(ReadFile(output), written);
            });
        // If the count were zero, no failure would have been injected and the checks above would
        // prove nothing.
        EXPECT_GT(failures, 0) << "the run allocates";
    }
}

}  // namespace
