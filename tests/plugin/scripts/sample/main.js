// Module "tovra-sample" loaded by the host beside the core module: its class, its iterable result
// and the core prototype of the core objects it returns.
var t = require("../harness.js");
var core = t.core;
var sample = require("tovra-sample");
var NO_MATCH = "No matching function overload found.";

function all(iterable) {
    var it = iterable[Symbol.iterator](), out = [], step;
    while (!(step = it.next()).done)
        out.push(step.value);
    return out;
}

t.test("exports in registration order", function () {
    t.eq(Object.keys(sample), ["Counter", "colours", "bytes"]);
});

t.test("Counter", function () {
    var c = new sample.Counter(2);
    c.add(3);
    t.eq(c.value, 5);
    t.eq(new sample.Counter().value, 0);
    t.ok(c instanceof sample.Counter, "prototype");
    t.throws(function () { c.add("3"); }, NO_MATCH);
    t.throws(function () { new sample.Counter(1, 2); }, NO_MATCH);
});

t.test("colours is an iterable of strings", function () {
    var colours = sample.colours();
    t.eq(all(colours), ["red", "green", "blue"]);
    t.eq(all(colours), ["red", "green", "blue"], "a second walk starts again");
    t.throws(function () { sample.colours(1); }, NO_MATCH);
    t.throws(function () { core.clone(colours); }, "type not cloneable", "a copy would not be iterable");
    t.eq(all(colours), ["red", "green", "blue"], "and the list stays whole");
});

// A finalizer run by an allocation inside next() finalizes the list being walked, or the `next`
// function itself: the call still gives its element.
function firstColour(step) { return !step.done && step.value === "red"; }
t.table("an iterable finalized inside next()", [
    ["the list", sample.colours, function (list) { return list[Symbol.iterator]().next(); }, firstColour],
    ["the next function", sample.colours, function (list, victim) {
        var next = list[Symbol.iterator]().next;
        victim(next);
        return next();
    }, firstColour]
], t.finalizedInCall);

t.test("bytes returns a core Buffer", function () {
    var b = sample.bytes("abc");
    t.ok(b instanceof core.Buffer, "core prototype");
    t.eq(b.size(), 3);
    t.eq(b.toString(), "abc");
    t.eq(core.clone(b).toString(), "abc", "a clone keeps the core class");
});

t.finish();
