// Keys chosen to share one hash bucket, as a hostile asset file chooses them: kerning pairs with
// one value of the font's pair hash, and names with one value of the standard library's string
// hash. Each generator checks its keys against the real hash and throws when they do not collide,
// so a test built on them cannot pass by testing nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/canvas.h"

namespace fixtures {

// The bucket count of a map reserved for `count` keys, as the loaders reserve theirs.
inline std::size_t reserved_buckets(std::size_t count) {
    std::unordered_map<std::uint32_t, int> map;
    map.reserve(count);
    return map.bucket_count();
}

// `count` distinct pairs whose KerningPairHash is `hash`: the hash drops the top 16 bits of the
// second id, so first = hash ^ (s << 16) and second = s + j * 65536 all hash to `hash`.
inline std::vector<std::pair<std::uint32_t, std::uint32_t>> colliding_pairs(std::size_t count, std::uint32_t hash) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::uint32_t i = 0; pairs.size() < count; ++i) {
        std::uint32_t const s = i % 1000, j = i / 1000 + 1;
        pairs.emplace_back(hash ^ (s << 16), s + j * 65536);
        if (tov::font::KerningPairHash()(pairs.back()) != hash)
            throw std::logic_error("colliding_pairs: the pair hash is not (second << 16) ^ first");
    }
    return pairs;
}

// `count` distinct names of 16 printable ASCII characters (neither '"' nor '\\', so they stand in
// JSON as they are) with one std::hash<std::string> value. The 64-bit string hash of libstdc++
// mixes each 8-byte block into its state with invertible steps, so for any first block the second
// block that brings the state to a chosen value can be computed; about one in 3000 is printable.
inline std::vector<std::string> colliding_names(std::size_t count) {
    using u64 = std::uint64_t;
    u64 const mul = (u64(0xc6a4a793) << 32) + 0x5bd1e995;
    u64 inverse = mul;  // Newton's iteration for the inverse of an odd number modulo 2^64
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - mul * inverse;
    auto shift_mix = [](u64 v) { return v ^ (v >> 47); };  // its own inverse
    auto mix = [&](u64 block) { return shift_mix(block * mul) * mul; };
    auto unmix = [&](u64 mixed) { return shift_mix(mixed * inverse) * inverse; };
    auto printable = [](u64 block) {
        for (int i = 0; i < 8; ++i) {
            char const c = char(block >> (8 * i));
            if (c < 0x20 || c > 0x7E || c == '"' || c == '\\')
                return false;
        }
        return true;
    };
    u64 const start = u64(0xc70f6907) ^ (16 * mul);  // the seed mixed with the length
    u64 const goal = 0x0123456789abcdef;             // the state after both blocks
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    std::size_t first_hash = 0;
    for (u64 n = 0; names.size() < count; ++n) {
        u64 first = 0;  // the counter written in 8 printable digits, base 64 from '0'
        for (int i = 0; i < 8; ++i)
            first |= u64('0' + ((n >> (6 * i)) & 63)) << (8 * i);
        if (!printable(first))
            continue;
        u64 const second = unmix(((start ^ mix(first)) * mul) ^ (goal * inverse));
        if (!printable(second))
            continue;
        std::string name(16, ' ');
        std::memcpy(name.data(), &first, 8);
        std::memcpy(name.data() + 8, &second, 8);
        std::size_t const hash = std::hash<std::string>()(name);
        if (names.empty())
            first_hash = hash;
        else if (hash != first_hash)
            throw std::logic_error("colliding_names: std::hash<std::string> is not the hash these names were made for");
        if (seen.insert(name).second)
            names.push_back(std::move(name));
    }
    return names;
}

}  // namespace fixtures
