// The command-line contract of both commands as one table, run twice: in
// process (tests/commands/contract_run_test.cpp) and through the built
// executables (tests/commands/contract_cli_test.cpp), so that neither can
// drift from the other.
#ifndef ZRDCONV_TESTS_CONTRACT_CASES_H
#define ZRDCONV_TESTS_CONTRACT_CASES_H

#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

using Files = std::vector<std::pair<std::string, Bytes>>;  // name and contents, sorted by name

struct ContractCase {
    const char* name;
    const char* command;  // "ZRDCONV" or "ZRDPATCH"
    Files before;         // the folder's files before the run
    // The arguments; "@NAME" stands for the path of NAME in the folder, and
    // "@" for the folder itself.
    std::vector<std::string> args;
    bool reportFails;  // standard output is a full device
    int status;
    std::string out;  // lines ending in "\n"
    Files after;      // every file in the folder afterwards
};

std::vector<ContractCase> ContractCases();

// `arg` with "@" put in for the folder.
std::string ContractArgument(const std::string& arg, const std::string& folder);

// The folder's files and their contents, sorted by name.
Files FilesIn(const std::string& folder);

// Lays out `files` in `folder`.
void LayOut(const std::string& folder, const Files& files);

#endif
