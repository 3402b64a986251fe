// Enumeration tables: read-only, hidden members on a plain object hung on a constructor.
#include "heap.h"
#include "toys.h"

namespace {

TEST(enums, tables_are_read_only_and_not_enumerable) {
    duk_test::heap h;
    duk_push_object(h.ctx);  // the "constructor"
    duk_push_object(h.ctx);  // the prototype above it
    // Index -2 is the first pushed object, below the prototype. Each name is followed by its
    // value, and NEGATIVE reads back as -5.
    duk::def_prop_enum(h.ctx, -2, "Mode", "READ", toy::mode::read, "WRITE", toy::mode::write, "NEGATIVE",
                       toy::mode::negative);
    // The name is a char pointer, so it ends at the embedded NUL and the script sees KEY.
    // 4294967301 is 2^32 + 5, and it reads back as 5.
    duk::def_prop_enum(h.ctx, -2, "Index", "KEY\0PRESS", 0ull, "BIG", 4294967301ull);
    // Defining both tables leaves exactly the two pushed objects on the stack.
    EXPECT_EQ(duk_get_top(h.ctx), 2);
    duk_pop(h.ctx);
    // The constructor object, now on top, becomes the global C.
    h.putGlobal("C");
    struct {
        char const* code;
        char const* result;
    } const cases[] = {
        {"C.Mode.READ + ',' + C.Mode.WRITE + ',' + C.Mode.NEGATIVE", "1,2,-5"},
        {"Object.keys(C.Mode).length + ',' + Object.keys(C).length", "0,0"},
        {"var n = 0; for (var k in C.Mode) ++n; n", "0"},
        {"Object.getOwnPropertyNames(C.Mode).join()", "READ,WRITE,NEGATIVE"},
        {"C.Mode.READ = 9; C.Mode.READ", "1"},
        {"(function () { 'use strict'; try { C.Mode.READ = 9 } catch (e) { return e.name } })()", "TypeError"},
        {"(function () { 'use strict'; try { delete C.Mode.READ } catch (e) { return e.name } })()", "TypeError"},
        {"delete C.Mode; C.Mode = 3; typeof C.Mode", "object"},
        {"Object.getPrototypeOf(C.Mode) === Object.prototype", "true"},
        {"Object.getOwnPropertyNames(C).join() + ':' + Object.getOwnPropertyNames(C.Index).join()",
         "Mode,Index:KEY,BIG"},
        {"C.Index.BIG", "5"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(h.eval(c.code), c.result) << c.code;
}

}  // namespace
