// The rules a finalizer keeps, as the engine keeps them, written as cases that run in any context
// where an object can die: the binding layer's tests run them on a test heap, and the host's on a
// project, once in each context (the main script, inside a native call, inside script code that a
// native call runs, ...). A case takes `where`, a function that runs its argument in one context
// and returns when that is over; the case drops its objects in there and returns what happened as
// a text, which `expected` gives for every context.
//
// Loaded as a CommonJS module (exports); a test heap without `require` evaluates it with an
// `exports` object of its own.

// Calls f at a call-stack depth of about n frames (not tail calls: each frame stays).
function atDepth(n, f) {
    return n === 0 ? f() : atDepth(n - 1, f) + "";
}

exports.cases = {
    // The object's last reference goes: its finalizer runs once, and no later collection runs it again.
    "once": function (where) {
        var log = [], o = {};
        Duktape.fin(o, function (x, heapGoes) { log.push("ran " + heapGoes); });
        where(function () { o = undefined; });
        Duktape.gc();
        Duktape.gc();
        return log.join();
    },
    // A cycle: a collection finds it unreachable.
    "once, in a cycle": function (where) {
        var log = [], o = {};
        o.self = o;
        Duktape.fin(o, function (x, heapGoes) { log.push("ran " + heapGoes); });
        where(function () { o = undefined; Duktape.gc(); });
        Duktape.gc();
        Duktape.gc();
        return log.join();
    },
    // A frozen object too (nothing may be written on it).
    "once, frozen": function (where) {
        var log = [], o = {};
        Duktape.fin(o, function (x, heapGoes) { log.push("ran " + heapGoes); });
        Object.freeze(o);
        where(function () { o = undefined; Duktape.gc(); });
        Duktape.gc();
        return log.join();
    },
    // A finalizer that stores its object rescues it: it runs again at the object's next death,
    // here three rescues and a fourth death that it lets go.
    "again after each rescue": function (where) {
        var runs = 0, kept = null, o = {};
        Duktape.fin(o, function (x) { if (++runs < 4) kept = x; });
        for (var i = 0; i < 4; i++) {
            where(function () { o = undefined; });
            o = kept;
            kept = null;
        }
        Duktape.gc();
        return runs + " runs, " + (o === null ? "let go" : "kept");
    },
    // The same in a cycle. A collection must see the rescued object reachable before its next
    // death (the engine decides a rescue from a collection's view), so one runs after each.
    "again after each rescue, in a cycle": function (where) {
        var runs = 0, kept = null, o = {};
        o.self = o;
        Duktape.fin(o, function (x) { if (++runs < 4) kept = x; });
        for (var i = 0; i < 4; i++) {
            where(function () { o = undefined; Duktape.gc(); });
            Duktape.gc();
            o = kept;
            kept = null;
        }
        Duktape.gc();
        Duktape.gc();
        return runs + " runs, " + (o === null ? "let go" : "kept");
    },
    // The finalizer is read when it runs: two objects that die together, each of whose finalizers
    // removes the other's; the first to run removes the second.
    "removed by another finalizer": function (where) {
        var log = [], x = {name: "x"}, y = {name: "y"};
        x.other = y;
        y.other = x;
        var fin = function (o) { log.push(o.name); Duktape.fin(o.other, undefined); };
        Duktape.fin(x, fin);
        Duktape.fin(y, fin);
        where(function () { x = y = undefined; Duktape.gc(); });
        Duktape.gc();
        return log.length + " ran";
    },
    // ... or replaces it: the replacement runs, for its own object.
    "replaced by another finalizer": function (where) {
        var log = [], x = {name: "x"}, y = {name: "y"};
        x.other = y;
        y.other = x;
        var fin = function (o) {
            log.push(o.name);
            Duktape.fin(o.other, function (p) { log.push("replacement for " + p.name); });
        };
        Duktape.fin(x, fin);
        Duktape.fin(y, fin);
        where(function () { x = y = undefined; Duktape.gc(); });
        Duktape.gc();
        var other = log[0] === "x" ? "y" : "x";
        return log.length === 2 && log[1] === "replacement for " + other ? "one, then the replacement for the other"
                                                                         : log.join();
    },
    // A finalizer runs on a call stack of its own: it calls 80 frames deep, and the object dies
    // some 9,930 frames deep, where 80 more frames would pass the engine's limit of 10,000.
    "deep in the call stack": function (where) {
        var log = [], o = {};
        Duktape.fin(o, function () {
            try {
                log.push(atDepth(80, function () { return "ran"; }));
            } catch (e) {
                log.push(e.name + ": " + e.message);
            }
        });
        atDepth(9930, function () { where(function () { o = undefined; }); });
        return log.join();
    },
};

// What each case returns, in every context.
exports.expected = {
    "once": "ran false",
    "once, in a cycle": "ran false",
    "once, frozen": "ran false",
    "again after each rescue": "4 runs, let go",
    "again after each rescue, in a cycle": "4 runs, let go",
    "removed by another finalizer": "1 ran",
    "replaced by another finalizer": "one, then the replacement for the other",
    "deep in the call stack": "ran",
};
