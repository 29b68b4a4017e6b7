/*
 * Matches each argument after the paths against a table of switch rules and reads any value,
 * either with the rule's own reader or as a bounded decimal number. ReadSwitches walks the
 * arguments once and stops at the first unknown, repeated or refused switch, printing its line.
 * The given and numbers arrays are indexed like the rules, so the caller sizes both to count and
 * starts given all false.
 */
#include "commands/named_switches.h"

#include <cstring>

#include "commands/command_output.h"
#include "command_messages.h"

namespace zrdconv::detail {

namespace {

// A switch's value: a whole number from `low` to `high`, digits only.
bool ReadWhole(const char* text, unsigned long low, unsigned long high, unsigned long& number)
{
    // An empty value, as in "/scale:", is refused.
    if (*text == '\0') {
        return false;
    }
    unsigned long long value = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(*text - '0');
        // Refused as soon as the digits so far pass high: with high 8, "12" fails at its second
        // digit.
        if (value > high) {
            return false;
        }
    }
    number = static_cast<unsigned long>(value);
    // The low bound is checked only at the end, since leading digits may still lie below it: "05"
    // with low 1 reads as 5 and is kept.
    return number >= low;
}

}  // namespace


int SwitchOf(const SwitchRule* rules, int count, const char* argument, const char*& value)
{
    for (int which = 0; which < count; ++which) {
        const SwitchRule& rule = rules[which];
        const std::size_t length = std::strlen(rule.name);
        // A name that is only the start of the argument fits just when a colon or the end follows
        // it, so "/r" does not take "/rx"; the first rule that fits wins.
        if (std::strncmp(argument, rule.name, length) != 0) {
            continue;
        }
        if (rule.takesValue ? argument[length] == ':' : argument[length] == '\0') {
            value = argument + length + (rule.takesValue ? 1 : 0);
            return which;
        }
    }
    return -1;
}

int ReadSwitches(int argc, const char* const* argv, int first, const SwitchRule* rules, int count, bool* given,
                 unsigned long* numbers, std::FILE* out)
{
    char line[messages::kLineSize];
    for (int at = first; at < argc; ++at) {
        const char* value = nullptr;
        const int which = SwitchOf(rules, count, argv[at], value);
        if (which < 0) {
            // printf's format: an argument may be longer than a line.
            return Finish(out, std::fprintf(out, messages::kUnknownSwitchFormat, argv[at]) >= 0, 1);
        }
        const SwitchRule& rule = rules[which];
        // The given array doubles as the record of repeats, which is why it must start all false.
        if (given[which]) {
            messages::SwitchTwiceLine(rule.name, line, sizeof line);
            return Fail(out, line);
        }
        given[which] = true;
        if (!rule.takesValue) {
            continue;
        }
        // A rule with its own reader prints its fixed badValue line; a numeric rule gets a line
        // naming its range.
        if (rule.read != nullptr) {
            if (!rule.read(value, numbers[which])) {
                return Fail(out, rule.badValue);
            }
        } else if (!ReadWhole(value, rule.low, rule.high, numbers[which])) {
            messages::SwitchRangeLine(rule.name, rule.low, rule.high, line, sizeof line);
            return Fail(out, line);
        }
    }
    // Returns -1 for no fault; any other result is the status to end with.
    return -1;
}

}  // namespace zrdconv::detail
