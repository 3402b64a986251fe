// Holding the engine's finalizers while native code runs.
//
// The engine runs an object's finalizer when it finds the object unreachable: at the end of a
// collection, which any engine allocation may start, or when the object's last reference goes,
// which any pop or store may do. Before it runs them it puts the objects in a list of its own, and
// it already keeps that list waiting while its own code must not be disturbed (interning a string,
// resizing a property table, unwinding an error): a count of holds, and the list runs at the first
// chance after the last hold ends. These functions let native code take such holds too, so that
// every finalizer (a script's function set with Duktape.fin, or a native record's) keeps exactly
// the engine's rules: it runs once per death, again after a rescue, reads the object's finalizer
// when it runs, and runs on the engine's own thread (its own value stack and call stack), only
// later. They are part of the engine's library (duk/engine/duktape_unit.cpp).
#pragma once

#include <cstddef>

#include <duktape.h>

namespace duk::engine {

// Takes one hold on the finalizers of the heap of ctx: until it is released, no finalizer runs,
// and objects that come due wait in the engine's list.
void hold_finalizers(duk_hthread* ctx) noexcept;

// Releases one hold. When no hold is left (neither ours nor one the engine took for itself),
// returns how many objects wait in the engine's list of due finalizers; otherwise 0.
std::size_t release_finalizers(duk_hthread* ctx) noexcept;

// Runs the finalizers waiting in the engine's list now, as the engine runs them, unless a hold is
// taken (ours or the engine's own); otherwise they run at the engine's next chance after the last
// hold ends (the next reference dropped, the next collection).
void run_due_finalizers(duk_hthread* ctx) noexcept;

}  // namespace duk::engine
