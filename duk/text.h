// Text between native code and the script engine.
//
// Native text is UTF-8 as files, libraries and exceptions give it, well-formed or not. The engine
// keeps a string in its own form: UTF-8 in which a character above U+FFFF is a surrogate pair of
// two 3-byte sequences. It takes a string whose first byte is 0x80, 0x81, 0x82 or 0xFF for a Symbol
// (0x82 and 0xFF for a hidden one, such as the key of every native record), and it interns every
// substring anew: one such byte anywhere in a script string could be sliced to the front and name a
// hidden key. So every native text reaches scripts through push_text, which hands the engine only
// well-formed text: valid UTF-8 in the engine's form, and U+FFFD for each ill-formed part, decoded
// as the engine's own TextDecoder decodes (the longest start of a valid sequence is one part). No
// such lead byte can then occur at any position.
//
// The other way, native_text gives a script string to native code as UTF-8: each surrogate pair
// becomes one 4-byte sequence, so that text a script writes equals the same text read from a UTF-8
// file. A lone surrogate has no UTF-8 form; it stays the three bytes the engine has for it rather
// than becoming U+FFFD, so that native code sees what the script passed (and text without pairs is
// used in place); pushed back it reads as U+FFFD, as any ill-formed byte does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <duktape.h>

namespace duk {

namespace detail {

inline constexpr std::uint32_t ill_formed = 0x110000;  // no character: the part becomes U+FFFD

struct utf8_unit {
    std::size_t length;  // bytes taken
    std::uint32_t code;  // the character, or ill_formed
};

// Decodes the sequence that starts at p (p < end, *p >= 0x80). A lead byte that starts no sequence
// (80-C1, F5-FF) is one ill-formed part; otherwise the bytes up to the first one that cannot
// continue the sequence (overlong forms, surrogates, characters above U+10FFFF, a sequence cut
// short by the end) are one.
inline utf8_unit decode_utf8(unsigned char const* p, unsigned char const* end) noexcept {
    unsigned char const lead = *p;
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;
    std::uint32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;  // below: overlong
        else if (lead == 0xED)
            high = 0x9F;  // above: a surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;  // below: overlong
        else if (lead == 0xF4)
            high = 0x8F;  // above: beyond U+10FFFF
    } else {
        return {1, ill_formed};
    }
    for (std::size_t i = 1; i <= need; ++i) {
        if (p + i == end || p[i] < low || p[i] > high)
            return {i, ill_formed};
        low = 0x80;
        high = 0xBF;
        code = (code << 6) | (p[i] & 0x3F);
    }
    return {need + 1, code};
}

// Whether eight bytes from p are all ASCII.
inline bool ascii8(unsigned char const* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

// The length of the longest start of `text` that is already in the engine's form: ASCII and valid
// 2- and 3-byte sequences. All of it for most texts.
inline std::size_t engine_ready_prefix(std::string_view text) noexcept {
    auto const* const begin = reinterpret_cast<unsigned char const*>(text.data());
    auto const* const end = begin + text.size();
    auto const* p = begin;
    auto continues = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    while (p != end) {
        unsigned char const lead = *p;
        if (end - p >= 8 && ascii8(p)) {
            p += 8;
        } else if (lead < 0x80) {
            ++p;
        } else if (lead >= 0xC2 && lead <= 0xDF && end - p >= 2 && continues(p[1])) {
            p += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && end - p >= 3 && continues(p[1]) && continues(p[2]) &&
                   (lead != 0xE0 || p[1] >= 0xA0) && (lead != 0xED || p[1] < 0xA0)) {
            p += 3;  // neither overlong nor a surrogate
        } else {
            break;  // a 4-byte sequence, or no UTF-8
        }
    }
    return static_cast<std::size_t>(p - begin);
}

// Writes `text` in the engine's form to out (when not null) and returns the size of that form.
inline std::size_t write_engine_form(std::string_view text, char* out) noexcept {
    auto const* p = reinterpret_cast<unsigned char const*>(text.data());
    auto const* const end = p + text.size();
    std::size_t size = 0;
    auto put3 = [&](std::uint32_t c) {  // U+0800..U+FFFF, surrogates included
        if (out) {
            out[size] = static_cast<char>(0xE0 | (c >> 12));
            out[size + 1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[size + 2] = static_cast<char>(0x80 | (c & 0x3F));
        }
        size += 3;
    };
    while (p != end) {
        if (*p < 0x80) {
            if (out)
                out[size] = static_cast<char>(*p);
            ++size;
            ++p;
            continue;
        }
        utf8_unit const unit = decode_utf8(p, end);
        if (unit.code == ill_formed) {
            put3(0xFFFD);
        } else if (unit.length == 4) {
            std::uint32_t const c = unit.code - 0x10000;
            put3(0xD800 + (c >> 10));
            put3(0xDC00 + (c & 0x3FF));
        } else {
            if (out)
                std::memcpy(out + size, p, unit.length);
            size += unit.length;
        }
        p += unit.length;
    }
    return size;
}

// Whether a surrogate pair in the engine's form (ED A0-AF xx, ED B0-BF xx) starts at p.
inline bool surrogate_pair_at(unsigned char const* p, unsigned char const* end) noexcept {
    return end - p >= 6 && p[0] == 0xED && (p[1] & 0xF0) == 0xA0 && (p[2] & 0xC0) == 0x80 && p[3] == 0xED &&
           (p[4] & 0xF0) == 0xB0 && (p[5] & 0xC0) == 0x80;
}

// The offset of the first surrogate pair in engine text, or its size when there is none.
inline std::size_t first_surrogate_pair(std::string_view text) noexcept {
    auto const* const begin = reinterpret_cast<unsigned char const*>(text.data());
    auto const* const end = begin + text.size();
    for (auto const* p = begin; p != end; ++p) {
        p = static_cast<unsigned char const*>(std::memchr(p, 0xED, static_cast<std::size_t>(end - p)));
        if (!p)
            break;
        if (surrogate_pair_at(p, end))
            return static_cast<std::size_t>(p - begin);
    }
    return text.size();
}

}  // namespace detail

// `text` (native UTF-8, well-formed or not) in the engine's form.
inline std::string engine_form(std::string_view text) {
    std::string out(detail::write_engine_form(text, nullptr), '\0');
    detail::write_engine_form(text, out.data());
    return out;
}

// Engine text as native UTF-8: every surrogate pair becomes one 4-byte sequence.
inline std::string native_form(std::string_view text) {
    std::size_t const first = detail::first_surrogate_pair(text);
    std::string out(text.substr(0, first));
    auto const* p = reinterpret_cast<unsigned char const*>(text.data()) + first;
    auto const* const end = reinterpret_cast<unsigned char const*>(text.data()) + text.size();
    while (p != end) {
        if (!detail::surrogate_pair_at(p, end)) {
            out += static_cast<char>(*p++);
            continue;
        }
        std::uint32_t const c =
            0x10000 + ((((p[1] & 0x0Fu) << 6) | (p[2] & 0x3Fu)) << 10) + (((p[4] & 0x0Fu) << 6) | (p[5] & 0x3Fu));
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
        p += 6;
    }
    return out;
}

// Pushes native text as a script string (see the top of this file). Text already in the engine's
// form, which is most text, is pushed as it is after one scan.
inline void push_text(duk_hthread* ctx, std::string_view text) {
    std::size_t const ready = detail::engine_ready_prefix(text);
    if (ready == text.size()) {
        duk_push_lstring(ctx, text.data(), text.size());
        return;
    }
    std::string_view const rest = text.substr(ready);
    std::size_t const size = ready + detail::write_engine_form(rest, nullptr);
    auto* out = static_cast<char*>(duk_push_buffer_raw(ctx, size, DUK_BUF_FLAG_NOZERO));
    std::memcpy(out, text.data(), ready);
    detail::write_engine_form(rest, out + ready);
    duk_buffer_to_string(ctx, -1);
}

// The script string at a stack index as native UTF-8, zero-terminated: a view of the engine's own
// bytes when they hold no surrogate pair (valid while the string stays on the stack), otherwise a
// converted copy. A value that is no string gives the empty text. It stays where it was made, so
// that the view may point into it.
class native_text {
public:
    native_text(duk_hthread* ctx, duk_idx_t index) {
        duk_size_t size = 0;
        char const* bytes = duk_get_lstring(ctx, index, &size);
        std::string_view const engine = bytes ? std::string_view(bytes, size) : std::string_view("", 0);
        if (detail::first_surrogate_pair(engine) == engine.size()) {
            text = engine;
        } else {
            converted = native_form(engine);
            text = converted;
        }
        zero_terminated = text.data();
    }
    native_text(native_text const&) = delete;
    native_text& operator=(native_text const&) = delete;

    std::string_view const& view() const noexcept { return text; }
    char const* const& c_str() const noexcept { return zero_terminated; }

private:
    std::string converted;
    std::string_view text;
    char const* zero_terminated = nullptr;
};

}  // namespace duk
