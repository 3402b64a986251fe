// The single-name owner: a move leaves the source empty, each name is released once, move
// assignment releases the old name first, self-move-assignment keeps the name.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/unique_name.h"

namespace {

// Every name passed to record_release, in order of release; it is global and shared by all tests,
// so SetUp empties it before each one.
std::vector<int> released;

void record_release(int name) noexcept { released.push_back(name); }

using owner = tov::unique_name<int, record_release>;

class UniqueName : public ::testing::Test {
protected:
    void SetUp() override { released.clear(); }
};

}  // namespace

// 0 is the empty value: a moved-from owner tests false and gets 0. Nothing is released until third
// leaves the scope, and then 7 is released only once.
TEST_F(UniqueName, MovesLeaveTheSourceEmptyAndEachNameIsReleasedOnce) {
    {
        owner first(7);
        owner second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(first.get(), 0);
        EXPECT_EQ(second.get(), 7);

        owner third;
        EXPECT_FALSE(third);
        third = std::move(second);
        EXPECT_FALSE(second);
        EXPECT_EQ(third.get(), 7);
        EXPECT_TRUE(released.empty());
    }
    EXPECT_EQ(released, std::vector<int>{7});
}

TEST_F(UniqueName, MoveAssignmentReleasesTheOldNameFirst) {
    owner target(1);
    owner source(2);
    target = std::move(source);
    EXPECT_EQ(released, std::vector<int>{1});
    EXPECT_EQ(target.get(), 2);
    EXPECT_FALSE(source);

    // reset(3) releases the held name 2 before taking 3; reset() then releases 3 and leaves the
    // owner empty.
    target.reset(3);
    EXPECT_EQ(released, (std::vector<int>{1, 2}));
    target.reset();
    EXPECT_EQ(released, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(target);
}

// Moving an owner into itself through a reference releases nothing now and releases 5 once, at
// scope end.
TEST_F(UniqueName, SelfMoveAssignmentKeepsTheName) {
    {
        owner only(5);
        owner& alias = only;
        only = std::move(alias);
        EXPECT_EQ(only.get(), 5);
        EXPECT_TRUE(released.empty());
    }
    EXPECT_EQ(released, std::vector<int>{5});
}

// Moving an empty owner releases nothing, assigning one releases only the target's old 4, and the
// empty result releases nothing when it is destroyed.
TEST_F(UniqueName, EmptyOwnersReleaseNothing) {
    {
        owner empty;
        owner moved(std::move(empty));
        owner assigned(4);
        assigned = std::move(moved);
        EXPECT_EQ(released, std::vector<int>{4});
    }
    EXPECT_EQ(released, std::vector<int>{4});
}
