// Test fixture: a script heap of the test's own with module "tovra-core" registered into it, its
// exports bound to the global `core`. eval runs a script and returns its result as a string; a
// script error comes back as "Error: <name>: <message>".
#pragma once

#include <stdexcept>
#include <string>

#include <duktape.h>

#include "tovjs/module_info.h"
#include "tovjs/options.h"

extern "C" tovjs::ModuleInfo const* tovjs_module_info();

class ScriptHeap {
public:
    explicit ScriptHeap(tovjs::Options const& options = {}) : options_(options) {
        ctx_ = duk_create_heap(nullptr, nullptr, nullptr, nullptr, &ScriptHeap::fatal);
        if (!ctx_)
            throw std::runtime_error("Cannot create the script heap.");
        duk_push_global_object(ctx_);
        duk_push_object(ctx_);
        stackBefore = duk_get_top(ctx_);
        tovjs_module_info()->registerModule(ctx_, options_);
        stackAfter = duk_get_top(ctx_);
        duk_put_prop_string(ctx_, -2, "core");
        duk_pop(ctx_);
    }
    ScriptHeap(ScriptHeap const&) = delete;
    ScriptHeap& operator=(ScriptHeap const&) = delete;
    ~ScriptHeap() { duk_destroy_heap(ctx_); }

    duk_context* ctx() const { return ctx_; }

    std::string eval(std::string const& source) {
        duk_push_lstring(ctx_, source.data(), source.size());
        duk_push_string(ctx_, "test.js");
        std::string result;
        if (duk_pcompile(ctx_, DUK_COMPILE_EVAL) != 0 || duk_pcall(ctx_, 0) != 0) {
            duk_get_prop_string(ctx_, -1, "name");
            duk_get_prop_string(ctx_, -2, "message");
            result = std::string("Error: ") + duk_safe_to_string(ctx_, -2) + ": " + duk_safe_to_string(ctx_, -1);
            duk_pop_2(ctx_);
        } else {
            result = duk_safe_to_string(ctx_, -1);
        }
        duk_pop(ctx_);
        return result;
    }

    duk_idx_t stackBefore = 0;
    duk_idx_t stackAfter = 0;

private:
    [[noreturn]] static void fatal(void*, char const* message) {
        throw std::runtime_error(std::string("script heap fatal error: ") + (message ? message : ""));
    }

    tovjs::Options options_;
    duk_context* ctx_ = nullptr;
};
