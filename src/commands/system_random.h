// A number from the system's random source, for a seed nobody gave.
#ifndef ZRDCONV_COMMANDS_SYSTEM_RANDOM_H
#define ZRDCONV_COMMANDS_SYSTEM_RANDOM_H

#include <cstdint>

namespace zrdconv::detail {

// Sets `value` from the system's random source (getentropy, or rand_s on
// Windows). Returns false, `value` untouched, when the system gives none.
bool SystemRandom(std::uint32_t& value);

}  // namespace zrdconv::detail

#endif
