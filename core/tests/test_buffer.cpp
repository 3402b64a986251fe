// Byte buffer: sizes and capacities, appends, growth rule, and console output.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <stdexcept>
#include <string>

#include <gsl/span>

#include "core/buffer.h"
#include "core/print.h"
#include "core/vec.h"

namespace {
// Builds the string from the pointer and the size, so embedded zero bytes are kept, which the
// typed-append checks below depend on.
std::string bytes(tov::buffer const& b) { return std::string(b.data(), b.size()); }
}  // namespace

TEST(Buffer, Construction) {
    tov::buffer empty;
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(empty.size(), 0u);
    // Asking for zero bytes allocates nothing, just as default construction does.
    EXPECT_EQ(tov::buffer(std::size_t{0}).data(), nullptr);

    tov::buffer reserved(std::size_t{16});
    EXPECT_EQ(reserved.size(), 0u);
    EXPECT_EQ(reserved.capacity(), 16u);

    tov::buffer text(std::string_view("abc"));
    EXPECT_EQ(text.size(), 3u);
    // A buffer built from text gets exactly the text's length as capacity, with no spare room.
    EXPECT_EQ(text.capacity(), 3u);
    EXPECT_EQ(bytes(text), "abc");
}

TEST(Buffer, CopyIsDeepWithCapacityEqualToSize) {
    tov::buffer a(std::string_view("xyz"));
    a.reserve(40);
    tov::buffer b = a;
    // A copy takes the source's size, not its capacity: the 40 reserved above become 3.
    EXPECT_EQ(b.capacity(), 3u);
    b[0] = 'Q';
    EXPECT_EQ(bytes(a), "xyz");
    tov::buffer c;
    c = a;
    EXPECT_EQ(c.capacity(), 3u);
    // Copying an empty buffer still leaves the copy without storage.
    EXPECT_EQ(tov::buffer(tov::buffer()).data(), nullptr);
}

TEST(Buffer, ResizeClearAndReserve) {
    tov::buffer b;
    b.resize(5);
    EXPECT_EQ(bytes(b), std::string(5, '\0'));
    b.resize(2);
    // Shrinking keeps the storage, so capacity stays 5.
    EXPECT_EQ(b.capacity(), 5u);
    b.clear();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.capacity(), 5u);
    // Reserve never shrinks (3 keeps 5) and grows to exactly the amount asked (9, not a doubled
    // value).
    b.reserve(3);
    EXPECT_EQ(b.capacity(), 5u);
    b.reserve(9);
    EXPECT_EQ(b.capacity(), 9u);
}

TEST(Buffer, TypedAppendsInHostByteOrder) {
    tov::buffer b;
    b.push<float>(1.0f);
    b.push<short>(-2);
    b.push<unsigned char>(7);
    // The expected bytes are little-endian: 1.0f is 0x3F800000 written low byte first, and -2 as a
    // short is 0xFFFE, written FE FF.
    EXPECT_EQ(bytes(b), std::string("\x00\x00\x80\x3F\xFE\xFF\x07", 7));

    std::array<float, 2> const values{1.0f, -1.0f};
    tov::buffer s;
    s.push<float>(gsl::span<float const>(values));
    EXPECT_EQ(bytes(s), std::string("\x00\x00\x80\x3F\x00\x00\x80\xBF", 8));

    // Vectors append their components in order, nothing between them.
    tov::vec_t<float, 3> v;
    v[0] = 1.0f;
    v[2] = -1.0f;
    std::array<tov::vec_t<float, 2>, 2> points{};
    tov::buffer p;
    p.push(v);
    p.push(gsl::span<tov::vec_t<float, 2> const>(points));
    // Three floats take 12 bytes and two 2-float vectors take 16; the expected bytes assume v[1]
    // starts at zero.
    EXPECT_EQ(p.size(), 12u + 16u);
    EXPECT_EQ(bytes(p).substr(0, 12), std::string("\x00\x00\x80\x3F\x00\x00\x00\x00\x00\x00\x80\xBF", 12));
}

TEST(Buffer, AppendBuffers) {
    tov::buffer b(std::string_view("ab"));
    b.push(tov::buffer());
    // Appending an empty buffer leaves the capacity unchanged.
    EXPECT_EQ(b.capacity(), 2u);
    // Appending the buffer to itself must read the two bytes before any growth moves them.
    b.push(b);
    EXPECT_EQ(bytes(b), "abab");

    tov::buffer empty;
    empty.push(tov::buffer());
    EXPECT_EQ(empty.data(), nullptr);
    empty.push(empty);  // itself, with no storage to copy from
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(empty.size(), 0u);
}

TEST(Buffer, GrowthDoublesOrTakesTheNewSize) {
    tov::buffer b(std::string_view("0123456789"));
    b.push<char>('x');
    // Ten full bytes plus one gives 20, because doubling 10 exceeds the 11 needed.
    EXPECT_EQ(b.capacity(), 20u);

    tov::buffer c(std::string_view("0123456789"));
    c.push(tov::buffer(std::string_view("012345678901234")));
    // 10 + 15 = 25 is more than double the 10 already held, so capacity becomes exactly 25.
    EXPECT_EQ(c.capacity(), 25u);
}

TEST(Buffer, OversizedGrowthThrowsAndKeepsBytes) {
    tov::buffer b(std::string_view("ab"));
    // The first size past the largest std::ptrdiff_t.
    std::size_t const huge = std::size_t(std::numeric_limits<std::ptrdiff_t>::max()) + 1;
    EXPECT_THROW(b.resize(huge), std::length_error);
    EXPECT_THROW(b.reserve(huge), std::length_error);
    EXPECT_THROW(tov::buffer{huge}, std::length_error);
    // Each failed growth leaves the existing bytes as they were.
    EXPECT_EQ(bytes(b), "ab");
}

TEST(Print, OneLineBreakAfterTheTextAsGiven) {
    testing::internal::CaptureStdout();
    tov::print("");
    tov::print(std::string_view("a\nb\0c", 5));
    // Each print adds exactly one '\n', even after empty text, and writes an embedded '\0' as it
    // is, hence the explicit length of 7.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("\na\nb\0c\n", 7));

    testing::internal::CaptureStderr();
    tov::print_error("oops");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "oops\n");
}
