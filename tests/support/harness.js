// Script test harness of every module's script suites. A suite is a project directory (setup.json
// and main.js) that requires this file, runs its cases and ends with t.finish(), which prints
// "N passed, M failed" as the last line of standard output and makes the host exit with status 0
// only when nothing failed.
//
//   var t = require("../harness.js");
//   t.test("Buffer starts empty", function () { t.eq(new core.Buffer().size(), 0); });
//   t.table("pushUInt16 bytes", [[0x1234, "34 12"], [-1, "00 00"]], function (value, hex) { ... });
//   t.finish();
//
// A check is one case: t.eq compares with Object.is semantics (NaN equals NaN, -0 differs from 0)
// and element by element for arrays; t.throws runs a function that must throw and compares the
// error's message (a string for equality, a RegExp for a match). t.finalizedInCall checks that a
// native call completes soundly when a finalizer that finalizes its object comes due in the middle
// of it (the finalizer waits until the call returns, and acts then):
//
//   t.finalizedInCall("Rect2.a", function () { return new core.Rect2(a, b); },
//                     function (r) { return r.a; }, function (corner) { return corner.x === 1; });
var core = require("tovra-core");

var passed = 0;
var failed = 0;
var current = "";

function show(value) {
    if (typeof value === "string")
        return JSON.stringify(value);
    if (Array.isArray(value))
        return "[" + value.map(show).join(", ") + "]";
    if (value === 0 && 1 / value < 0)
        return "-0";
    try {
        return String(value);
    } catch (e) {
        return Object.prototype.toString.call(value);
    }
}

function same(a, b) {
    if (Array.isArray(a) && Array.isArray(b)) {
        if (a.length !== b.length)
            return false;
        for (var i = 0; i < a.length; i++)
            if (!same(a[i], b[i]))
                return false;
        return true;
    }
    if (typeof a === "number" && typeof b === "number") {
        if (a !== a)
            return b !== b;
        return a === b && (a !== 0 || 1 / a === 1 / b);
    }
    return a === b;
}

function report(ok, label, detail) {
    if (ok) {
        passed++;
        return;
    }
    failed++;
    core.print("FAIL " + current + (label ? " (" + label + ")" : "") + ": " + detail);
}

exports.core = core;

exports.eq = function (actual, expected, label) {
    var ok = same(actual, expected);
    report(ok, label, ok ? "" : "got " + show(actual) + ", expected " + show(expected));
};

exports.ok = function (condition, label) {
    report(!!condition, label, "condition is false");
};

// Runs fn, which must throw; returns the error (or undefined when fn returned).
exports.throws = function (fn, message, label) {
    try {
        fn();
    } catch (e) {
        var text = e && e.message !== undefined ? String(e.message) : String(e);
        var ok = message === undefined ||
            (message instanceof RegExp ? message.test(text) : text === message);
        report(ok, label, "threw " + show(text) + ", expected " + show(String(message)));
        return e;
    }
    report(false, label, "did not throw, expected " + show(String(message)));
    return undefined;
};

// A named group of checks; an exception escaping it counts as one failure.
exports.test = function (name, fn) {
    current = name;
    try {
        fn();
    } catch (e) {
        report(false, "", "uncaught " + (e && e.stack ? e.stack : String(e)));
    }
    current = "";
};

// One group per row: fn is called with the row's elements as arguments.
exports.table = function (name, rows, fn) {
    rows.forEach(function (row, i) {
        exports.test(name + " [" + i + "]", function () { fn.apply(null, row); });
    });
};

// The bytes of a Buffer as lower-case hex pairs separated by spaces. toString gives text (bytes
// that are no UTF-8 become U+FFFD), so the bytes are read as the channels of an RGB image's pixels,
// a copy of the buffer padded to whole pixels.
exports.hex = function (buffer) {
    var n = buffer.size();
    var padded = core.clone(buffer);
    while (padded.size() % 3 !== 0)
        padded.pushUInt8(0);
    var image = new core.Image(new core.ImageInfo(core.ImageInfo.Format.RGB, padded.size() / 3, 1), padded);
    var out = [];
    for (var i = 0; i < n; i++) {
        var byte = Math.round(image.pixel(new core.UVec2(Math.floor(i / 3), 0)).get(i % 3) * 255);
        out.push((byte < 16 ? "0" : "") + byte.toString(16));
    }
    return out.join(" ");
};

// Finalizer pressure. Any native call that allocates may start a collection, which brings the
// finalizers of what it found unreachable due; a script's finalizer then runs when the outermost
// native call returns, before the script goes on. Here an unreachable cycle is pending whose
// finalizer finalizes the object a call is working on, and the collection is made to start at
// different allocations inside such calls: the engine starts one
// every so many allocations, so the script counts them (from one collection to the next, in plain
// allocations and in calls) and, after each collection, makes plain allocations up to shortly
// before the next one. The room left before it grows while the collection still comes before the
// calls. Each round makes a target with make() and calls use(target, victim) until the collection
// has come; the finalizer finalizes the target, or what use last gave to victim(). A call inside
// which the finalizer came due must still complete, check(result, target) holding, or refuse the
// finalized object as any later call would. Rounds go on until that has happened 10 times.
var REFUSALS = /^(No matching function overload found\.|error \(rc -6\)|accessing invalid or finalized object|called invalid or finalized function)$/;

// The rounds of finalizedInCall without its report, for scripts that make their own: at most
// `limits.rounds` rounds, until the finalizer has come due inside `limits.wanted` calls; the
// allocations of one call are measured in at most `limits.probes` calls. Returns whether the call
// allocates (as far as the probes saw), the calls inside which the finalizer came due, and what went
// wrong in them.
exports.finalizeInside = function (make, use, check, limits) {
    var wanted = limits.wanted, probes = limits.probes === undefined ? Infinity : limits.probes;
    var inside = 0, bad = [], pending = 0, current = null, hit = false, scratch;
    function plant() {
        var cycle = {};
        cycle.self = cycle;
        pending++;
        Duktape.fin(cycle, function () {
            pending--;
            if (current !== null && !hit) {
                hit = true;
                core.finalize(current);
            }
        });
    }
    function victim(object) {
        current = object;
    }
    function untilCollected() {
        var n = 0;
        while (pending > 0) {
            scratch = {};
            n++;
        }
        return n;
    }
    plant();
    untilCollected();
    plant();
    var period = untilCollected();
    var probe = make(), callsPerPeriod = 0, ignore = function () {};
    plant();
    while (pending > 0 && callsPerPeriod < period && callsPerPeriod < probes) {
        try {
            use(probe, ignore);
        } catch (e) {
        }
        callsPerPeriod++;
    }
    // All the calls of a period, or as many as the probes allow and then plain allocations up to
    // the collection: the allocations that the calls used up tell how many one call makes.
    var used = period;
    if (pending > 0) {
        var rest = untilCollected();
        used = callsPerPeriod < period ? period - rest : 0;
        if (used < callsPerPeriod / 2)
            return {allocates: false, inside: 0, bad: []};
    }
    var allocationsPerCall = Math.ceil(used / Math.max(callsPerPeriod, 1)), room = 16, seed = 1;
    for (var round = 0; round < limits.rounds && inside < wanted; round++) {
        var target = make();
        plant();
        seed = (seed * 48271) % 2147483647;
        for (var left = period - room - seed % allocationsPerCall; left > 0 && pending > 0; left--)
            scratch = {};
        if (pending === 0) {
            room += 8;  // collected before the calls: the next round starts right after it
            continue;
        }
        // The collection comes within a few calls; a call that allocates less than measured (or
        // only now and then) gets the rest of the period made up by plain allocations.
        for (var calls = 0; pending > 0; calls++) {
            if (calls === 1000) {
                untilCollected();
                break;
            }
            var result, failure = null;
            hit = false;
            current = target;
            try {
                result = use(target, victim);
            } catch (e) {
                failure = e;
            }
            current = null;
            if (hit) {
                inside++;
                if (failure !== null && !REFUSALS.test(failure.message))
                    bad.push("threw " + show(String(failure)));
                else if (failure === null && !check(result, target))
                    bad.push("unsound result " + show(result));
                break;
            }
            if (failure !== null) {
                bad.push("threw outside a finalizer " + show(String(failure)));
                untilCollected();
                break;
            }
        }
    }
    return {allocates: true, inside: inside, bad: bad};
};

exports.finalizedInCall = function (label, make, use, check) {
    var outcome = exports.finalizeInside(make, use, check, {wanted: 10, rounds: 300});
    if (!outcome.allocates) {
        report(false, label, "the call allocates nothing: no collection can start inside it");
        return;
    }
    report(outcome.inside >= 10, label, "finalized inside " + outcome.inside + " calls only");
    exports.eq(outcome.bad, [], label);
};

exports.finish = function () {
    core.print(passed + " passed, " + failed + " failed");
    var global = new Function("return this")();
    var failures = failed;
    global.loop = function () {
        if (failures > 0)
            throw new Error(failures + " script checks failed.");
        return false;
    };
};
