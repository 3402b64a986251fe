// The binding layer's exceptions: duk::error for its own failures and duk::es_error for a script
// error value caught by native code. Their texts live in script-engine memory (duk::allocator), so
// an error must be destroyed while the heap of its context still exists.
#pragma once

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "duk/allocator.h"
#include "duk/text.h"

namespace duk {

using string = std::basic_string<char, std::char_traits<char>, allocator<char>>;

class error : public std::exception {
public:
    error(duk_hthread* ctx, std::string_view text) : message(text.data(), text.size(), allocator<char>(ctx)) {}

    char const* what() const noexcept override { return message.c_str(); }

    string message;
};

class es_error : public error {
public:
    // Captures the script value at `index` (normally the error on top); the stack is left as it was.
    es_error(duk_hthread* ctx, int index)
        : error(ctx, {}),
          name(allocator<char>(ctx)),
          errorMessage(allocator<char>(ctx)),
          fileName(allocator<char>(ctx)) {
        // Property reads of undefined and null are refused by the engine: such a value has none.
        if (!duk_is_null_or_undefined(ctx, index)) {
            read_text(ctx, index, "name", name);
            read_text(ctx, index, "message", errorMessage);
            read_text(ctx, index, "fileName", fileName);
            if (duk_get_prop_string(ctx, index, "lineNumber"))
                lineNumber = duk_get_int(ctx, -1);
            duk_pop(ctx);
        }
        char line[16];
        int n = std::snprintf(line, sizeof line, "%d", static_cast<int>(lineNumber));
        message.reserve(fileName.size() + name.size() + errorMessage.size() + n + 6);
        message.append(fileName).append("(").append(line, n).append("): ");
        message.append(name).append(": ").append(errorMessage);
    }

    string name;
    string errorMessage;
    string fileName;
    duk_int32_t lineNumber = 0;

private:
    // A present value that is not a string (a Symbol included) gives no text; a string is read as
    // native UTF-8.
    static void read_text(duk_hthread* ctx, int index, char const* key, string& out) {
        if (duk_get_prop_string(ctx, index, key) && duk_is_string(ctx, -1) && !duk_is_symbol(ctx, -1)) {
            native_text const text(ctx, -1);
            out.assign(text.view().data(), text.view().size());
        }
        duk_pop(ctx);
    }
};

}  // namespace duk
