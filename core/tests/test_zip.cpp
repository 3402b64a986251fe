// ZIP entries from archives held in memory: stored archives built here, plus one deflated fixture.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/tests/fixtures.h"
#include "core/zip.h"

namespace {

std::string unzip_error(tov::buffer const& archive, std::string const& entry) {
    try {
        tov::detail::unzip(archive, entry);
    } catch (tov::error const& e) {
        EXPECT_EQ(typeid(e), typeid(tov::error));
        return e.what();
    }
    return "no error";
}

std::string text(tov::buffer const& b) { return std::string(b.data(), b.size()); }

std::string deflated_fixture() {
    std::ifstream in(TOVRA_SOURCE_DIR "/core/tests/data/deflated.zip", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Zip, ExtractsEntriesByExactName) {
    auto const archive = fixtures::to_buffer(fixtures::zip({
        {"empty.txt", ""},
        {"hello.txt", "hello, zip"},
        {"dir/inner.bin", std::string("\0\1\2", 3)},
    }));
    EXPECT_EQ(text(tov::detail::unzip(archive, "hello.txt")), "hello, zip");
    EXPECT_TRUE(tov::detail::unzip(archive, "empty.txt").empty());
    EXPECT_EQ(text(tov::detail::unzip(archive, "dir/inner.bin")), std::string("\0\1\2", 3));

    EXPECT_EQ(unzip_error(archive, "HELLO.txt"), "Failed to locate ZIP entry.");
    EXPECT_EQ(unzip_error(archive, "inner.bin"), "Failed to locate ZIP entry.");
    EXPECT_EQ(unzip_error(archive, std::string("hello.txt\0x", 11)), "Failed to locate ZIP entry.");
}

TEST(Zip, DecompressesDeflatedEntry) {
    auto const archive = fixtures::to_buffer(deflated_fixture());
    std::string expected;
    for (int i = 0; i < 200; ++i)
        expected += "line " + std::to_string(i) + " of the deflated fixture\n";
    EXPECT_EQ(text(tov::detail::unzip(archive, "folder/lines.txt")), expected);
}

TEST(Zip, BadArchivesAndEntries) {
    EXPECT_EQ(unzip_error(tov::buffer(), "a"), "Failed to open ZIP handle.");
    EXPECT_EQ(unzip_error(tov::buffer(std::string_view("this is no zip archive at all")), "a"),
              "Failed to open ZIP handle.");

    fixtures::zip_entry encrypted{"secret", "hidden"};
    encrypted.flags = 1;
    EXPECT_EQ(unzip_error(fixtures::to_buffer(fixtures::zip({encrypted})), "secret"), "Failed to open ZIP entry.");
}

TEST(Zip, DamagedEntriesAreErrorsNotShortResults) {
    fixtures::zip_entry corrupt{"c", "checksummed data"};
    corrupt.corrupt_data = true;
    fixtures::zip_entry longer{"l", "four"};
    longer.size_delta = 3;  // records 7 bytes, holds 4
    fixtures::zip_entry shorter{"s", "four"};
    shorter.size_delta = -2;  // records 2 bytes, holds 4
    for (auto const& entry : {corrupt, longer, shorter}) {
        auto const archive = fixtures::to_buffer(fixtures::zip({entry}));
        EXPECT_EQ(unzip_error(archive, entry.name), "Error while decompressing ZIP entry.") << entry.name;
    }

    // Flip compressed bytes of the deflated fixture (its data starts after the 30-byte local
    // header and the 16-byte name); the archive buffer itself stays as it was.
    std::string bytes = deflated_fixture();
    for (std::size_t i = 46 + 100; i < 46 + 140; ++i)
        bytes[i] = char(bytes[i] ^ 0xA5);
    auto const archive = fixtures::to_buffer(bytes);
    EXPECT_EQ(unzip_error(archive, "folder/lines.txt"), "Error while decompressing ZIP entry.");
    EXPECT_EQ(text(archive), bytes);
}
