// Line output of the documentation builder: indented lines, empty lines, the doc-hash line with
// the SHA-1 standard's vectors, TypeName::fullName, and the indent guard.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tovjs/duk_doc_builder.h"

namespace {

std::string hashLine(std::string const& signature) {
    tovjs::DukDocBuilder builder;
    builder.appendHash(signature);
    return builder.output;
}

TEST(DocOutput, InitialRecord) {
    tovjs::DukDocBuilder builder;
    EXPECT_EQ(builder.moduleName, "");
    EXPECT_TRUE(builder.typeNames.empty());
    EXPECT_EQ(builder.output, "");
    EXPECT_EQ(builder.indent, 0u);
    EXPECT_EQ(builder.pass, 1);
}

TEST(DocOutput, AppendWritesIndentTextAndLineFeed) {
    tovjs::DukDocBuilder builder;
    builder.append(std::string("a line"));
    builder.indent = 6;
    builder.append("a line");
    builder.indent = 3;
    builder.append("");                  // spaces only, not an empty line
    builder.append("   :type: Object");  // literal spaces add to the indent
    builder.append(std::string(" x "));  // nothing trimmed or escaped
    EXPECT_EQ(builder.output, "a line\n      a line\n   \n      :type: Object\n    x \n");
}

TEST(DocOutput, HashLineCarriesIndentThenBareEmptyLine) {
    tovjs::DukDocBuilder builder;
    builder.indent = 3;
    builder.appendHash("abc");
    EXPECT_EQ(builder.output, "   .. doc-hash: a9993e364706816aba3e25717850c26c9cd0d89d\n\n");
    EXPECT_EQ(builder.indent, 3u);
}

// FIPS 180 example messages, and one-byte-padded boundaries around the 64-byte block: from 56
// bytes on the length no longer fits the first block.
TEST(DocOutput, HashFollowsSha1StandardVectors) {
    struct Case {
        std::string message;
        char const* digest;
    } const cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqr"
         "stu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(hashLine(c.message), std::string(".. doc-hash: ") + c.digest + "\n\n")
            << "message of " << c.message.size() << " bytes";
}

TEST(DocOutput, HashCoversEveryByteOfTheText) {
    // An embedded NUL and bytes above 0x7f are hashed as they stand (digest from sha1sum).
    std::string text("a\0b\xff", 4);
    EXPECT_EQ(hashLine(text), ".. doc-hash: 63fcb4a9187af3e3e3319584f43e809426e0b000\n\n");
}

TEST(DocOutput, FullNameJoinsModuleAndName) {
    EXPECT_EQ((tovjs::DukDocBuilder::TypeName{"tovra-core", "BufferObject.Usage"}.fullName()),
              "tovra-core.BufferObject.Usage");
    EXPECT_EQ((tovjs::DukDocBuilder::TypeName{"tovra-core", "Buffer"}.fullName()), "tovra-core.Buffer");
    EXPECT_EQ((tovjs::DukDocBuilder::TypeName{"", ""}.fullName()), ".");
}

TEST(DocOutput, IndentGuardRestoresOnNormalAndExceptionalExit) {
    tovjs::DukDocBuilder builder;
    builder.indent = 3;
    {
        tovjs::DukDocBuilder::IndentGuard guard(builder, 3);
        EXPECT_EQ(builder.indent, 6u);
    }
    EXPECT_EQ(builder.indent, 3u);
    EXPECT_THROW(
        {
            tovjs::DukDocBuilder::IndentGuard guard(builder, 3);
            throw std::runtime_error("fails inside an entry");
        },
        std::runtime_error);
    EXPECT_EQ(builder.indent, 3u);
}

}  // namespace
