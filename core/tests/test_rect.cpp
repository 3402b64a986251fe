// Rectangle values: corners held through shared handles, copied from the constructor's arguments
// and shared by copies of the rectangle.
#include <gtest/gtest.h>

#include "core/rect.h"

namespace {

using vec2 = tov::vec_t<float, 2>;

// An empty corner refuses member access with invalid_ptr until a handle is assigned to it.
TEST(Rect, DefaultCornersAreEmptyHandles) {
    tov::rect2_t<float> r;
    EXPECT_EQ(r.a.block(), nullptr);
    EXPECT_EQ(r.b.block(), nullptr);
    EXPECT_THROW((void)r.a->x, tov::invalid_ptr);
    r.a = tov::make_ptr<vec2>(1.f, 2.f);
    EXPECT_EQ(r.a->y, 2.f);
}

// Each corner is a new vector copied from its argument, so a later change to p does not reach r,
// and equal corners still get two objects, each with count 1.
TEST(Rect, ConstructorCopiesEachCornerIntoItsOwnVector) {
    vec2 p(0, 0), q(1, 1);
    tov::rect2_t<float> r(p, q);
    p.x = 5;
    EXPECT_EQ(r.a->x, 0.f);
    EXPECT_EQ(r.b->x, 1.f);

    tov::rect_t<double, 3> same(tov::vec_t<double, 3>(1, 2, 3), tov::vec_t<double, 3>(1, 2, 3));
    EXPECT_NE(same.a.get(), same.b.get());
    same.a->x = 9;
    EXPECT_EQ(same.b->x, 1.0);
    EXPECT_EQ(same.a.block()->count, 1u);
}

// Copying a rectangle copies the handles, so writes through copy show in r; giving r.b a new
// handle leaves copy.b alone on the old vector, now at count 1.
TEST(Rect, CopiesShareTheCorners) {
    tov::rect2_t<float> r(vec2(0, 0), vec2(1, 1));
    tov::rect2_t<float> copy = r;
    EXPECT_EQ(r.a.block()->count, 2u);
    copy.a->x = 3;
    EXPECT_EQ(r.a->x, 3.f);

    auto corner = tov::make_ptr<vec2>(4.f, 4.f);
    r.b = corner;
    corner->y = 3;
    EXPECT_EQ(r.b->y, 3.f);
    EXPECT_EQ(copy.b->y, 1.f);
    EXPECT_EQ(copy.b.block()->count, 1u);
}

}  // namespace
