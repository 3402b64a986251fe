// The entry points of the two toy modules of the cross-library test. "duk-test-core" plays the
// core module (it registers the Vec3 class and owns its prototype holder); "duk-test-plugin" plays
// a plug-in that links it and makes Vec3 objects with its own copy of the binding layer.
#pragma once

#include <cstdint>

#include <duktape.h>

extern "C" {
// Registers Vec3 (constructor, dot, x) and the functions coreHold, coreRelease, coreSum,
// coreScaledSum, coreLiveToys.
void toy_core_register(duk_context* ctx);
std::uint64_t toy_core_vec3_key();
int toy_core_live_toys();  // toy objects alive, as the libraries count them

// Registers pluginMake, pluginX, pluginHold, pluginRelease, pluginMakeCounted, pluginFinalize.
void toy_plugin_register(duk_context* ctx);
void* toy_plugin_vec3_prototype();
std::uint64_t toy_plugin_vec3_key();
int toy_plugin_live_vectors();
}
