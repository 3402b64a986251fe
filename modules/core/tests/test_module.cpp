// The module record, the registration entry's stack discipline and the exported prototype
// holders, in a script heap of the test's own.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "duk/iterable.h"
#include "modules/core/tests/script_heap.h"
#include "tovjs/core_prototypes.h"

// Defined in the test plug-in, a separate shared library linked into this test, which pushes
// objects and reads holders from its own code.
extern "C" void test_plugin_push_buffer(duk_context* ctx);
extern "C" void test_plugin_push_font(duk_context* ctx);
extern "C" void* test_plugin_buffer_holder_address();

TEST(ModuleRecord, NamesTheModuleAndItsEntries) {
    tovjs::ModuleInfo const* info = tovjs_module_info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, tovjs_module_info()) << "the same record on every call";
    EXPECT_STREQ(info->name, "tovra-core");
    EXPECT_NE(info->registerModule, nullptr);
    EXPECT_NE(info->generateDoc, nullptr);
}

TEST(ModuleRecord, ModuleFileExportsTheRecordAndTheHolders) {
    std::string const path = std::string(TOVRA_BINARY_DIR) + "/tovrajs-core.so";
    // RTLD_NOW resolves every symbol at load, so an unresolved import fails here; dlsym on the
    // mangled holder name succeeds only if the holder is exported from the module file.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_NE(dlsym(module, "tovjs_module_info"), nullptr);
    // One mangled holder name: duk::class_traits_prototype<tov::buffer>::heap_ptr.
    EXPECT_NE(dlsym(module, "_ZN3duk22class_traits_prototypeIN3tov6bufferEE8heap_ptrE"), nullptr);
    dlclose(module);
}

TEST(Registration, LeavesTheStackAsFoundWithTheExportsOnTop) {
    CoreHeap heap;
    // A registration entry that left values on the value stack, or removed some, would show as a
    // non-zero stackMoved.
    EXPECT_EQ(heap.stackMoved, 0);
    EXPECT_EQ(heap.eval("typeof core.Buffer + ' ' + typeof core.fs + ' ' + typeof core.clone"),
              "function object function");
}

// Compares the heap pointer of each prototype as a script sees it with the value in its native
// holder, for Buffer and Event; duk_pop_3 drops core, Event and its prototype.
TEST(Registration, WritesEachClassPrototypeIntoItsHolder) {
    CoreHeap heap;
    duk_context* ctx = heap.ctx;
    ASSERT_EQ(heap.eval("globalThis.bufferPrototype = core.Buffer.prototype; 1"), "1");
    duk_get_global_string(ctx, "bufferPrototype");
    EXPECT_EQ(duk_get_heapptr(ctx, -1), duk::class_traits_prototype<tov::buffer>::heap_ptr);
    duk_pop(ctx);
    duk_get_global_string(ctx, "core");
    duk_get_prop_string(ctx, -1, "Event");
    duk_get_prop_string(ctx, -1, "prototype");
    EXPECT_EQ(duk_get_heapptr(ctx, -1), duk::class_traits_prototype<tov::event>::heap_ptr);
    duk_pop_3(ctx);
}

TEST(Registration, ObjectsPushedByAnotherLibraryGetTheCorePrototype) {
    CoreHeap heap;
    duk_context* ctx = heap.ctx;
    // Both libraries see one address for the Buffer holder, so the value registration wrote is the
    // one the plug-in reads.
    EXPECT_EQ(test_plugin_buffer_holder_address(), &duk::class_traits_prototype<tov::buffer>::heap_ptr);
    // The library imports the holders: it defines none of its own.
    std::string const nm = "nm -D --defined-only '" + std::string(TOVRA_BINARY_DIR) + "/libtovra-core-test-plugin.so'";
    // nm lists the dynamic symbols the plug-in defines; reading in chunks until fread returns 0
    // collects the whole output, and pclose gives nm's exit status.
    FILE* pipe = popen(nm.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string symbols;
    char chunk[4096];
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        symbols.append(chunk, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_NE(symbols.find("test_plugin_push_buffer"), std::string::npos);
    EXPECT_EQ(symbols.find("heap_ptr"), std::string::npos) << symbols;

    test_plugin_push_buffer(ctx);
    duk_put_global_string(ctx, "fromPlugin");
    EXPECT_EQ(heap.eval("Object.getPrototypeOf(fromPlugin) === core.Buffer.prototype"), "true");
    // The buffer was made from "plug", so its string is "plug" and its size 4, giving "plug4".
    EXPECT_EQ(heap.eval("fromPlugin.toString() + fromPlugin.size()"), "plug4");
}

TEST(Registration, AFontPushedByAnotherLibraryRefusesClone) {
    CoreHeap heap;
    test_plugin_push_font(heap.ctx);
    duk_put_global_string(heap.ctx, "fromPlugin");
    EXPECT_EQ(heap.eval("Object.getPrototypeOf(fromPlugin) === core.Font.prototype"), "true");
    EXPECT_EQ(heap.eval("try { core.clone(fromPlugin); 'cloned' } catch (e) { e.message }"), "type not cloneable");
}

TEST(Registration, FsIsRootedAtTheProjectDirectory) {
    tovjs::Options options;
    options.projectDirectory = std::string(TOVRA_SOURCE_DIR) + "/modules/core/tests/scripts/files";
    CoreHeap heap(options);
    // Paths passed to core.fs resolve against projectDirectory; data/hello.txt there holds 11
    // bytes.
    EXPECT_EQ(heap.eval("core.fs.isFile('main.js') + ' ' + core.fs.isDirectory('data')"), "true true");
    EXPECT_EQ(heap.eval("core.fs.openFile('data/hello.txt').read().size()"), "11");
}

TEST(Finalize, ErrorOfANativeCallableFinalizerReachesTheScript) {
    CoreHeap heap;
    // A function made from a native callable whose finalizer a script replaced with one that
    // throws: the error is the script's own and the key stays. The callable, which no finalizer
    // frees then, is released with the heap.
    duk::as_function(heap.ctx, [](duk_hthread* ctx) -> duk::handle {
        duk_push_object(ctx);
        return {ctx, duk_get_heapptr(ctx, -1)};
    });
    duk_put_global_string(heap.ctx, "f");
    EXPECT_EQ(heap.eval(R"(
        Duktape.fin(f, function () { throw new RangeError("bad"); });
        try { core.finalize(f); 'no error' } catch (e) { e.name + ': ' + e.message })"),
              "RangeError: bad");
    EXPECT_EQ(heap.eval("typeof f()"), "object");
    // A finalizer that succeeds: the key goes, and a second finalize finds nothing.
    EXPECT_EQ(heap.eval("Duktape.fin(f, function () {}); core.finalize(f) + ' ' + core.finalize(f)"), "true false");
    // Once a finalize has succeeded, calling f throws, as the native callable behind it is gone.
    EXPECT_EQ(heap.eval("try { f() } catch (e) { e.message }"), "called invalid or finalized function");
}

TEST(Finalize, TheModuleObjectFsStaysFinalizedForTheRun) {
    CoreHeap heap;
    // A finalized fs keeps its script object but answers no method, and a second finalize returns
    // false, so fs is not recreated within this heap.
    EXPECT_EQ(heap.eval("core.finalize(core.fs)"), "true");
    EXPECT_EQ(heap.eval("core.fs.isFile('x')"), "error: TypeError: No matching function overload found.");
    EXPECT_EQ(heap.eval("core.finalize(core.fs)"), "false");
}
