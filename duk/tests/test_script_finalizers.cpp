// Finalizers and native calls: what comes due inside a native call waits for it to end and then
// runs as the engine runs it, what comes due in script code that native code calls on purpose runs
// there, and every rule of the engine holds in every context, on a heap whose finalizers wait and
// on one that keeps the engine's own timing alike.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "heap.h"
#include "tests/support/inside_native_code.h"
#include "toys.h"

namespace {

using toy::vec3;

template <typename T, typename... A>
tov::ptr<T> make(A... a) {
    return tov::make_ptr<T>(a...);
}

tov::ptr<vec3> scaled(vec3 const& v, double k) { return make<vec3>(v.x * k, v.y * k, v.z * k); }
double ref_x(vec3 const& v) { return v.x; }
tov::ptr<vec3>& segment_a(toy::segment& s) { return s.a; }
void set_segment_a(toy::segment& s, tov::ptr<vec3> const& v) { s.a = v; }
std::vector<std::string> names() { return {"alpha", "beta", "gamma"}; }
double sum_x(duk::input_range<tov::ptr<vec3>, duk::safe_handle> r) {
    double sum = 0;
    for (auto it = r.begin(), end = r.end(); it != end; ++it)
        sum += (*it)->x;
    return sum;
}

std::string read_source(char const* path) {
    std::ifstream in(std::string(TOVRA_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the function "record" was given, as the heap went.
std::vector<std::string> records;

// A heap with toy classes and functions, and, for the script, the heap's counts: "nativeCalls"
// (native calls running now) and "waited" (finalizers that waited for one so far), plain native
// functions that are no native calls of their own; "inside" (tests/support/inside_native_code.h);
// "record" keeps a text in `records`. Scripts run on a thread of their own, as the host's do:
// the engine runs finalizers on the heap's own thread, with a call stack of its own.
struct finalizer_heap {
    duk_test::heap h;
    duk_context* script;

    explicit finalizer_heap(duk_test::heap::finalizer_timing timing = duk_test::heap::waiting_finalizers) : h(timing) {
        toy::live::count = 0;
        {
            duk_test::class_builder<vec3> c(
                h.ctx, "Vec3",
                DUK_SET(DUK_FN((&make<vec3, double, double, double>), tov::ptr<vec3>(*)(double, double, double))));
        }
        {
            duk_test::class_builder<toy::segment> c(h.ctx, "Segment",
                                                    DUK_SET(DUK_FN(&make<toy::segment>, tov::ptr<toy::segment>(*)())));
            c.property("a", DUK_ACCESSOR(&segment_a, tov::ptr<vec3> & (*)(toy::segment&)),
                       DUK_ACCESSOR(&set_segment_a, void (*)(toy::segment&, tov::ptr<vec3> const&)));
        }
        define("scaled", DUK_SET(DUK_FN(&scaled, tov::ptr<vec3>(*)(vec3 const&, double))));
        define("refX", DUK_SET(DUK_FN(&ref_x, double (*)(vec3 const&))));
        define("names", DUK_SET(DUK_FN(&names, duk::as_iterable<std::vector<std::string>>(*)())));
        define("sumX", DUK_SET(DUK_FN(&sum_x, double (*)(duk::input_range<tov::ptr<vec3>, duk::safe_handle>))));
        duk_test::define_finalize_and_clone(h);
        define(
            "nativeCalls",
            [](duk_context* ctx) -> duk_ret_t {
                duk_push_uint(ctx, duk::heap_state::of(ctx)->native_calls);
                return 1;
            },
            0);
        define(
            "waited",
            [](duk_context* ctx) -> duk_ret_t {
                duk_push_number(ctx, static_cast<double>(duk::heap_state::of(ctx)->waited_finalizers));
                return 1;
            },
            0);
        define("inside", tovra_test::inside_native_code);
        define(
            "record",
            [](duk_context* ctx) -> duk_ret_t {
                records.emplace_back(duk_safe_to_string(ctx, 0));
                return 0;
            },
            1);
        duk_push_thread(h.ctx);
        script = duk_get_context(h.ctx, -1);
    }

    void define(char const* name, duk_c_function f, duk_idx_t arguments = DUK_VARARGS) {
        duk_push_c_function(h.ctx, f, arguments);
        h.putGlobal(name);
    }

    // Runs code on the script thread; its completion value as a string, or "error: ...".
    std::string eval(std::string const& code) {
        std::string out;
        if (duk_peval_lstring(script, code.data(), code.size()) != 0)
            out = std::string("error: ") + duk_safe_to_string(script, -1);
        else
            out = duk_safe_to_string(script, -1);
        duk_pop(script);
        return out;
    }
};

// The contexts in which the shared cases (tests/finalizers/cases.js) drop their objects, and a
// Duktape.fin that counts the finalizers starting while a native call runs.
constexpr char contexts[] = R"(
var contexts = {
    "the script": function (act) { act(); },
    "a native call": function (act) { inside(act); },
    "a native call that the engine fails": function (act) { try { inside(act, "engine"); } catch (e) {} },
    "a native call that fails with a native exception": function (act) {
        try { inside(act, "native"); } catch (e) {}
    },
    "a coroutine's native call": function (act) {
        Duktape.Thread.resume(new Duktape.Thread(function () { inside(act); }));
    },
    "an iterable's next(), called by a native call": function (act) {
        var iterable = {};
        iterable[Symbol.iterator] = function () { return { next: function () { act(); return { done: true }; } }; };
        sumX(iterable);
    },
    "an element's getter, called by a native call": function (act) {
        var list = [];
        Object.defineProperty(list, "0", { get: function () { act(); return new Vec3(0, 0, 0); } });
        sumX(list);
    },
};
var startedInsideNativeCode = 0;
(function () {
    "use strict";  // arguments objects tied to no scope: a sloppy one would keep the object alive
    var fin = Duktape.fin;
    function counting(f) {
        return function (x, heapGoes) {
            if (nativeCalls() !== 0)
                startedInsideNativeCode++;
            return f(x, heapGoes);
        };
    }
    Duktape.fin = function (o, f) {
        return arguments.length < 2 || typeof f !== "function" ? fin.apply(null, arguments) : fin(o, counting(f));
    };
})();
function runAll() {
    var lines = [];
    for (var c in contexts)
        for (var k in exports.cases) {
            var before = startedInsideNativeCode;
            var got = exports.cases[k](contexts[c]);
            lines.push([c, k, got === exports.expected[k] ? "ok" : got, startedInsideNativeCode - before].join("|"));
        }
    return lines.join("\n");
}
)";

bool drops_inside_native_code(std::string const& context) {
    return context.find("native call") != std::string::npos && context.find("called by") == std::string::npos;
}

// Each rule of the engine, in each context, on both heaps: the same outcome. Where finalizers wait,
// none starts while a native call runs; under the engine's own timing, those of objects dropped
// inside native code do (which shows that the contexts drop them there).
TEST(finalizer_rules, every_case_holds_in_every_context_under_both_timings) {
    for (auto timing : {duk_test::heap::waiting_finalizers, duk_test::heap::engine_finalizers}) {
        SCOPED_TRACE(timing == duk_test::heap::waiting_finalizers ? "finalizers wait" : "engine's timing");
        finalizer_heap f(timing);
        ASSERT_EQ(f.eval("var exports = {};\n" + read_source("tests/finalizers/cases.js") + contexts + "\n1"), "1");
        int const cases = std::stoi(f.eval("Object.keys(exports.cases).length"));
        int const context_count = std::stoi(f.eval("Object.keys(contexts).length"));
        ASSERT_EQ(cases, std::stoi(f.eval("Object.keys(exports.expected).length")));
        std::istringstream results(f.eval("runAll()"));
        int checked = 0;
        for (std::string line; std::getline(results, line); ++checked) {
            std::vector<std::string> fields;
            std::istringstream parts(line);
            for (std::string field; std::getline(parts, field, '|');)
                fields.push_back(field);
            ASSERT_EQ(fields.size(), 4u) << line;
            SCOPED_TRACE(fields[0] + ": " + fields[1]);
            EXPECT_EQ(fields[2], "ok");
            int const started_inside = std::stoi(fields[3]);
            if (timing == duk_test::heap::waiting_finalizers)
                EXPECT_EQ(started_inside, 0);
            else
                EXPECT_EQ(started_inside > 0, drops_inside_native_code(fields[0]));
        }
        EXPECT_EQ(checked, cases * context_count);
        EXPECT_GE(checked, 8 * 7);
        if (timing == duk_test::heap::waiting_finalizers)
            EXPECT_GT(std::stod(f.eval("waited()")), 0);
    }
}

// As the heap goes, in the engine's last collections and its forced finalization: once for each
// object, again for one that a finalizer rescued (then with heapGoes true), also when the heap goes
// while a native exception unwinds; and the same under the engine's own timing.
TEST(finalizer_rules, the_heap_goes) {
    constexpr char script[] = R"(
        function fin(x, heapGoes) { record(x.name + " " + heapGoes); }
        var inCall = { name: "dropped in a failed native call" }; inCall.self = inCall; Duktape.fin(inCall, fin);
        try { inside(function () { inCall = undefined; Duktape.gc(); }, "engine"); } catch (e) {}
        var pending = { name: "pending cycle" }; pending.self = pending; Duktape.fin(pending, fin);
        pending = undefined;
        var kept = { name: "reachable" }; Duktape.fin(kept, fin);
        var rescuer = { name: "rescued" }; rescuer.self = rescuer;
        Duktape.fin(rescuer, function (x, heapGoes) { fin(x, heapGoes); keep = x; });
        rescuer = undefined;
        var keep;
        1)";
    std::vector<std::string> const expected = {"dropped in a failed native call false", "pending cycle false",
                                               "rescued false", "reachable true", "rescued true"};
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    for (auto timing : {duk_test::heap::waiting_finalizers, duk_test::heap::engine_finalizers}) {
        SCOPED_TRACE(timing == duk_test::heap::waiting_finalizers ? "finalizers wait" : "engine's timing");
        records.clear();
        {
            finalizer_heap f(timing);
            ASSERT_EQ(f.eval(script), "1");
            ASSERT_EQ(records, std::vector<std::string>{"dropped in a failed native call false"});
        }
        EXPECT_EQ(sorted(records), sorted(expected));

        // Destroyed while a native exception unwinds through the heap's owner.
        records.clear();
        try {
            finalizer_heap f(timing);
            ASSERT_EQ(f.eval(script), "1");
            throw std::runtime_error("leaving the heap's scope");
        } catch (std::runtime_error const&) {
        }
        EXPECT_EQ(sorted(records), sorted(expected));
    }
}

// A collection at every allocation of each kind of call, whose finalizer finalizes the call's own
// objects: it never runs while a native call runs, it has run by the time the call returns to the
// script (after the call, when it came due inside it), and the call's result is what it would be
// without it. A setter of a handle member allocates nothing inside its call.
TEST(finalizer_timing, a_finalizer_due_inside_a_call_runs_when_the_call_returns) {
    finalizer_heap f;
    duk_test::heap& h = f.h;
    duk_test::allocation_sweep::define(h);
    ASSERT_EQ(h.eval("var v, w, seg, list, it, r, ran, made;"
                     " function plant(act) { var c = {}; c.c = c; ran = 'not yet';"
                     "   Duktape.fin(c, function (o, heapGoes) {"
                     "     ran = nativeCalls() === 0 && heapGoes === false ? 'outside' : 'inside'; act() }) }"
                     " function prepare() { v = new Vec3(1, 2, 3); w = new Vec3(4, 0, 0); seg = new Segment();"
                     "   seg.a = w; list = names(); it = list[Symbol.iterator](); made = [] }"
                     " function outcome(sound) { return ran + ' ' + sound } 1"),
              "1");
    struct {
        char const* call;  // with the finalizer's action, and what the result must be
        char const* act;
        char const* sound;
        bool allocates;  // inside the native call itself
    } const calls[] = {
        {"r = new Vec3(1, 2, 3)", "finalize(v)", "refX(r) === 1", true},
        {"r = scaled(v, 2)", "finalize(v)", "refX(r) === 2", true},
        {"r = seg.a", "finalize(seg); finalize(w)", "r !== undefined", true},
        {"seg.a = v", "finalize(seg); finalize(v)", "true", false},
        {"r = clone(v)", "finalize(v)", "refX(r) === 1", true},
        {"r = list[Symbol.iterator]()", "made.push(list[Symbol.iterator]()); finalize(list)",
         "made.length === 1 && typeof r.next === 'function'", true},
        {"r = it.next()", "finalize(list)", "r.value === 'alpha'", true},
    };
    for (auto const& c : calls) {
        SCOPED_TRACE(c.call);
        double waited_before = std::stod(h.eval("waited()"));
        int due_inside = 0;
        int const landed = duk_test::allocation_sweep::run([&] {
            // Due in script code around the call (in its arguments, say), a finalizer runs at once,
            // and may finalize what the call then refuses: only the calls it waited for are judged.
            std::string const round = std::string("prepare(); plant(function () { ") + c.act +
                                      " }); var before = waited(), failure = null; arm(); try { " + c.call +
                                      " } catch (e) { failure = e.message } disarm();" +
                                      " waited() > before ? outcome(failure === null && (" + c.sound +
                                      ")) : ran === 'inside' ? 'inside' : 'script'";
            std::string const result = h.eval(round);
            EXPECT_TRUE(result == "outside true" || result == "script") << result;
            due_inside += result == "outside true";
            h.eval("Duktape.gc(); 1");
        });
        EXPECT_GT(landed, 0);
        EXPECT_EQ(due_inside > 0, c.allocates);
        EXPECT_GE(std::stod(h.eval("waited()")) - waited_before, due_inside);
    }
    EXPECT_EQ(h.eval("v = w = seg = list = it = r = made = undefined; 1"), "1");
    duk_gc(h.ctx, 0);
    duk_gc(h.ctx, 0);
    EXPECT_EQ(toy::live::count, 0);
    EXPECT_EQ(duk_test::stash_entries(h.ctx), 0);
}

// Came due inside a native call that fails, a finalizer runs before the error reaches the script:
// after a native exception, when the call is over; after an error the engine raises, when the
// engine catches it. Came due in script code that a native call runs (an iterable's next()), it
// runs there, at once.
TEST(finalizer_timing, finalizers_due_in_a_failed_call_run_before_its_error_reaches_the_script) {
    finalizer_heap f;
    EXPECT_EQ(f.eval("var ran = 0, inNext, o = {}; Duktape.fin(o, function () { ran++ });"
                     " var dropper = {}; dropper[Symbol.iterator] = function () { return { next: function () {"
                     "   o = undefined; inNext = ran; throw new Error('no more') } } };"
                     " var seen = []; try { sumX(dropper) } catch (e) { seen.push(e.message + ' ' + inNext) }"
                     " function drop() { o = undefined; Duktape.gc() }"
                     " o = {}; o.self = o; Duktape.fin(o, function () { ran++ });"
                     " try { inside(drop, 'native') } catch (e) { seen.push(e.message + ' ' + ran) }"
                     " o = {}; o.self = o; Duktape.fin(o, function () { ran++ });"
                     " try { inside(drop, 'engine') } catch (e) { seen.push(e.message + ' ' + ran) }"
                     " Duktape.gc(); seen.push('in all ' + ran); seen.join()"),
              "no more 1,failed inside native code 2,failed inside native code 3,in all 3");
}

// Objects dropped in a module's body or in next() of a long iteration do not pile up: their
// finalizers run while the native call goes on.
TEST(finalizer_timing, script_code_that_native_code_calls_runs_what_comes_due) {
    finalizer_heap f;
    EXPECT_EQ(f.eval("var ran = 0, atEnd, n = 0, iterable = {}; function counted() { ran++ }"
                     " iterable[Symbol.iterator] = function () { return { next: function () {"
                     " Duktape.fin({}, counted); if (++n > 1000) { atEnd = ran; return { done: true } }"
                     " return { done: false, value: new Vec3(1, 0, 0) } } } };"
                     " sumX(iterable) + ', ' + atEnd + ' of ' + n"),
              "1000, 1001 of 1001");
}

}  // namespace
