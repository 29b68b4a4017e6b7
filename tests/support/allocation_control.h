// Control over the library's allocations, which all go through the nothrow
// allocators: the test program replaces them to make one fail, and to tell
// how large the largest one was.
#ifndef ZRDCONV_TESTS_ALLOCATION_CONTROL_H
#define ZRDCONV_TESTS_ALLOCATION_CONTROL_H

#include <cstddef>
#include <functional>

// The allocation after `count` more succeed fails (0: the next one).
void FailAllocationAfter(int count);
// No failures, and the largest allocation seen is forgotten.
void ResetAllocations();
std::size_t LargestAllocation();
// Whether an allocation was made to fail since the last reset.
bool AllocationFailed();

// Runs `attempt()` again and again, its first allocation made to fail in
// the first run, its second in the second, and so on: `afterFailure(count)`
// follows each run in which allocation `count + 1` failed, and `afterSuccess()`
// the first run that made no more allocations than it was let, which ends
// the sweep. Returns how many runs had an allocation fail (at most
// `limit`).
int EachAllocationFailing(const std::function<void()>& attempt, const std::function<void(int count)>& afterFailure,
                          const std::function<void()>& afterSuccess, int limit = 10000);

#endif
