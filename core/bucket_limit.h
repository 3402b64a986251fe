// A bound on the keys per bucket of the hash maps that loaders fill from asset files (glyphs and
// kerning pairs of fonts, sprite-sheet names, animation names). A file chooses its keys, and keys
// chosen to share one bucket make every insert into it, and every later lookup of it, walk all of
// them: loading turns quadratic, and a lookup that a game makes every frame costs as much as the
// bucket holds. The maps' types and hashes stay as they are (they are shared with separately built
// code); the loaders bound what goes in instead.
//
// A loader reserves the map for every key it will insert before it inserts any, so the bucket
// count stays while it fills the map and a bucket's count as a key goes in is its count in the
// finished map; then it asks bucket_full before each insert and refuses the file when it says so.
// Counting walks that bucket alone, which never holds more than the bound, so the check itself
// costs at most the bound.
#pragma once

#include <cstddef>

namespace tov {

// Keys of real files share a bucket a few at a time: every pair among 0..255, or random sets of
// thousands to hundreds of thousands of pairs over Latin, Cyrillic or CJK characters, put at most
// 11 kerning pairs in one bucket of a map reserved for them; the densest blocks of consecutive
// characters met, 225 x 321 pairs, put 33 (the kerning hash packs the two ids into one number,
// and dense blocks line up modulo some bucket counts). Glyph ranges of real fonts, and names,
// stay under 10.
inline constexpr std::size_t max_bucket_keys = 64;

// True when `key` is not in `map` and its bucket already holds max_bucket_keys keys: inserting it
// would crowd the bucket past the bound. A key that is there already never counts as crowding,
// since inserting it again changes nothing.
template <typename Map>
bool bucket_full(Map const& map, typename Map::key_type const& key) {
    return map.bucket_size(map.bucket(key)) >= max_bucket_keys && map.find(key) == map.end();
}

}  // namespace tov
