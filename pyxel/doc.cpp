// Reading a Pyxel Edit archive: "docData.json" through nlohmann::json, the layer images through
// the engine's unzip and PNG loader. Everything in the archive is checked before it is used.
#include "pyxel/doc.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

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

[[noreturn]] void fail(std::string const& detail) { throw error("Invalid Pyxel document: " + detail); }

std::string join(std::string const& where, std::string const& key) { return where.empty() ? key : where + "." + key; }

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
             ", not " + value.dump() + ".");
    return *n;
}

double finite_number(json const& value, std::string const& name, bool zero_allowed) {
    double const d = value.is_number() ? value.get<double>() : NAN;
    if (!std::isfinite(d) || d < 0.0 || (d == 0.0 && !zero_allowed))
        fail(name + (zero_allowed ? " must be a number at or above zero" : " must be a number above zero") + ", not " +
             value.dump() + ".");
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
        fail(join(where, key) + " must be " + type_name + ", not " + found->dump() + ".");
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

buffer archive_entry(buffer const& archive, std::string const& name) {
    try {
        return tov::detail::unzip(archive, name);
    } catch (error const& e) {
        fail(name + ": " + e.what());
    }
}

std::string size_text(unsigned long long w, unsigned long long h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

tov::image layer_image(buffer const& archive, std::string const& name, long long width, long long height) {
    buffer const bytes = archive_entry(archive, name);
    auto const header = read_png_size(bytes);
    if (header && (header->width != width || header->height != height))
        fail(name + " is " + size_text(header->width, header->height) + " pixels, but the canvas is " +
             size_text(width, height) + ".");
    try {
        return load_png(bytes);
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

detail::doc_contents detail::read_doc(buffer const& archive) {
    buffer const text = archive_entry(archive, "docData.json");
    json root;
    try {
        root = json::parse(text.data(), text.data() + text.size());
    } catch (json::exception const& e) {
        fail(std::string("docData.json: ") + e.what());
    }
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

    // The animations: consecutive tiles of the grid, durations in milliseconds.
    std::vector<doc_contents::animation> animations;
    long long frame_total = 0;
    auto const listed = root.find("animations");
    if (listed != root.end() && !listed->is_null()) {
        if (!listed->is_object() && !listed->is_array())
            fail("animations must be an object or an array.");
        for (auto const& item : listed->items()) {
            json const& entry = item.value();
            std::string const where = "animations." + item.key();
            if (!entry.is_object())
                fail(where + " must be an object.");
            json const& name = field(entry, where, "name");
            if (!name.is_string())
                fail(where + ".name must be a string, not " + name.dump() + ".");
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
                float const duration = float(frame_duration * percent / 100.0);
                if (!std::isfinite(duration))
                    fail(at + " makes a frame duration too large for a number.");
                spec.durations.push_back(duration);
            }
            animations.push_back(std::move(spec));
        }
    }

    // The image: visible layers drawn bottom first over a transparent canvas.
    buffer pixels;
    pixels.resize(static_cast<unsigned long long>(width * height * 4));
    auto* canvas_bytes = reinterpret_cast<std::uint8_t*>(pixels.data());
    for (auto layer = visible.rbegin(); layer != visible.rend(); ++layer)
        draw_over(canvas_bytes, layer_image(archive, "layer" + std::to_string(layer->index) + ".png", width, height),
                  layer->alpha);
    return {make_ptr<tov::image>(image_info(image_format::RGBA, width, height), pixels), tile_width, tile_height,
            std::move(animations)};
}

doc::doc(buffer const& archive) {
    detail::doc_contents contents = detail::read_doc(archive);
    image_ = contents.image;
    texture_ = make_ptr<tov::texture>(*image_);

    // One sprite per frame, showing its tile by the sprite sheets' uv rule.
    image_info const& info = *image_->image_info();
    long long const columns = static_cast<long long>(info.width) / contents.tile_width;
    float const w = float(info.width), h = float(info.height);
    float const tw = float(contents.tile_width), th = float(contents.tile_height);
    for (auto& spec : contents.animations) {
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
        // The first animation of a repeated name wins, as in sprite sheets.
        animations_.try_emplace(std::move(spec.name), make_ptr<pyxel::animation>(std::move(frames)));
    }
}

ptr<animation> doc::animation(std::string_view name) const {
    auto found = animations_.find(std::string(name));
    if (found == animations_.end())
        throw error("Animation not found: " + std::string(name) + ".");
    return found->second;
}

}  // namespace tov::pyxel
