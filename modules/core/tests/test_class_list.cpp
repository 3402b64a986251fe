// The core classes are named in two places: the walk registers them (export.cpp) and the list
// TOVJS_CORE_CLASS_TYPES (tovjs/core_prototypes.h) gives each an exported prototype holder that
// plug-ins import. This check holds the two together: after registration, every listed holder
// holds the prototype of an exported class, and every exported class's prototype sits in a listed
// holder. A class added to one place only fails here.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modules/core/tests/script_heap.h"
#include "tovjs/core_prototypes.h"

namespace {

// Each listed native type with the value of its holder.
std::map<void*, std::string> listedHolders(std::vector<std::string>& unset) {
    std::map<void*, std::string> holders;
    auto add = [&](char const* type, void* prototype) {
        if (prototype)
            holders.emplace(prototype, type);
        else
            unset.push_back(type);
    };
#define TOVRA_TEST_ADD_HOLDER(T) add(#T, duk::class_traits_prototype<TOVJS_TYPE(T)>::heap_ptr);
    TOVJS_CORE_CLASS_TYPES(TOVRA_TEST_ADD_HOLDER)
#undef TOVRA_TEST_ADD_HOLDER
    return holders;
}

// The exported classes: every export with a prototype object of its own, by prototype.
std::map<void*, std::string> exportedClasses(CoreHeap& heap) {
    std::string const names = heap.eval(
        "Object.keys(core).filter(function (k) { var v = core[k];"
        " return v !== null && (typeof v === 'object' || typeof v === 'function') &&"
        " Object.prototype.hasOwnProperty.call(v, 'prototype') && typeof v.prototype === 'object' }).join(' ')");
    duk_context* ctx = heap.ctx;
    std::map<void*, std::string> classes;
    duk_get_global_string(ctx, "core");
    std::istringstream words(names);
    for (std::string name; words >> name;) {
        duk_get_prop_string(ctx, -1, name.c_str());
        duk_get_prop_string(ctx, -1, "prototype");
        classes.emplace(duk_get_heapptr(ctx, -1), name);
        duk_pop_2(ctx);
    }
    duk_pop(ctx);
    return classes;
}

}  // namespace

TEST(ClassList, TheWalkAndThePrototypeHoldersNameTheSameClasses) {
    CoreHeap heap;
    std::vector<std::string> unset;
    auto const holders = listedHolders(unset);
    auto const classes = exportedClasses(heap);

    EXPECT_TRUE(unset.empty()) << "listed in TOVJS_CORE_CLASS_TYPES but not registered by the walk: "
                               << testing::PrintToString(unset);
    std::vector<std::string> unlisted;
    for (auto const& [prototype, name] : classes)
        if (!holders.count(prototype))
            unlisted.push_back(name);
    EXPECT_TRUE(unlisted.empty()) << "registered by the walk but not listed in TOVJS_CORE_CLASS_TYPES: "
                                  << testing::PrintToString(unlisted);
    EXPECT_EQ(classes.size(), 55u);
    EXPECT_EQ(holders.size() + unset.size(), 55u);
}
