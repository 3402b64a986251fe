// ZIP entries from archives held in memory: stored archives built here, plus one deflated fixture;
// size limits, and archives whose names or directory records are ambiguous.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/tests/fixtures.h"
#include "core/zip.h"

namespace {

std::string unzip_error(tov::buffer const& archive, std::string const& entry,
                        std::uint64_t limit = tov::detail::no_zip_limit) {
    try {
        tov::detail::unzip(archive, entry, limit);
    } catch (tov::error const& e) {
        EXPECT_EQ(typeid(e), typeid(tov::error));
        return e.what();
    }
    return "no error";
}

std::string text(tov::buffer const& b) { return std::string(b.data(), b.size()); }

// The entry's content, or the message of the error that reading it throws.
std::string content_or_error(tov::buffer const& archive, std::string const& entry) {
    try {
        return text(tov::detail::unzip(archive, entry));
    } catch (tov::error const& e) {
        return e.what();
    }
}

std::string data_file(std::string const& name) {
    std::ifstream in(TOVRA_SOURCE_DIR "/core/tests/data/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string deflated_fixture() { return data_file("deflated.zip"); }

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

// Archives as ZIP writers make them (data/zip): Info-ZIP 3.0 with its default extra fields (time
// stamps, owner), from standard input (the entry "-"), with archive and entry comments (-z, -c);
// jar (data descriptors, a 0xCAFE field); Python's zipfile stored, deflated, bzip2, with
// force_zip64, and with entry comments and an archive comment of 65535 bytes. "café.txt" is
// stored as UTF-8 by Info-ZIP without the UTF-8 flag, by Python with it.
// libzip's consistency check refuses two forms of Info-ZIP's output: with -fz (ZIP64) a folder's
// directory record says version 1.0 is needed and its local header 4.5; streamed to a pipe, a
// local header that defers its checksum and sizes to a data descriptor still gives the
// uncompressed size, where the check accepts only zeros.
TEST(Zip, ArchivesFromZipWriters) {
    std::string const hello = "hello, zip\n", cafe = "caf\xC3\xA9\n";
    std::string lines;
    for (int i = 0; i < 50; ++i)
        lines += "line " + std::to_string(i) + " of a real archive\n";
    using entries = std::vector<std::pair<std::string, std::string>>;
    entries const common = {{"hello.txt", hello}, {"folder/lines.txt", lines}};
    auto with = [&](entries more) {
        more.insert(more.begin(), common.begin(), common.end());
        return more;
    };
    std::string const inconsistent = "ZIP archive is inconsistent: its directory disagrees with the entries it lists.";
    struct {
        char const* file;
        entries read;  // each name and its content
        std::string refusal = {};
    } const archives[] = {
        {"infozip.zip", with({{"caf\xC3\xA9.txt", cafe}, {"folder/", ""}})},
        {"infozip_stdin.zip", {{"-", lines}}},
        {"infozip_comments.zip", common},
        {"jar.jar", with({{"META-INF/", ""}})},
        {"python_stored.zip", with({{"caf\xC3\xA9.txt", cafe}})},
        {"python_deflated.zip", with({{"caf\xC3\xA9.txt", cafe}})},
        {"python_bzip2.zip", with({{"caf\xC3\xA9.txt", cafe}})},
        {"python_zip64.zip", common},
        {"python_comments.zip", common},
        {"infozip_zip64.zip", common, inconsistent},
        {"infozip_streamed.zip", common, inconsistent},
    };
    for (auto const& a : archives) {
        auto const archive = fixtures::to_buffer(data_file(std::string("zip/") + a.file));
        ASSERT_FALSE(archive.empty()) << a.file;
        for (auto const& [name, content] : a.read)
            EXPECT_EQ(content_or_error(archive, name), a.refusal.empty() ? content : a.refusal)
                << a.file << " " << name;
    }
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

TEST(Zip, EntriesAboveTheLimitAreRefused) {
    fixtures::zip_entry hiding{"hiding", std::string(100, 'h')};
    hiding.size_delta = -96;  // records 4 bytes, holds 100
    fixtures::zip_entry boasting{"boasting", "four"};
    boasting.size_delta = 96;  // records 100 bytes, holds 4
    auto const archive = fixtures::to_buffer(fixtures::zip({{"ten", "0123456789"}, {"empty", ""}, hiding, boasting}));

    EXPECT_EQ(text(tov::detail::unzip(archive, "ten", 10)), "0123456789");
    EXPECT_TRUE(tov::detail::unzip(archive, "empty", 0).empty());
    struct {
        char const* entry;
        std::uint64_t limit;
        char const* message;
    } const refused[] = {
        {"ten", 9, "ZIP entry exceeds the limit of 9 bytes."},
        {"ten", 0, "ZIP entry exceeds the limit of 0 bytes."},
        // The recorded size is no promise: reading stops one byte past it, far below the limit.
        {"hiding", 50, "Error while decompressing ZIP entry."},
        {"boasting", 50, "ZIP entry exceeds the limit of 50 bytes."},
    };
    for (auto const& c : refused)
        EXPECT_EQ(unzip_error(archive, c.entry, c.limit), c.message) << c.entry << " " << c.limit;

    // A compressed entry: 6,490 bytes inflated from a few hundred.
    auto const deflated = fixtures::to_buffer(deflated_fixture());
    EXPECT_EQ(unzip_error(deflated, "folder/lines.txt", 6489), "ZIP entry exceeds the limit of 6489 bytes.");
    EXPECT_EQ(tov::detail::unzip(deflated, "folder/lines.txt", 6490).size(), 6490u);
}

TEST(Zip, AmbiguousArchivesAreRefusedWhole) {
    std::string const duplicate = "ZIP archive holds two entries of the same name.";
    std::string const inconsistent = "ZIP archive is inconsistent: its directory disagrees with the entries it lists.";
    // Second directory records of the stored entry "a", under another name and under its own.
    fixtures::zip_entry b_record{"b", "same"}, a_record{"a", "same"};
    b_record.header_of = a_record.header_of = 0;
    struct {
        std::string bytes;
        std::string message;
    } const cases[] = {
        {fixtures::zip({{"a", "first"}, {"other", "x"}, {"a", "second"}}), duplicate},
        {fixtures::zip({{"a", "same"}, b_record}), inconsistent},
        {fixtures::zip({{"a", "same"}, a_record}), duplicate},
    };
    for (auto const& c : cases) {
        auto const archive = fixtures::to_buffer(c.bytes);
        EXPECT_EQ(unzip_error(archive, "a"), c.message);
        EXPECT_EQ(unzip_error(archive, "b"), c.message) << "whatever entry is asked for";
    }
}

// libzip's check of an archive compares each entry's local extra fields with those of its
// directory record, pair by pair, and checks the directory once for every end record that could
// be the archive's: a 918 KB archive of 7 entries with 64 KiB of extra fields each took seconds.
// Both are refused before the check.
TEST(Zip, ExtraFieldsAndEndRecordsAreBoundedBeforeTheCheck) {
    // `count` distinct empty fields (4 bytes each), or one field of `bytes` bytes in all.
    auto fields = [](unsigned count, unsigned first_id = 0x7000) {
        std::string out;
        for (unsigned i = 0; i < count; ++i) {
            fixtures::put16le(out, (first_id + i) & 0xFFFF);
            fixtures::put16le(out, 0);
        }
        return out;
    };
    auto field = [](unsigned bytes) {
        std::string out;
        fixtures::put16le(out, 0x6666);
        fixtures::put16le(out, bytes - 4);
        return out + std::string(bytes - 4, 'x');
    };
    auto entry = [](std::string name, std::string local_extra, std::string central_extra) {
        fixtures::zip_entry e{std::move(name), "content"};
        e.local_extra = std::move(local_extra);
        e.central_extra = std::move(central_extra);
        return e;
    };
    // The only entry's local header offset given as 0xFFFFFFFF, the offset (0) in a ZIP64 field.
    auto zip64_offset = [&](std::string const& local_extra) {
        std::string zip64;
        fixtures::put16le(zip64, 1);
        fixtures::put16le(zip64, 8);
        zip64 += std::string(8, '\0');
        std::string bytes = fixtures::zip({entry("a", local_extra, zip64)});
        bytes.replace(bytes.size() - 22 - (46 + 1 + zip64.size()) + 42, 4, "\xFF\xFF\xFF\xFF");
        return bytes;
    };
    // A second end record in the comment of the first, the comment reaching the archive's end.
    auto two_end_records = [](std::string bytes) {
        std::string const end = bytes.substr(bytes.size() - 22);
        bytes[bytes.size() - 2] = 22;
        return bytes + end;
    };
    std::string const over = " bytes of extra fields, over the limit of 512.";

    struct {
        std::string what;
        std::string bytes;
        std::string message;  // empty: opens, and "a" reads
    } const cases[] = {
        {"512 bytes in each", fixtures::zip({entry("a", field(512), field(512))}), ""},
        {"513 in the record", fixtures::zip({entry("a", "", field(513))}),
         "ZIP entry a: its directory record holds 513" + over},
        {"513 in the local header", fixtures::zip({entry("a", field(513), "")}),
         "ZIP entry a: its local header holds 513" + over},
        {"reached through a ZIP64 offset", zip64_offset(field(512)), ""},
        {"513 in a local header reached through a ZIP64 offset", zip64_offset(field(513)),
         "ZIP entry a: its local header holds 513" + over},
        // 7 entries of 16383 fields in each: 918 KB.
        {"the most fields in both",
         [&] {
             std::vector<fixtures::zip_entry> entries;
             for (char name : std::string("abcdefg"))
                 entries.push_back(entry(std::string(1, name), fields(16383), fields(16383, 0x8000)));
             return fixtures::zip(entries);
         }(),
         "ZIP entry a: its directory record holds 65532" + over},
        // One field in the record is enough for the local ones to be compared with each other.
        {"the most fields in the local header",
         fixtures::zip({entry("a", fields(16383), fields(1, 0x8000)), entry("b", fields(16383), fields(1, 0x8000))}),
         "ZIP entry a: its local header holds 65532" + over},
        {"two end records", two_end_records(fixtures::zip({{"a", "content"}})),
         "ZIP archive holds more than one end of central directory record."},
        // 1000 end records, each in the comment of the one before, all for one directory of 2000
        // entries: libzip would read and check the directory 1000 times.
        {"1000 end records",
         [] {
             std::vector<fixtures::zip_entry> entries{{"a", "content"}};
             for (int i = 1; i < 2000; ++i)
                 entries.push_back({std::to_string(i), ""});
             std::string bytes = fixtures::zip(entries);
             std::string end = bytes.substr(bytes.size() - 22);
             bytes.resize(bytes.size() - 22);
             for (int left = 999; left >= 0; --left) {
                 end[20] = char((left * 22) & 0xFF);
                 end[21] = char((left * 22) >> 8);
                 bytes += end;
             }
             return bytes;
         }(),
         "ZIP archive holds more than one end of central directory record."},
    };
    for (auto const& c : cases) {
        auto const archive = fixtures::to_buffer(c.bytes);
        if (c.message.empty())
            EXPECT_EQ(text(tov::detail::unzip(archive, "a")), "content") << c.what;
        else
            EXPECT_EQ(unzip_error(archive, "a"), c.message) << c.what;
    }
    EXPECT_LT(cases[5].bytes.size(), 920000u);
}

// libzip files every entry name in a hash table as it opens an archive, comparing each name with
// those of its bucket: names chosen to share one bucket made opening quadratic (seconds for 2^15
// names). More than 32 names in one bucket are refused before libzip opens the archive, their
// hash taken as libzip takes it: after its encoding conversion and from a Unicode path field.
TEST(Zip, NamesPilingUpInOneBucketAreRefused) {
    auto archive_of = [](std::vector<std::string> const& names, auto&& make_entry) {
        std::vector<fixtures::zip_entry> entries;
        for (std::size_t i = 0; i < names.size(); ++i)
            entries.push_back(make_entry(i, names[i]));
        return fixtures::zip(entries);
    };
    auto plain = [](std::size_t, std::string const& name) { return fixtures::zip_entry{name, "content"}; };
    // Stored as its number, named `name` by a Unicode path field (version 1, the stored name's
    // CRC-32, the name), in the directory record and the local header alike; `crc_delta` spoils it.
    auto unicode = [](std::uint32_t crc_delta) {
        return [crc_delta](std::size_t i, std::string const& name) {
            fixtures::zip_entry e{std::to_string(i), "content"};
            std::string field = "\1";
            fixtures::put32le(field, fixtures::crc32(e.name) + crc_delta);
            field += name;
            fixtures::put16le(e.central_extra, 0x7075);
            fixtures::put16le(e.central_extra, static_cast<unsigned>(field.size()));
            e.central_extra += field;
            e.local_extra = e.central_extra;
            return e;
        };
    };
    // Names of one hash: 5 blocks for 32 names, 6 for 33. In CP437 bytes 0x8E ('Ä') and 0x9D
    // ('¥') become C3 84 and C2 A5 in UTF-8, which add alike (6567); a NUL is read as a space, so
    // "b\0" adds as "b " does, like "aA" (3266).
    auto const one_hash_32 = fixtures::block_names(32, 5, "Ez", "FY");
    auto const one_hash_33 = fixtures::block_names(33, 6, "Ez", "FY");
    auto const cp437_33 = fixtures::block_names(33, 6, "\x8E", "\x9D");
    auto const nul_33 = fixtures::block_names(33, 6, std::string("b\0", 2), "aA");
    // 33 records: a table of 64 buckets; 48: 64; 49: 128. Names of distinct values in one bucket,
    // or split between buckets 5 and 69 of 128, which are one bucket of 64.
    auto const one_bucket_33 = fixtures::names_in_one_bucket(33, 64, 5);
    auto split = [](std::size_t count) {
        auto names = fixtures::names_in_one_bucket(count / 2, 128, 5);
        auto const more = fixtures::names_in_one_bucket(count - count / 2, 128, 69, "m");
        names.insert(names.end(), more.begin(), more.end());
        return names;
    };
    // The message gives the entry's name as libzip reads it, a NUL as a space.
    auto refusal = [](std::string entry) {
        std::replace(entry.begin(), entry.end(), '\0', ' ');
        return "ZIP entry " + entry +
               ": its name makes 33 in one bucket of libzip 1.7.3's name table, over the limit "
               "of 32.";
    };

    struct {
        std::string what;
        std::string bytes;
        std::string read;     // the entry to read
        std::string message;  // empty: it reads as "content"
    } const cases[] = {
        {"32 names of one hash", archive_of(one_hash_32, plain), one_hash_32[31], ""},
        {"33 names of one hash", archive_of(one_hash_33, plain), one_hash_33[0], refusal(one_hash_33[32])},
        {"33 names of one bucket", archive_of(one_bucket_33, plain), one_bucket_33[0], refusal(one_bucket_33[32])},
        {"48 names in one bucket of 64", archive_of(split(48), plain), split(48)[0], refusal(split(48)[32])},
        {"49 names in two buckets of 128", archive_of(split(49), plain), split(49)[48], ""},
        {"33 CP437 names of one hash in UTF-8", archive_of(cp437_33, plain), cp437_33[0], refusal(cp437_33[32])},
        {"33 names with NUL bytes of one hash", archive_of(nul_33, plain), nul_33[0], refusal(nul_33[32])},
        {"32 Unicode path fields of one hash", archive_of(one_hash_32, unicode(0)), one_hash_32[7], ""},
        {"33 Unicode path fields of one hash", archive_of(one_hash_33, unicode(0)), one_hash_33[0], refusal("32")},
        {"33 Unicode path fields of another name's CRC", archive_of(one_hash_33, unicode(1)), "7", ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(content_or_error(fixtures::to_buffer(c.bytes), c.read), c.message.empty() ? "content" : c.message)
            << c.what;
    // The names hash as intended: raw, the CP437 and NUL names are of distinct values.
    auto values = [](std::vector<std::string> const& names) {
        std::unordered_set<std::uint32_t> distinct;
        for (auto const& name : names)
            distinct.insert(fixtures::djb2(name));
        return distinct.size();
    };
    EXPECT_EQ(values(one_hash_33), 1u);
    EXPECT_EQ(values(one_bucket_33), 33u);
    EXPECT_EQ(values(cp437_33), 33u);
    EXPECT_EQ(values(nul_33), 33u);
}

// Numbered names, as real archives hold them, put 10 at most in one bucket of libzip's table:
// 23,170 names "000000.png"... (a table of 32768 buckets) reach that, and open.
TEST(Zip, NumberedNamesOpen) {
    std::vector<fixtures::zip_entry> entries;
    for (int i = 0; i < 23170; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%06d.png", i);
        entries.push_back({name, ""});
    }
    entries[23169].data = "last";
    std::vector<unsigned> filled(32768);
    unsigned fullest = 0;
    for (auto const& e : entries)
        fullest = std::max(fullest, ++filled[fixtures::djb2(e.name) % 32768]);
    EXPECT_EQ(fullest, 10u);
    EXPECT_EQ(text(tov::detail::unzip(fixtures::to_buffer(fixtures::zip(entries)), "023169.png")), "last");
}

TEST(Zip, OneOpenArchiveReadsManyEntries) {
    auto const bytes = fixtures::to_buffer(fixtures::zip({{"a", "alpha"}, {"b", "beta"}}));
    tov::detail::zip_archive archive(bytes);
    EXPECT_EQ(text(archive.read("b", 4)), "beta");
    EXPECT_EQ(text(archive.read("a", 5)), "alpha");
    EXPECT_EQ(text(archive.read("b", 4)), "beta");
    EXPECT_THROW(archive.read("c", 1), tov::error);
    EXPECT_EQ(text(archive.read("a", tov::detail::no_zip_limit)), "alpha");
}

// A reader can take an entry in pieces and stop where the content it expects ends; the entry's end
// is checked when a read reaches it, not before.
TEST(Zip, EntriesAreReadInPiecesAndCheckedAtTheirEnd) {
    fixtures::zip_entry corrupt{"corrupt", "checksummed data"};
    corrupt.corrupt_data = true;
    fixtures::zip_entry hiding{"hiding", std::string(100, 'h')};
    hiding.size_delta = -96;  // records 4 bytes, holds 100
    auto const bytes = fixtures::to_buffer(fixtures::zip({{"ten", "0123456789"}, corrupt, hiding}));
    tov::detail::zip_archive archive(bytes);
    char piece[8];
    auto error_of = [&](tov::detail::zip_archive::entry& entry, std::size_t count) -> std::string {
        try {
            return "read " + std::to_string(entry.read(piece, count));
        } catch (tov::error const& e) {
            return e.what();
        }
    };

    auto ten = archive.open("ten");
    EXPECT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten.read(piece, 4), 4u);
    EXPECT_EQ(std::string(piece, 4), "0123");
    EXPECT_EQ(ten.read(piece, 8), 6u);
    EXPECT_EQ(std::string(piece, 6), "456789");
    EXPECT_EQ(ten.read(piece, 8), 0u);

    auto damaged = archive.open("corrupt");
    EXPECT_EQ(error_of(damaged, 8), "read 8");
    EXPECT_EQ(error_of(damaged, 8), "read 8");
    EXPECT_EQ(error_of(damaged, 1), "Error while decompressing ZIP entry.");

    auto longer = archive.open("hiding");
    EXPECT_EQ(longer.size(), 4u);
    EXPECT_EQ(error_of(longer, 8), "Error while decompressing ZIP entry.");

    // An entry left before its end is simply closed.
    EXPECT_EQ(archive.open("ten").read(piece, 2), 2u);
}
