#include "allocation_control.h"

#include <new>

namespace {
int allocationsUntilFailure = -1;  // negative: never fail
std::size_t largestAllocation = 0;
}  // namespace

void FailAllocationAfter(int count) { allocationsUntilFailure = count; }

void ResetAllocations()
{
    allocationsUntilFailure = -1;
    largestAllocation = 0;
}

std::size_t LargestAllocation() { return largestAllocation; }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (size > largestAllocation) {
        largestAllocation = size;
    }
    if (allocationsUntilFailure == 0) {
        return nullptr;
    }
    if (allocationsUntilFailure > 0) {
        --allocationsUntilFailure;
    }
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
