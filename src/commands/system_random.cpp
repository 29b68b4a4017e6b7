/*
 * Fills a 32-bit value from the operating system's random source, rand_s on Windows and getentropy
 * elsewhere, and reports failure without touching the value.
 */
#ifdef _WIN32
#define _CRT_RAND_S  // rand_s, the system's random source, from <stdlib.h>
#include <stdlib.h>
#else
#include <unistd.h>
#endif

#include "commands/system_random.h"

namespace zrdconv::detail {

bool SystemRandom(std::uint32_t& value)
{
#ifdef _WIN32
    unsigned int number = 0;
    if (rand_s(&number) != 0) {
        return false;
    }
    value = number;
#else
    std::uint32_t number = 0;
    // Either getentropy fills all four bytes or it returns nonzero.
    if (getentropy(&number, sizeof number) != 0) {
        return false;
    }
    value = number;
#endif
    return true;
}

}  // namespace zrdconv::detail
