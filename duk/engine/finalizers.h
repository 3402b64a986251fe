// Holding the engine's finalizers while native code runs.
//
// The engine runs an object's finalizer when it finds the object unreachable: at the end of a
// collection, which any engine allocation may start, or when the object's last reference goes,
// which any pop or store may do. Before it runs them it puts the objects in a list of its own, and
// it already keeps that list waiting while its own code must not be disturbed (interning a string,
// resizing a property table, unwinding an error): a count of holds, and the list runs at the first
// chance after the last hold ends. Native code takes such holds too, so that every finalizer (a
// script's function set with Duktape.fin, or a native record's) keeps exactly the engine's rules:
// it runs once per death, again after a rescue, reads the object's finalizer when it runs, and runs
// on the engine's own thread (its own value stack and call stack), only later. Every native call
// takes a hold, so a hold is a plain increment of the engine's count, through the gate below.
// These are part of the engine's library (duk/engine/duktape_unit.cpp).
#pragma once

#include <cstddef>

#include <duktape.h>

// The engine's header of every heap object (opaque here).
struct duk_heaphdr;

namespace duk::engine {

// Where a heap keeps its finalizer holds and its list of due finalizers.
struct finalizer_gate {
    // The count of holds, the engine's own among them: no finalizer runs while it is not 0.
    duk_uint_t* holds = nullptr;
    // The head of the list of objects whose finalizers are due; null when none is.
    duk_heaphdr* const* due = nullptr;
};

// The gate of the heap of ctx.
finalizer_gate gate_of(duk_hthread* ctx) noexcept;

// How many objects wait in the list of due finalizers of the heap of ctx.
std::size_t count_due(duk_hthread* ctx) noexcept;

// Runs the finalizers due on the heap of ctx now, as the engine runs them, unless a hold is taken
// (ours or the engine's own); otherwise they run at the engine's next chance after the last hold
// ends (the next reference dropped, the next collection).
void run_due_finalizers(duk_hthread* ctx) noexcept;

}  // namespace duk::engine
