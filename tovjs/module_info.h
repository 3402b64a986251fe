// The one binary interface between the host and a module file: the record that the module's
// exported function `tovjs_module_info` (unmangled, no arguments) returns a pointer to. The record
// lives in the module's static storage for as long as the file is loaded; the host keeps only the
// pointer. A null result marks the file as not a valid module.
//
// The documentation builder is only declared here: its writers and their hashing library are
// compiled where documentation is written (the host's driver, the modules), not by every includer.
// A module defines its record and the exported function with TOVJS_MODULE (tovjs/module_entry.h).
#pragma once

#include "tovjs/options.h"

// Duktape's context type, declared as duktape.h declares it, so that this header does not pull in
// a particular Duktape build.
struct duk_hthread;
typedef struct duk_hthread duk_context;

namespace tovjs {

// The documentation builder (tovjs/duk_doc_builder.h), passed by reference.
struct DukDocBuilder;

struct ModuleInfo {
    // The module's script name, e.g. "tovra-core": its `require` id, its key in the module cache
    // and the base name of its documentation file.
    char const* name;
    // Fills the exports object on top of the value stack; leaves the stack as it found it.
    void (*registerModule)(duk_context* ctx, Options const& options);
    // Runs the module's documentation walk on the host's builder (pass 1 or 2).
    void (*generateDoc)(DukDocBuilder& builder);
};

// The type of the exported `tovjs_module_info` function.
using ModuleInfoFunction = ModuleInfo const* (*)();

// The exported function's symbol name.
inline constexpr char moduleInfoSymbol[] = "tovjs_module_info";

}  // namespace tovjs
