// Reading a Pyxel Edit archive: "docData.json" through nlohmann::json, the layer images through
// the engine's ZIP reader and PNG loader. Everything in the archive is checked before it is used,
// and every entry is read up to a bound.
#include "pyxel/doc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/bucket_limit.h"
#include "core/image_loaders.h"
#include "core/zip.h"

namespace tov::pyxel {

namespace {

using json = nlohmann::json;

// A small document must not make us allocate much. The canvas image is allocated before any layer
// is read (a document may have no visible layer at all), so its size is bounded: 4096 x 4096
// pixels (64 MiB) is far beyond a tile editor's canvases and within every GPU's texture limit.
// The animations make a bounded number of frame sprites.
constexpr long long max_canvas_side = 4096;
constexpr long long max_frames = 65536;

// The archive's entries are read up to a bound each, so that a few kilobytes cannot inflate into
// gigabytes: "docData.json" up to 4 MiB (the editor's documents hold kilobytes; its parsed value
// takes up to about 50 times the text), and a layer's PNG chunk by chunk up to its end, within
// what its header's image can need (layer_limit) and within what the document's visible layers
// may take in all (images_budget).
constexpr std::uint64_t max_doc_data_bytes = 4 << 20;

// Decoding and compositing take time with every visible layer's pixels: one document may have
// four layers of the largest canvas, or more layers of a smaller one.
constexpr long long max_layer_pixels = 4 * max_canvas_side * max_canvas_side;

// What the visible layers' PNGs may take in all: their pixels as 8-bit RGBA stored without any
// compression (the editor writes them so, compressed), and 1 KiB a layer and 1 MiB for what is not
// image data (the signature, each chunk's length, type and CRC, chunks other than IDAT), which may
// take no more than that share. So a document of many layers cannot multiply the 1 MiB that each
// layer's own limit leaves for other chunks, a layer cannot hold millions of empty chunks, and a
// document inflates no more than its pixels need.
constexpr std::uint64_t image_bytes_per_pixel = 4;
constexpr std::uint64_t image_bytes_per_layer = 1 << 10;
constexpr std::uint64_t image_bytes_extra = 1 << 20;

// The JSON value is walked recursively afterwards; real documents nest four or five levels.
constexpr int max_json_depth = 256;

// How much of a value or key from the document a refusal shows: values can be megabytes long.
constexpr std::size_t shown_bytes = 40;

[[noreturn]] void fail(std::string const& detail) { throw error("Invalid Pyxel document: " + detail); }

// The number of leading bytes of `text`, at most `room`, that end on a UTF-8 character boundary.
std::size_t whole_characters(std::string const& text, std::size_t room) {
    if (text.size() <= room)
        return text.size();
    while (room > 0 && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80)
        --room;
    return room;
}

// Appends the JSON text of `value` to `out` until `out` holds more than `room` bytes. Each level
// of nesting adds a bracket before it goes deeper, so the recursion ends within `room` levels.
void append_start(std::string& out, json const& value, std::size_t room) {
    auto append_string = [&](std::string const& text) {
        out += json(text.substr(0, room + 1)).dump(-1, ' ', false, json::error_handler_t::replace);
    };
    switch (value.type()) {
    case json::value_t::array:
    case json::value_t::object: {
        bool const is_object = value.is_object();
        out += is_object ? '{' : '[';
        bool first = true;
        for (auto const& item : value.items()) {
            if (out.size() > room)
                return;
            if (!first)
                out += ',';
            first = false;
            if (is_object) {
                append_string(item.key());
                out += ':';
            }
            append_start(out, item.value(), room);
        }
        out += is_object ? '}' : ']';
        return;
    }
    case json::value_t::string: append_string(value.get_ref<std::string const&>()); return;
    default: out += value.dump();
    }
}

// A value in a refusal: its JSON text when short ("8", 7.5, [1,2]), else its kind and the start
// of its text.
std::string describe(json const& value) {
    std::string text;
    append_start(text, value, shown_bytes);
    if (text.size() <= shown_bytes)
        return text;
    char const* kind = value.is_array()    ? "an array"
                       : value.is_object() ? "an object"
                       : value.is_string() ? "a string"
                                           : "a value";
    return std::string(kind) + " starting " + text.substr(0, whole_characters(text, shown_bytes)) + "...";
}

// A key of the document in a field's path, shortened like values.
std::string shown_key(std::string const& key) {
    std::size_t const length = whole_characters(key, shown_bytes);
    return length == key.size() ? key : key.substr(0, length) + "...";
}

std::string join(std::string const& where, std::string const& key) { return where.empty() ? key : where + "." + key; }

// Builds the JSON value of "docData.json" while refusing nesting deeper than max_json_depth, and
// keeps where a syntax error lies: nlohmann's own texts are not this system's words.
class doc_data_builder : public nlohmann::detail::json_sax_dom_parser<json> {
    using base = nlohmann::detail::json_sax_dom_parser<json>;

public:
    explicit doc_data_builder(json& root) : base(root, false) {}

    bool start_object(std::size_t elements) { return deeper() && base::start_object(elements); }
    bool start_array(std::size_t elements) { return deeper() && base::start_array(elements); }
    bool end_object() {
        --depth_;
        return base::end_object();
    }
    bool end_array() {
        --depth_;
        return base::end_array();
    }
    bool parse_error(std::size_t position, std::string const&, nlohmann::detail::exception const& e) {
        // The parser counts the bytes it read, the one at fault included, and the end of the text as one.
        error_offset = position > 0 ? position - 1 : 0;
        number_overflow = e.id == 406;
        return false;
    }

    bool too_deep = false;
    bool number_overflow = false;
    std::size_t error_offset = 0;

private:
    bool deeper() {
        too_deep = ++depth_ > max_json_depth;
        return !too_deep;
    }
    int depth_ = 0;
};

json parse_doc_data(buffer const& text) {
    json root;
    doc_data_builder builder(root);
    if (json::sax_parse(text.data(), text.data() + text.size(), &builder))
        return root;
    if (builder.too_deep)
        fail("docData.json nests arrays and objects more than " + std::to_string(max_json_depth) + " levels deep.");
    std::string const at = " at byte " + std::to_string(builder.error_offset);
    std::string what;
    if (builder.number_overflow)
        what = "a number too large for a double ends" + at;
    else if (builder.error_offset >= text.size())
        what = "the text ends early," + at;
    else {
        auto const byte = static_cast<unsigned char>(text[builder.error_offset]);
        char shown[16];
        if (byte >= 0x20 && byte < 0x7F)
            std::snprintf(shown, sizeof shown, "'%c'", byte);
        else
            std::snprintf(shown, sizeof shown, "byte 0x%02X", byte);
        what = std::string("unexpected ") + shown + at;
    }
    fail("docData.json is not valid JSON: " + what + ".");
}

json const& field(json const& object, std::string const& where, std::string const& key) {
    auto found = object.find(key);
    if (found == object.end())
        fail(join(where, key) + " is missing.");
    return *found;
}

// A whole number within [lo, hi]; the editor writes integers, and an integral floating-point
// value is taken as well.
long long integer(json const& object, std::string const& where, std::string const& key, long long lo, long long hi) {
    json const& value = field(object, where, key);
    std::optional<long long> n;
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() <= std::uint64_t(hi))
            n = static_cast<long long>(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        n = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        double const d = value.get<double>();
        if (d >= double(lo) && d <= double(hi) && d == std::floor(d))
            n = static_cast<long long>(d);
    }
    if (!n || *n < lo || *n > hi)
        fail(join(where, key) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
             ", not " + describe(value) + ".");
    return *n;
}

double finite_number(json const& value, std::string const& name, bool zero_allowed) {
    double const d = value.is_number() ? value.get<double>() : NAN;
    if (!std::isfinite(d) || d < 0.0 || (d == 0.0 && !zero_allowed))
        fail(name + (zero_allowed ? " must be a number at or above zero" : " must be a number above zero") + ", not " +
             describe(value) + ".");
    return d;
}

// An optional member of one JSON type, or `fallback` when it is absent.
template <typename T>
T optional_member(json const& object, std::string const& where, std::string const& key, T fallback,
                  bool (json::*is_type)() const noexcept, char const* type_name) {
    auto found = object.find(key);
    if (found == object.end())
        return fallback;
    if (!((*found).*is_type)())
        fail(join(where, key) + " must be " + type_name + ", not " + describe(*found) + ".");
    return found->get<T>();
}

json const& object_member(json const& object, std::string const& where, std::string const& key) {
    json const& value = field(object, where, key);
    if (!value.is_object())
        fail(join(where, key) + " must be an object.");
    return value;
}

// Layer i of "canvas.layers": the editor writes an object keyed by the decimal index; an array
// is read by position.
json const& layer_entry(json const& layers, long long i) {
    std::string const key = std::to_string(i);
    json const* entry = nullptr;
    if (layers.is_array() && std::size_t(i) < layers.size())
        entry = &layers[std::size_t(i)];
    else if (layers.is_object() && layers.contains(key))
        entry = &layers[key];
    if (!entry)
        fail("canvas.layers." + key + " is missing.");
    if (!entry->is_object())
        fail("canvas.layers." + key + " must be an object.");
    return *entry;
}

// The archive, opened once for all the entries read from it.
tov::detail::zip_archive open_archive(buffer const& bytes) {
    try {
        return tov::detail::zip_archive(bytes);
    } catch (error const& e) {
        fail(e.what());
    }
}

buffer archive_entry(tov::detail::zip_archive& archive, std::string const& name, std::uint64_t limit) {
    try {
        return archive.read(name, limit);
    } catch (error const& e) {
        fail(name + ": " + e.what());
    }
}

std::string size_text(unsigned long long w, unsigned long long h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

std::uint32_t be32(char const* bytes) {
    auto const* q = reinterpret_cast<unsigned char const*>(bytes);
    return std::uint32_t(q[0]) << 24 | std::uint32_t(q[1]) << 16 | std::uint32_t(q[2]) << 8 | std::uint32_t(q[3]);
}

// The PNG signature and the whole header chunk: what a layer's image is judged by before more of
// it is read.
constexpr std::size_t png_head_bytes = 8 + 12 + 13;

// The most bytes a layer's PNG may take, from its header chunk (whose width and height are the
// canvas's). Its image data is the filtered rows: a filter byte and the packed samples per row,
// and at most 8 bytes a row in all for the filter bytes and partly filled bytes when interlacing
// splits the row among up to four passes. A deflate encoder that does not fall back to storing
// expands them by at most an eighth (9-bit fixed codes); 1 MiB more holds the other chunks. A
// header that is no PNG's (a bit depth or colour type out of range) is taken at the largest
// samples, and refused by the decoder.
std::uint64_t layer_limit(char const* header_chunk) {
    std::uint64_t const width = be32(header_chunk + 8), height = be32(header_chunk + 12);
    unsigned const depth = static_cast<unsigned char>(header_chunk[16]);
    unsigned const channels = [color_type = static_cast<unsigned char>(header_chunk[17])] {
        switch (color_type) {
        case 0:
        case 3: return 1;
        case 2: return 3;
        case 4: return 2;
        default: return 4;
        }
    }();
    std::uint64_t const bits_per_pixel = std::min(depth, 16u) * channels;
    std::uint64_t const rows = height * ((width * bits_per_pixel + 7) / 8 + 8);
    return rows + rows / 8 + (1 << 20);
}

// What the visible layers' PNGs may take in all, and of that what may go to anything but image
// data; and what is left of each.
struct images_budget {
    std::uint64_t left;
    std::uint64_t framing_left;
    std::string limit;          // "N bytes, the limit for ...": the end of a refusal
    std::string framing_limit;  // "N bytes besides their image data, the limit for ..."
};

// Reads a visible layer's PNG from its entry and stops at its end (the IEND chunk): an entry that
// holds more after it is refused as soon as a read shows it, so the work follows the image, not
// the padding. The entry is read in blocks (of up to 1 MiB, one block at most past what the chunks
// walked so far declare) and its chunk headers are walked in memory, so that many small chunks
// cost what their bytes cost. Every chunk's declared length is checked against the layer's limit
// and what is left of the document's budget before its bytes are inflated; what is not image data
// (the signature, the length, type and CRC of every chunk, and chunks other than IDAT) also takes
// from the budget's small share for it, so that a layer of millions of empty chunks is refused after
// a megabyte of them. Bytes that do not follow a PNG's structure (a wrong signature, a first chunk
// that is no header, an entry ending early) are handed to the decoder as read, which refuses them
// in its own words.
buffer layer_png(tov::detail::zip_archive& archive, std::string const& name, long long width, long long height,
                 images_budget& budget) {
    auto zip_step = [&name](auto&& step) {
        try {
            return step();
        } catch (error const& e) {
            fail(name + ": " + e.what());
        }
    };
    tov::detail::zip_archive::entry file = zip_step([&] { return archive.open(name); });
    buffer png;
    bool ended = false;
    // Makes the entry's first `count` bytes present in `png`, reading blocks that double from 4 KiB
    // up to 1 MiB, so that memory follows the bytes actually there; false when the entry ends first.
    auto have = [&](std::uint64_t count) {
        while (png.size() < count && !ended) {
            std::size_t const done = png.size();
            std::size_t const want = std::clamp<std::size_t>(done, 4 << 10, 1 << 20);
            png.resize(done + want);
            std::size_t const got = zip_step([&] { return file.read(png.data() + done, want); });
            png.resize(done + got);
            ended = got < want;
        }
        return png.size() >= count;
    };
    std::uint64_t limit = png_head_bytes;
    std::uint64_t taken = 0;    // the bytes of the chunks walked so far
    std::uint64_t framing = 0;  // of these, those that are not image data
    // Takes the entry's bytes up to `end`, of which `not_image` more are not image data: checked
    // against the limits before anything is read for them. False when the entry ends first.
    auto take = [&](std::uint64_t end, std::uint64_t not_image) {
        if (end > limit)
            fail(name + " takes more than the " + std::to_string(limit) + " bytes that its " +
                 size_text(width, height) + " image can need.");
        if (end > budget.left)
            fail(name + ": the layer images take more than " + budget.limit);
        framing += not_image;
        if (framing > budget.framing_left)
            fail(name + ": the layer images take more than " + budget.framing_limit);
        taken = end;
        return have(end);
    };

    if (take(png_head_bytes, png_head_bytes)) {
        if (auto const header = read_png_size(png)) {
            if (header->width != width || header->height != height)
                fail(name + " is " + size_text(header->width, header->height) + " pixels, but the canvas is " +
                     size_text(width, height) + ".");
            limit = layer_limit(png.data() + 8);
            // Chunks: a 4-byte length (at most 2^31 - 1), the type, the data and a CRC.
            while (take(taken + 8, 8)) {
                char const* const chunk = png.data() + taken - 8;
                std::uint32_t const length = be32(chunk);
                bool const image_data = std::memcmp(chunk + 4, "IDAT", 4) == 0;
                bool const last = std::memcmp(chunk + 4, "IEND", 4) == 0;
                if (length > 0x7FFFFFFF || !take(taken + length + 4, image_data ? 4 : std::uint64_t(length) + 4))
                    break;
                if (last) {
                    if (have(taken + 1))
                        fail(name + " holds data after the end of its image.");
                    break;
                }
            }
        }
    }
    // The decoder gets the chunks walked, or what the entry held of them.
    png.resize(static_cast<std::size_t>(std::min<std::uint64_t>(png.size(), taken)));
    budget.left -= png.size();
    budget.framing_left -= framing;
    return png;
}

tov::image layer_image(tov::detail::zip_archive& archive, std::string const& name, long long width, long long height,
                       images_budget& budget) {
    buffer const png = layer_png(archive, name, width, height, budget);
    try {
        return load_png(png);
    } catch (error const& e) {
        fail(name + ": " + e.what());
    }
}

// Draws `layer` over `canvas` (RGBA, straight alpha) with the layer's opacity applied to every
// pixel: the usual "over" operator.
void draw_over(std::uint8_t* canvas, tov::image const& layer, int layer_alpha) {
    unsigned const channels = tov::image::imageFormatToChannelCount(layer.image_info()->format);
    std::uint8_t const* source = layer.data().data();
    std::size_t const pixels = layer.data().size() / channels;
    double const opacity = layer_alpha / 255.0;
    for (std::size_t p = 0; p < pixels; ++p, source += channels, canvas += 4) {
        double const sa = (channels == 4 ? source[3] : 255) / 255.0 * opacity;
        if (sa <= 0.0)
            continue;
        double const da = canvas[3] / 255.0;
        double const oa = sa + da * (1.0 - sa);
        for (int c = 0; c < 3; ++c)
            canvas[c] = std::uint8_t(std::lround((source[c] * sa + canvas[c] * da * (1.0 - sa)) / oa));
        canvas[3] = std::uint8_t(std::lround(oa * 255.0));
    }
}

struct layer_spec {
    long long index;
    int alpha;
};

}  // namespace

detail::doc_contents detail::read_doc(buffer const& bytes) {
    tov::detail::zip_archive archive = open_archive(bytes);
    json const root = parse_doc_data(archive_entry(archive, "docData.json", max_doc_data_bytes));
    if (!root.is_object())
        fail("docData.json must hold a JSON object.");

    // The canvas and its tile grid.
    json const& canvas = object_member(root, "", "canvas");
    long long const width = integer(canvas, "canvas", "width", 1, max_canvas_side);
    long long const height = integer(canvas, "canvas", "height", 1, max_canvas_side);
    long long const tile_width = integer(canvas, "canvas", "tileWidth", 1, width);
    long long const tile_height = integer(canvas, "canvas", "tileHeight", 1, height);
    long long const columns = width / tile_width;
    long long const tiles = columns * (height / tile_height);

    // The layers, listed top first: layer 0 lies over layer 1, and so on.
    long long const layer_count = integer(canvas, "canvas", "numLayers", 0, INT32_MAX);
    json const& layers = field(canvas, "canvas", "layers");
    if (!layers.is_object() && !layers.is_array())
        fail("canvas.layers must be an object or an array.");
    std::vector<layer_spec> visible;
    for (long long i = 0; i < layer_count; ++i) {
        json const& layer = layer_entry(layers, i);
        std::string const where = "canvas.layers." + std::to_string(i);
        if (optional_member<bool>(layer, where, "hidden", false, &json::is_boolean, "true or false"))
            continue;
        int const alpha = layer.contains("alpha") ? int(integer(layer, where, "alpha", 0, 255)) : 255;
        visible.push_back({i, alpha});
    }
    long long const layer_pixels = static_cast<long long>(visible.size()) * width * height;
    std::string const layers_text = std::to_string(visible.size()) +
                                    (visible.size() == 1 ? " visible layer of " : " visible layers of ") +
                                    size_text(width, height) + " pixels";
    if (layer_pixels > max_layer_pixels)
        fail(layers_text + " exceed the limit of " + std::to_string(max_layer_pixels) + " layer pixels per document.");
    std::uint64_t const framing_limit = image_bytes_per_layer * visible.size() + image_bytes_extra;
    std::uint64_t const images_limit = image_bytes_per_pixel * static_cast<std::uint64_t>(layer_pixels) + framing_limit;
    images_budget budget{
        images_limit, framing_limit, std::to_string(images_limit) + " bytes, the limit for " + layers_text + ".",
        std::to_string(framing_limit) + " bytes besides their image data, the limit for " + layers_text + "."};

    // The animations: consecutive tiles of the grid, durations in milliseconds.
    std::vector<doc_contents::animation> animations;
    long long frame_total = 0;
    auto const listed = root.find("animations");
    if (listed != root.end() && !listed->is_null()) {
        if (!listed->is_object() && !listed->is_array())
            fail("animations must be an object or an array.");
        for (auto const& item : listed->items()) {
            json const& entry = item.value();
            std::string const where = "animations." + shown_key(item.key());
            if (!entry.is_object())
                fail(where + " must be an object.");
            json const& name = field(entry, where, "name");
            if (!name.is_string())
                fail(where + ".name must be a string, not " + describe(name) + ".");
            long long const base = integer(entry, where, "baseTile", 0, tiles - 1);
            long long const length = integer(entry, where, "length", 0, tiles - base);
            double const frame_duration =
                finite_number(field(entry, where, "frameDuration"), where + ".frameDuration", true);
            json const& multipliers = field(entry, where, "frameDurationMultipliers");
            if (!multipliers.is_array() || multipliers.size() != std::size_t(length))
                fail(where + ".frameDurationMultipliers must be an array of " + std::to_string(length) +
                     " numbers, one per frame.");
            frame_total += length;
            if (frame_total > max_frames)
                fail("the animations have more than " + std::to_string(max_frames) + " frames in all.");
            doc_contents::animation spec{name.get<std::string>(), base, {}};
            for (std::size_t k = 0; k < multipliers.size(); ++k) {
                std::string const at = where + ".frameDurationMultipliers." + std::to_string(k);
                double const percent = finite_number(multipliers[k], at, false);
                double const duration = frame_duration * percent / 100.0;
                if (!(duration <= std::numeric_limits<float>::max()))
                    fail(at + " makes a frame duration too large for a number.");
                spec.durations.push_back(static_cast<float>(duration));
            }
            animations.push_back(std::move(spec));
        }
    }

    // The image: visible layers drawn bottom first over a transparent canvas.
    buffer pixels;
    pixels.resize(static_cast<unsigned long long>(width * height * 4));
    auto* canvas_bytes = reinterpret_cast<std::uint8_t*>(pixels.data());
    for (auto layer = visible.rbegin(); layer != visible.rend(); ++layer)
        draw_over(canvas_bytes,
                  layer_image(archive, "layer" + std::to_string(layer->index) + ".png", width, height, budget),
                  layer->alpha);
    return {make_ptr<tov::image>(image_info(image_format::RGBA, width, height), pixels), tile_width, tile_height,
            std::move(animations)};
}

doc::doc(buffer const& archive) {
    detail::doc_contents contents = detail::read_doc(archive);
    // The names first, into a map reserved for all of them (see bucket_limit.h), so that a document
    // they refuse makes no texture. Each name's entry is filled below by the first animation of
    // that name, as in sprite sheets; a repeated name leaves no entry to fill.
    animations_.reserve(contents.animations.size());
    std::vector<ptr<pyxel::animation>*> entries;
    for (auto& spec : contents.animations) {
        if (bucket_full(animations_, spec.name))
            fail("animation name \"" + shown_key(spec.name) + "\" exceeds the limit of " +
                 std::to_string(max_bucket_keys) + " names per hash bucket.");
        auto const [entry, added] = animations_.try_emplace(std::move(spec.name));
        entries.push_back(added ? &entry->second : nullptr);
    }
    image_ = contents.image;
    texture_ = make_ptr<tov::texture>(*image_);

    // One sprite per frame, showing its tile by the sprite sheets' uv rule.
    image_info const& info = *image_->image_info();
    long long const columns = static_cast<long long>(info.width) / contents.tile_width;
    float const w = float(info.width), h = float(info.height);
    float const tw = float(contents.tile_width), th = float(contents.tile_height);
    for (std::size_t i = 0; i < contents.animations.size(); ++i) {
        auto const& spec = contents.animations[i];
        if (!entries[i])
            continue;
        std::vector<ptr<pyxel::frame>> frames;
        for (std::size_t k = 0; k < spec.durations.size(); ++k) {
            long long const tile = spec.base_tile + static_cast<long long>(k);
            float const x = float((tile % columns) * contents.tile_width);
            float const y = float((tile / columns) * contents.tile_height);
            auto picture = make_ptr<tov::sprite>(texture_, mat_t<float, 3, 3>(1.0f), vec_t<float, 2>(tw, th));
            picture->uv =
                make_ptr<rect_t<float, 2>>(vec_t<float, 2>(x / w, y / h), vec_t<float, 2>((x + tw) / w, (y + th) / h));
            frames.push_back(make_ptr<pyxel::frame>(spec.durations[k], std::move(picture)));
        }
        *entries[i] = make_ptr<pyxel::animation>(std::move(frames));
    }
}

ptr<animation> doc::animation(std::string_view name) const {
    auto found = animations_.find(std::string(name));
    if (found == animations_.end())
        throw error("Animation not found: " + std::string(name) + ".");
    return found->second;
}

}  // namespace tov::pyxel
