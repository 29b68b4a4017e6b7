/*
 * Converts each UTF-16 argument into a UTF-8 string owned by `storage` and builds `narrow`, a
 * null-terminated pointer vector over those strings. It then hands that vector, with stdout, to
 * the run. Both arrays live until the run returns.
 */
#include "commands/command_line.h"

#ifdef _WIN32
#include <windows.h>

#include <memory>
#include <new>

#include "command_messages.h"

namespace zrdconv::detail {

int RunWithWideArguments(int argc, wchar_t** argv, Run run)
{
    static const char kNotUtf8[] = "\xFF";
    const std::size_t count = argc > 0 ? static_cast<std::size_t>(argc) : 0;
    // The extra slot holds the terminating null pointer. Nothrow allocation turns a memory
    // shortage into the usual message and status 1 instead of an exception.
    std::unique_ptr<std::unique_ptr<char[]>[]> storage(new (std::nothrow) std::unique_ptr<char[]>[count + 1]);
    std::unique_ptr<const char*[]> narrow(new (std::nothrow) const char*[count + 1]);
    if (!storage || !narrow) {
        (void)std::fputs(messages::kNoMemory, stdout);
        return 1;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // The first call only measures. With -1 the count includes the terminating null, and
        // WC_ERR_INVALID_CHARS makes it return 0 for invalid UTF-16.
        const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argv[i], -1, nullptr, 0, nullptr, nullptr);
        if (length <= 0) {
            narrow[i] = kNotUtf8;
            continue;
        }
        storage[i].reset(new (std::nothrow) char[static_cast<std::size_t>(length)]);
        if (!storage[i]) {
            (void)std::fputs(messages::kNoMemory, stdout);
            return 1;
        }
        // The second call fills the buffer. A count other than the measured one is treated like
        // invalid input.
        if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, argv[i], -1, storage[i].get(), length, nullptr,
                                nullptr) != length) {
            narrow[i] = kNotUtf8;
            continue;
        }
        narrow[i] = storage[i].get();
    }
    narrow[count] = nullptr;
    return run(argc, narrow.get(), stdout);
}

}  // namespace zrdconv::detail

#endif
