// The hash table in which libzip files an archive's entry names as it opens the archive, as
// libzip 1.7.3 (Debian 12's libzip4) builds it: the ZIP reader uses it to refuse names chosen to
// pile up in one bucket before libzip meets them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tov::detail {

// A record's stored name as libzip reads it: its NUL bytes turned into spaces.
std::string libzip_read_name(std::string_view stored_name);

// The hash that libzip computes for the name of one directory record, given the name as stored
// and the record's extra fields.
std::uint32_t libzip_name_hash(std::string_view stored_name, std::string_view extra_fields);

// The number of buckets of libzip's table once it has opened an archive of `records` directory
// records; the name of hash h goes in bucket h % libzip_bucket_count(records).
std::uint32_t libzip_bucket_count(std::uint64_t records);

}  // namespace tov::detail
