// Control over the library's allocations, which all go through the nothrow
// allocators: the test program replaces them to make one fail, and to tell
// how large the largest one was.
#ifndef ZRDCONV_TESTS_ALLOCATION_CONTROL_H
#define ZRDCONV_TESTS_ALLOCATION_CONTROL_H

#include <cstddef>

// The allocation after `count` more succeed fails (0: the next one).
void FailAllocationAfter(int count);
// No failures, and the largest allocation seen is forgotten.
void ResetAllocations();
std::size_t LargestAllocation();
// Whether an allocation was made to fail since the last reset.
bool AllocationFailed();

#endif
