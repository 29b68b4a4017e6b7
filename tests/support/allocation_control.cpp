/*
 * Replaces the nothrow forms of operator new with a counter that can make one chosen allocation
 * return null, and records the largest size requested. FailAllocationAfter arms the counter,
 * Allocate counts it down on each request, and ResetAllocations disarms it. EachAllocationFailing
 * moves the failing position up by one allocation per run.
 */
#include "allocation_control.h"

#include <new>

namespace {
int allocationsUntilFailure = -1;  // negative: never fail
std::size_t largestAllocation = 0;
bool failed = false;
}  // namespace

void FailAllocationAfter(int count) { allocationsUntilFailure = count; }

void ResetAllocations()
{
    allocationsUntilFailure = -1;
    largestAllocation = 0;
    failed = false;
}

bool AllocationFailed() { return failed; }

std::size_t LargestAllocation() { return largestAllocation; }

// Resets before and after each attempt so the callbacks allocate with no failure armed. With count
// 2, the third allocation fails. The first run whose allocations all succeed ends the sweep, so
// the result equals that run's count, or `limit` if no run succeeded.
int EachAllocationFailing(const std::function<void()>& attempt, const std::function<void(int count)>& afterFailure,
                          const std::function<void()>& afterSuccess, int limit)
{
    int failures = 0;
    for (int count = 0; count < limit; ++count) {
        ResetAllocations();
        FailAllocationAfter(count);
        attempt();
        const bool allocationFailed = AllocationFailed();
        ResetAllocations();
        if (!allocationFailed) {
            afterSuccess();
            break;
        }
        ++failures;
        afterFailure(count);
    }
    return failures;
}

namespace {

void* Allocate(std::size_t size, void* (*allocate)(std::size_t))
{
    // The size is recorded before the failure check, so a refused request still counts toward
    // LargestAllocation.
    if (size > largestAllocation) {
        largestAllocation = size;
    }
    if (allocationsUntilFailure == 0) {
        // Disarming after the one failure lets every later allocation in the same run succeed.
        allocationsUntilFailure = -1;
        failed = true;
        return nullptr;
    }
    if (allocationsUntilFailure > 0) {
        --allocationsUntilFailure;
    }
    // An exception from the throwing allocator becomes null, as the noexcept nothrow forms
    // require.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

// Both nothrow forms: arrays, and single objects.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, [](std::size_t bytes) { return ::operator new[](bytes); });
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, [](std::size_t bytes) { return ::operator new(bytes); });
}
