// The switches of ZRDGEN and ZRDEXPORT: each "/name" or "/name:value",
// after the paths, in any order, each at most once, exactly as written
// (case matters).
#ifndef ZRDCONV_COMMANDS_NAMED_SWITCHES_H
#define ZRDCONV_COMMANDS_NAMED_SWITCHES_H

#include <cstdio>

namespace zrdconv::detail {

struct SwitchRule {
    const char* name;  // "/scale"
    bool takesValue;   // "/scale:N" rather than "/r"
    // The value: a whole number from `low` to `high`, or, where `read` is
    // given, what it reads (a word), `badValue` the line for one it refuses.
    unsigned long low;
    unsigned long high;
    bool (*read)(const char* text, unsigned long& number);
    const char* badValue;
};

// Which of the `count` rules `argument` is, with `value` after its colon;
// -1 for none.
int SwitchOf(const SwitchRule* rules, int count, const char* argument, const char*& value);

// Reads the switches argv[first] to argv[argc - 1]: sets given[i] for each
// rule given and numbers[i] to its value. Returns -1 when every switch was
// read; otherwise prints the line of the first fault found to `out` (an
// unknown switch, one given twice, a value refused) and returns the status
// to end with.
int ReadSwitches(int argc, const char* const* argv, int first, const SwitchRule* rules, int count, bool* given,
                 unsigned long* numbers, std::FILE* out);

}  // namespace zrdconv::detail

#endif
