// Shared handles: counting, release rule, empty-handle errors; and the error class hierarchy.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/error.h"
#include "core/ptr.h"

namespace {

// Each destruction adds one to the int it points at, so a test can see exactly when and how often
// the shared object is destroyed; the int must outlive every handle.
struct tracked {
    explicit tracked(int* destroyed) : destroyed(destroyed) {}
    ~tracked() { ++*destroyed; }
    int* destroyed;
};

// Its constructor always throws, so make_ptr never gets an object to wrap and the exception has to
// reach the caller.
struct throws_on_build {
    throws_on_build() { throw std::runtime_error("no"); }
};

}  // namespace

// Copying an empty handle gives another handle with no block, and both dereference and get()
// refuse it: the message is empty, and invalid_ptr is also caught as tov::error.
TEST(Ptr, EmptyHandleThrowsInvalidPtrWithEmptyMessage) {
    tov::ptr<int> empty;
    tov::ptr<int> copy = empty;
    EXPECT_EQ(copy.block(), nullptr);
    try {
        (void)*copy;
        FAIL() << "no exception";
    } catch (tov::invalid_ptr const& e) {
        EXPECT_STREQ(e.what(), "");
    }
    EXPECT_THROW((void)copy.get(), tov::error);
}

// Every copy, by assignment or by constructor, raises the same block's count, 1 then 3, while
// second_count stays 0; the object is destroyed once, when the last of the three handles leaves
// the scope.
TEST(Ptr, CountsCopiesAndDestroysOnce) {
    int destroyed = 0;
    {
        auto a = tov::make_ptr<tracked>(&destroyed);
        ASSERT_NE(a.block(), nullptr);
        EXPECT_EQ(a.block()->count, 1u);
        EXPECT_EQ(a.block()->second_count, 0u);
        tov::ptr<tracked> b = a;
        tov::ptr<tracked> c(b);
        EXPECT_EQ(a.block()->count, 3u);
        EXPECT_EQ(a.get(), c.get());
        a = a;  // self-assignment keeps the object
        EXPECT_EQ(b.block()->count, 3u);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

// A move hands over the block without touching its count, so 1 stays 1; moving into c drops c's
// own object, which counts as the first destruction.
TEST(Ptr, MoveLeavesSourceEmptyAndCountUnchanged) {
    int destroyed = 0;
    auto a = tov::make_ptr<tracked>(&destroyed);
    auto* block = a.block();
    tov::ptr<tracked> b(std::move(a));
    EXPECT_EQ(a.block(), nullptr);
    EXPECT_EQ(b.block(), block);
    EXPECT_EQ(block->count, 1u);

    auto c = tov::make_ptr<tracked>(&destroyed);
    c = std::move(b);  // releases c's old object
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(c.block(), block);
    EXPECT_EQ(b.block(), nullptr);
    EXPECT_THROW((void)b.get(), tov::invalid_ptr);
}

// a's old object had count 1, so dropping it destroys it; b's block then counts a and b.
TEST(Ptr, AssignmentReleasesOldObject) {
    int destroyed = 0;
    auto a = tov::make_ptr<tracked>(&destroyed);
    auto b = tov::make_ptr<tracked>(&destroyed);
    a = b;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(b.block()->count, 2u);
}

// A nonzero second_count keeps the block alive after the object dies at count 0, so the test owns
// the block and must delete it itself at the end.
TEST(Ptr, SecondCountKeepsBlockAfterLastRelease) {
    int destroyed = 0;
    tov::ptr_block<tracked>* block;
    {
        auto a = tov::make_ptr<tracked>(&destroyed);
        block = a.block();
        block->second_count = 1;
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(block->count, 0u);
    // A handle on the dead block is refused, and releasing it again does nothing.
    {
        tov::ptr<tracked> dead(block);
        EXPECT_THROW((void)dead.get(), tov::invalid_ptr);
    }
    EXPECT_EQ(destroyed, 1);
    delete block;
}

TEST(Ptr, ConstructorFailurePropagates) { EXPECT_THROW(tov::make_ptr<throws_on_build>(), std::runtime_error); }

// Each error type is thrown by value and caught as tov::error with its message unchanged.
TEST(Errors, DeriveFromErrorAndKeepMessage) {
    auto check = [](auto&& thrown) {
        try {
            throw thrown;
        } catch (tov::error const& e) {
            EXPECT_STREQ(e.what(), "text.");
        }
    };
    check(tov::error("text."));
    check(tov::file_error("text."));
    check(tov::init_error("text."));
    check(tov::image_error("text."));
    check(tov::invalid_ptr("text."));
    check(tov::range_error("text."));
    static_assert(std::is_base_of_v<std::runtime_error, tov::error>);
}
