// A stand-in for a plug-in module: a shared library of its own that pushes core objects. It
// imports the core module's prototype holders instead of defining them, so what it pushes gets
// the core prototypes.
#include <duktape.h>

#include "core/buffer.h"
#include "duk/detail/type_traits.h"
#include "tovjs/core_prototypes.h"

extern "C" __attribute__((visibility("default"))) void test_plugin_push_buffer(duk_context* ctx) {
    duk::detail::type_traits<tov::ptr<tov::buffer>>::push(ctx, tov::make_ptr<tov::buffer>(std::string_view("plug")));
}

extern "C" __attribute__((visibility("default"))) void test_plugin_push_font(duk_context* ctx) {
    duk::detail::type_traits<tov::ptr<tov::font>>::push(ctx, tov::make_ptr<tov::font>());
}

// The holder this library reads: the core module's own, not a copy.
extern "C" __attribute__((visibility("default"))) void* test_plugin_buffer_holder_address() {
    return &duk::class_traits_prototype<tov::buffer>::heap_ptr;
}
