/*
 * Wraps fclose, close and fsync at link time so that a test can make the next call of each one
 * report EIO. Each wrapper makes the real call first. Then, if its one-shot flag is set, it clears
 * the flag and replaces the result. FailNextClose and FailNextSync set the flags, and
 * ClearCloseFailures clears all three.
 */
#include "io_failure.h"

#include <cerrno>
#include <cstdio>

namespace {
bool failNextStreamClose = false;
bool failNextDescriptorClose = false;
bool failNextSync = false;
}  // namespace

// Sets only the chosen call's flag, so a stream close and a descriptor close can be armed
// independently.
void FailNextClose(CloseCall call)
{
    (call == CloseCall::kStreamClose ? failNextStreamClose : failNextDescriptorClose) = true;
}

void FailNextSync() { failNextSync = true; }

void ClearCloseFailures() { failNextStreamClose = failNextDescriptorClose = failNextSync = false; }

extern "C" {
int __real_fclose(std::FILE* stream);  // NOLINT(bugprone-reserved-identifier): the linker's name
int __real_close(int fd);              // NOLINT(bugprone-reserved-identifier)
int __real_fsync(int fd);              // NOLINT(bugprone-reserved-identifier)

int __wrap_fclose(std::FILE* stream)  // NOLINT(bugprone-reserved-identifier)
{
    // The real close runs first, so the stream is released even when failure is reported. Clearing
    // the flag means only one call fails.
    const int result = __real_fclose(stream);
    if (failNextStreamClose) {
        failNextStreamClose = false;
        errno = EIO;
        return EOF;
    }
    return result;
}

int __wrap_close(int fd)  // NOLINT(bugprone-reserved-identifier)
{
    const int result = __real_close(fd);
    if (failNextDescriptorClose) {
        failNextDescriptorClose = false;
        errno = EIO;
        return -1;
    }
    return result;
}

int __wrap_fsync(int fd)  // NOLINT(bugprone-reserved-identifier)
{
    const int result = __real_fsync(fd);
    if (failNextSync) {
        failNextSync = false;
        errno = EIO;
        return -1;
    }
    return result;
}
}
