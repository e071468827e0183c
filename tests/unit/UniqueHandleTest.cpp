/*
 * Checks the owning wrapper unique_any, and on Windows the handle types built for files and
 * mutexes. The portable tests use close functions that only append to the shared list `closed`, so
 * a test can tell what was closed, how often and in what order. The UniqueAny fixture empties that
 * list before each test. The Windows tests use real kernel objects and ask the system, or a second
 * thread, what became of them.
 */
#include "util/UniqueHandle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace
{
// What the fake close functions were given, in order.
std::vector<std::intptr_t> closed;

void close_number(int value)
{
    closed.push_back(value);
}
void close_pointer(void* value)
{
    closed.push_back(reinterpret_cast<std::intptr_t>(value));
}

using owned_number = unique_any<int, close_number, -1>;
using owned_pointer = unique_any<void*, close_pointer>;
// As a file handle is: null is a value like any other, all bits set is none.
using owned_file_like = unique_any<void*, close_pointer, std::intptr_t{-1}>;

// Makes a pointer out of a number. It is only compared and recorded, never dereferenced.
void* pointer(std::intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

class UniqueAny : public testing::Test
{
  protected:
    // The list is a global that outlives each test, so closings left from an earlier one would
    // upset the comparisons.
    void SetUp() override { closed.clear(); }
};

TEST_F(UniqueAny, HoldsNothingUntilGivenAValueOtherThanItsEmptyOne)
{
    EXPECT_FALSE(owned_pointer());
    EXPECT_FALSE(owned_pointer(nullptr));
    // Each temporary dies before the next statement runs, so the list grows in the order of these
    // checks: -1 here, 0 for the null file-like value, then 0 and 7 for the numbers.
    EXPECT_TRUE(owned_pointer(pointer(-1)));
    EXPECT_FALSE(owned_file_like());
    EXPECT_EQ(owned_file_like().get(), pointer(-1));
    EXPECT_FALSE(owned_file_like(pointer(-1)));
    EXPECT_TRUE(owned_file_like(nullptr));
    EXPECT_FALSE(owned_number());
    EXPECT_TRUE(owned_number(0));
    EXPECT_EQ(owned_number(7).get(), 7);
    // Only what was held is closed: 0 and null were values there, -1 and all bits set were not.
    EXPECT_EQ(closed, (std::vector<std::intptr_t>{-1, 0, 0, 7}));
}

TEST_F(UniqueAny, ClosesWhatItHoldsOnceWhenItGoes)
{
    {
        const owned_number number(3);
        EXPECT_TRUE(closed.empty());
    }
    EXPECT_EQ(closed, std::vector<std::intptr_t>{3});
}

TEST_F(UniqueAny, ReleaseGivesTheValueUpWithoutClosingIt)
{
    {
        // After release the wrapper is back at its empty value, -1, so leaving the scope has
        // nothing to close.
        owned_number number(3);
        EXPECT_EQ(number.release(), 3);
        EXPECT_FALSE(number);
        EXPECT_EQ(number.get(), -1);
    }
    EXPECT_TRUE(closed.empty());
}

TEST_F(UniqueAny, ResetClosesTheOldValueAndKeepsTheNewOne)
{
    owned_number number(3);
    number.reset(4);
    EXPECT_EQ(closed, std::vector<std::intptr_t>{3});
    EXPECT_EQ(number.get(), 4);
    number.reset();
    EXPECT_FALSE(number);
    // Replacing an empty wrapper's value closes nothing, and 5 is still held when the list is
    // compared, so only 3 and 4 are in it.
    number.reset(5);
    EXPECT_EQ(closed, (std::vector<std::intptr_t>{3, 4}));
}

TEST_F(UniqueAny, AMoveHandsTheValueOverAndClosesOnlyWhatItReplaces)
{
    {
        owned_number first(3);
        owned_number second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), 3);

        owned_number third(4);
        // The 4 that third held is closed at once, while 3 passes on unclosed and leaves second
        // empty.
        third = std::move(second);
        EXPECT_EQ(closed, std::vector<std::intptr_t>{4});
        EXPECT_FALSE(second);
        EXPECT_EQ(third.get(), 3);

        // Moving a wrapper onto itself must neither close the value nor lose it.
        auto& same = third;
        third = std::move(same);
        EXPECT_EQ(third.get(), 3);
        EXPECT_EQ(closed, std::vector<std::intptr_t>{4});
    }
    // Three wrappers went out of scope, but only third still held a value, so 3 is closed once.
    EXPECT_EQ(closed, (std::vector<std::intptr_t>{4, 3}));
}

TEST_F(UniqueAny, PutClosesWhatItHeldAndOwnsWhatIsWrittenThere)
{
    {
        // put() closes 8 and hands out the address of the emptied slot, as calls with an output
        // parameter need; what is written there is closed at the end of the scope.
        owned_pointer owner(pointer(8));
        *owner.put() = pointer(16);
        EXPECT_EQ(closed, std::vector<std::intptr_t>{8});
        EXPECT_EQ(owner.get(), pointer(16));
    }
    EXPECT_EQ(closed, (std::vector<std::intptr_t>{8, 16}));
}

#ifdef _WIN32
// What CreateFileW gives on failure is no file; what other calls give on failure is no handle.
TEST(UniqueFile, HoldsNothingForTheValueCreateFileGivesOnFailure)
{
    EXPECT_EQ(unique_file().get(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(unique_file(INVALID_HANDLE_VALUE));
    EXPECT_EQ(unique_handle().get(), nullptr);
    const unique_file missing(CreateFileW(L"Z:\\no such folder\\no such file", GENERIC_READ, 0,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(missing);
}

TEST(UniqueOwnedMutex, ReleasesTheMutexAndClosesItsHandle)
{
    // TRUE makes this thread the mutex's first owner, so there is an ownership to release.
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    // A second handle to the same mutex keeps the object alive after the first is closed, so its
    // state can still be tested.
    HANDLE observer = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), mutex, GetCurrentProcess(), &observer, 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    const unique_handle observer_owner(observer);
    unique_owned_mutex(mutex).reset();
    DWORD flags = 0;
    // The call fails because the handle's value no longer names an open handle.
    EXPECT_FALSE(GetHandleInformation(mutex, &flags));
    // Released, not abandoned: another thread takes it at once.
    DWORD waited = WAIT_FAILED;
    // The wait must come from another thread, since a mutex lets its owner take it again. A
    // timeout of 0 makes it answer at once, and join() comes before `waited` is read.
    std::thread([&] { waited = WaitForSingleObject(observer, 0); }).join();
    EXPECT_EQ(waited, WAIT_OBJECT_0);
}

TEST(MutexRelease, ReleasesTheMutexAndLeavesItsHandleOpen)
{
    const unique_handle mutex(CreateMutexW(nullptr, TRUE, nullptr));
    ASSERT_TRUE(mutex);
    // This wrapper owns the hold on the mutex and not the handle, which `mutex` still closes at
    // the end; the wait below needs it open.
    mutex_release(mutex.get()).reset();
    DWORD waited = WAIT_FAILED;
    std::thread([&] { waited = WaitForSingleObject(mutex.get(), 0); }).join();
    EXPECT_EQ(waited, WAIT_OBJECT_0);
}
#endif
} // namespace
