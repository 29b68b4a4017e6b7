// The temporary file that a replacement writes before it takes the
// target's place: "." + the target's name (cut short so that the whole
// stays within a file system's 255-byte limit) + ".zrdconv-" + six random
// letters or digits, in the target's folder.
#ifndef ZRDCONV_FILES_TEMP_NAME_H
#define ZRDCONV_FILES_TEMP_NAME_H

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zrdconv::detail {

constexpr char kTempInfix[] = ".zrdconv-";
constexpr std::size_t kRandomLetters = 6;
constexpr std::size_t kMaxBaseName = 200;
constexpr int kNameAttempts = 100;

// Random enough to make a clash unlikely; the exclusive create makes a clash
// harmless, and the next attempt picks another name.
class NameSource {
public:
    explicit NameSource(std::uint64_t seed) : state_(seed) {}

    template <typename Char>
    void Fill(Char* letters)
    {
        static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::uint64_t bits = Next();
        for (std::size_t i = 0; i < kRandomLetters; ++i) {
            letters[i] = static_cast<Char>(kAlphabet[bits % 62]);
            bits /= 62;
        }
    }

private:
    std::uint64_t Next()  // splitmix64
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
};

template <typename Char>
constexpr bool IsSeparator(Char c)
{
#ifdef _WIN32
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

// Where the last separator of `path` ends: the start of its last name.
template <typename Char>
std::size_t BaseNameStart(const Char* path, std::size_t length)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (IsSeparator(path[i])) {
            start = i + 1;
        }
    }
    return start;
}

// Writes into `temp` the temporary name for `target` and returns the offset
// of its random letters, or 0 when it would not fit in `capacity`.
template <typename Char>
std::size_t TempNameFor(const Char* target, Char* temp, std::size_t capacity)
{
    std::size_t length = 0;
    while (target[length] != 0) {
        ++length;
    }
    const std::size_t baseStart = BaseNameStart(target, length);
    std::size_t baseLength = length - baseStart;
    if (baseLength > kMaxBaseName) {
        baseLength = kMaxBaseName;
    }
    const std::size_t infixLength = sizeof kTempInfix - 1;
    const std::size_t total = baseStart + 1 + baseLength + infixLength + kRandomLetters;
    if (total + 1 > capacity) {
        return 0;
    }
    Char* out = temp;
    for (std::size_t i = 0; i < baseStart; ++i) {
        *out++ = target[i];
    }
    *out++ = '.';
    for (std::size_t i = 0; i < baseLength; ++i) {
        *out++ = target[baseStart + i];
    }
    for (std::size_t i = 0; i < infixLength; ++i) {
        *out++ = static_cast<Char>(kTempInfix[i]);
    }
    temp[total] = 0;
    return static_cast<std::size_t>(out - temp);
}

inline std::uint64_t Seed(const void* object, std::uint64_t processId)
{
    static std::atomic<std::uint64_t> counter{0};
    return processId * 0x100000001B3ull ^ reinterpret_cast<std::uintptr_t>(object) ^ (++counter << 48);
}

}  // namespace zrdconv::detail

#endif
