// Two separately built shared libraries sharing one heap, as the core module and a plug-in do:
// records made by one are read by the other, type keys agree, the plug-in sees the core's prototype
// holder, strong handles of both count in one stash entry, and each object is finalized by the
// code of the library that made it.
#include <dlfcn.h>

#include "heap.h"
#include "modules/toy_module.h"

namespace {

struct library {
    explicit library(char const* file)
        : handle(dlopen((std::string(TOVRA_BINARY_DIR) + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~library() {
        if (handle)
            dlclose(handle);
    }
    template <typename F>
    F* get(char const* name) {
        return reinterpret_cast<F*>(dlsym(handle, name));
    }
    void* handle;
};

TEST(two_libraries, records_keys_holders_and_handles_are_shared) {
    // Loaded in the host's order, each privately; the plug-in brings the core in as its dependency.
    library core("duk-test-core.so");
    library plugin("duk-test-plugin.so");
    ASSERT_NE(core.handle, nullptr) << dlerror();
    ASSERT_NE(plugin.handle, nullptr) << dlerror();
    auto plugin_prototype = plugin.get<void*()>("toy_plugin_vec3_prototype");
    auto live_vectors = plugin.get<int()>("toy_plugin_live_vectors");
    EXPECT_EQ(core.get<std::uint64_t()>("toy_core_vec3_key")(), plugin.get<std::uint64_t()>("toy_plugin_vec3_key")());

    {
        duk_test::heap h;
        EXPECT_EQ(plugin_prototype(), nullptr);  // the core has not registered yet
        core.get<void(duk_context*)>("toy_core_register")(h.ctx);
        plugin.get<void(duk_context*)>("toy_plugin_register")(h.ctx);
        duk_get_global_string(h.ctx, "Vec3");
        duk_get_prop_string(h.ctx, -1, "prototype");
        EXPECT_EQ(plugin_prototype(), duk_get_heapptr(h.ctx, -1));
        duk_pop_2(h.ctx);

        EXPECT_EQ(h.eval("var p = pluginMake(2), c = new Vec3(3, 0, 0);"
                         "(p instanceof Vec3) + ',' + p.x + ',' + p.dot(c) + ',' + pluginX(c) + ',' + coreSum([p, c, "
                         "pluginMake(4)])"),
                  "true,2,6,3,9");

        // One entry per object, whichever library made the handle.
        EXPECT_EQ(h.eval("coreHold(p); pluginHold(p); coreHold(c); 1"), "1");
        duk_get_global_string(h.ctx, "p");
        void* p = duk_get_heapptr(h.ctx, -1);
        duk_pop(h.ctx);
        EXPECT_EQ(duk_test::count_of(h.ctx, p), 2u);
        EXPECT_EQ(duk_test::stash_entries(h.ctx), 2);
        h.eval("pluginRelease()");
        EXPECT_EQ(duk_test::count_of(h.ctx, p), 1u);
        h.eval("coreRelease()");
        EXPECT_EQ(duk_test::stash_entries(h.ctx), 0);

        // A record that a call of one library holds by reference while script code runs is kept
        // until that call returns, also when the other library finalizes its object meanwhile.
        auto live_toys = core.get<int()>("toy_core_live_toys");
        int const live_before = live_toys();
        EXPECT_EQ(h.eval("var s = new Vec3(2, 0, 0), e = new Vec3(1, 0, 0), log = [], a = [e, e];"
                         "Object.defineProperty(a, 1, { get: function () {"
                         " var n = coreLiveToys(); log.push(pluginFinalize(s), pluginFinalize(s), coreLiveToys() - n);"
                         " return e } });"
                         "coreScaledSum(s, a) + ',' + log + ',' +"
                         " (function () { try { return pluginX(s) } catch (x) { return x.message } })()"),
                  "4,true,false,0,No matching function overload found.");
        EXPECT_EQ(live_toys(), live_before + 1) << "s destroyed once, when the call returned; e kept";

        // Objects made by the plug-in are finalized through the plug-in's code.
        EXPECT_EQ(h.eval("var k = pluginMakeCounted(1); pluginMakeCounted(2); 1"), "1");
        duk_gc(h.ctx, 0);
        duk_gc(h.ctx, 0);
        EXPECT_EQ(live_vectors(), 1);
    }
    // The heap goes before the libraries, as in the host.
    EXPECT_EQ(live_vectors(), 0);
}

}  // namespace
