// Test fixture: the shared script heap with module "tovra-core" registered into it as the host
// does, its exports bound to the global `core`.
#pragma once

#include "tests/support/script_heap.h"

extern "C" tovjs::ModuleInfo const* tovjs_module_info();

class CoreHeap : public tovra_test::ScriptHeap {
public:
    explicit CoreHeap(tovjs::Options const& options = {})
        : stackMoved(registerModuleAsGlobal(*tovjs_module_info(), "core", options)) {}

    // How far the registration entry moved the stack top (0: left as found).
    int const stackMoved;
};
