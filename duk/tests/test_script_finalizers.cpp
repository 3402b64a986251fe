// Script finalizers outside native code: the replaced Duktape.fin, finalizers that come due inside a
// native call waiting for the outermost one to return, and the queue's other runs.
#include <stdexcept>
#include <string>
#include <vector>

#include "heap.h"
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

// Set by the script function "touch".
bool touched = false;

struct script_finalizers : ::testing::Test {
    duk_test::heap h;
    void define(char const* name, duk_c_function f, duk_idx_t arguments = DUK_VARARGS) {
        duk_push_c_function(h.ctx, f, arguments);
        h.putGlobal(name);
    }
    void SetUp() override {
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
        // Plain native functions, no native calls of their own: what the heap's state says now.
        define(
            "nativeCalls",
            [](duk_context* ctx) -> duk_ret_t {
                duk_push_uint(ctx, duk::heap_state::of(ctx)->native_calls);
                return 1;
            },
            0);
        define(
            "deferred",
            [](duk_context* ctx) -> duk_ret_t {
                duk_push_number(ctx, static_cast<double>(duk::heap_state::of(ctx)->deferred_finalizers));
                return 1;
            },
            0);
    }
};

// A collection at every allocation of each kind of call, whose finalizer finalizes the call's own
// objects: it never runs while a native call runs, it has run by the time the call returns to the
// script (from the queue, when it came due inside the call), and the call's result is what it would
// be without it. A setter of a handle member allocates nothing inside its call.
TEST_F(script_finalizers, a_finalizer_due_inside_a_call_runs_when_the_call_returns) {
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
        double deferred_before = std::stod(h.eval("deferred()"));
        int due_inside = 0;
        int const landed = duk_test::allocation_sweep::run([&] {
            // Due in script code around the call (in its arguments, say), a finalizer runs at once,
            // and may finalize what the call then refuses: only the calls it waited for are judged.
            std::string const round = std::string("prepare(); plant(function () { ") + c.act +
                                      " }); var before = deferred(), failure = null; arm(); try { " + c.call +
                                      " } catch (e) { failure = e.message } disarm();" +
                                      " deferred() - before === 1 ? outcome(failure === null && (" + c.sound +
                                      ")) : ran === 'inside' ? 'inside' : 'script'";
            std::string const result = h.eval(round);
            EXPECT_TRUE(result == "outside true" || result == "script") << result;
            due_inside += result == "outside true";
            h.eval("Duktape.gc(); 1");
        });
        EXPECT_GT(landed, 0);
        EXPECT_EQ(due_inside > 0, c.allocates);
        EXPECT_EQ(std::stod(h.eval("deferred()")) - deferred_before, due_inside);
    }
    EXPECT_EQ(h.eval("v = w = seg = list = it = r = made = undefined; 1"), "1");
    duk_gc(h.ctx, 0);
    duk_gc(h.ctx, 0);
    EXPECT_EQ(toy::live::count, 0);
    EXPECT_EQ(duk_test::stash_entries(h.ctx), 0);
}

// Duktape.fin reads and sets as the engine's does; the script's own function comes back.
TEST_F(script_finalizers, duktape_fin_keeps_its_behaviour) {
    struct {
        char const* script;
        char const* result;
    } const cases[] = {
        {"var f = function () {}, o = {}; String(Duktape.fin(o))", "undefined"},
        {"Duktape.fin(o, f); Duktape.fin(o) === f", "true"},
        {"Duktape.fin(Object.create(o)) === f", "true"},
        {"Duktape.fin(o, undefined); String(Duktape.fin(o))", "undefined"},
        {"Duktape.fin(o, 5); Duktape.fin(o)", "5"},
        {"typeof Duktape.fin(new Vec3(1, 2, 3))", "function"},
        {"Duktape.fin.name + ' ' + Duktape.fin.length", "fin 0"},
        {"try { Duktape.fin(Object.freeze({}), f); 'set' } catch (e) { e.name }", "TypeError"},
        {"try { Duktape.fin(1) } catch (e) { e.name }", "TypeError"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(h.eval(c.script), c.result) << c.script;
    // A finalizer inherited from a prototype runs for the object that dies, and only once.
    EXPECT_EQ(h.eval("var seen = []; var proto = {}; Duktape.fin(proto, function (x, heapGoes) {"
                     " seen.push(x.name + ' ' + heapGoes) }); (function () { var a = Object.create(proto);"
                     " a.name = 'a' })(); Duktape.gc(); seen.join()"),
              "a false");
}

// Came due inside a call that fails with a native exception (a script error carried through it,
// a native failure), a finalizer runs when the call is over, before the error reaches the script.
// Inside a call that the engine itself fails (an error it raises in the middle of the native
// code), it waits for the next native call's return, or for the owner's next run of the queue
// (here, the end of the script). Either way it runs once; one that a waiting finalizer rescues and
// sets again runs again when the object dies again.
TEST_F(script_finalizers, finalizers_due_in_a_failed_call_run_before_its_error_or_later) {
    define("dropAndFail", [](duk_context* ctx) -> duk_ret_t {
        return duk::detail::guarded_call(ctx, [ctx]() -> duk_ret_t {
            duk_eval_string_noresult(ctx, "o = undefined");
            if (duk_get_boolean(ctx, 0))
                throw std::runtime_error("native failure");
            return duk_error(ctx, DUK_ERR_RANGE_ERROR, "engine failure");
        });
    });
    EXPECT_EQ(h.eval("var ran = 0, o = {}; Duktape.fin(o, function () { ran++ });"
                     " var dropper = {}; dropper[Symbol.iterator] = function () { return { next: function () {"
                     "   o = undefined; throw new Error('no more') } } };"
                     " var seen = []; try { sumX(dropper) } catch (e) { seen.push(e.message + ' ' + ran) }"
                     " o = {}; Duktape.fin(o, function () { ran++ });"
                     " try { dropAndFail(true) } catch (e) { seen.push(e.message + ' ' + ran) }"
                     " o = {}; Duktape.fin(o, function () { ran++ });"
                     " try { dropAndFail(false) } catch (e) { seen.push(e.message + ' ' + ran) }"
                     " new Vec3(1, 2, 3); seen.push('next call ' + ran); seen.join()"),
              "no more 1,native failure 2,engine failure 2,next call 3");
    EXPECT_EQ(h.eval("o = {}; Duktape.fin(o, function () { ran++ }); try { dropAndFail(false) } catch (e) {} ran"),
              "3");
    EXPECT_EQ(h.eval("ran"), "4");
    EXPECT_EQ(h.eval("Duktape.gc(); Duktape.gc(); ran"), "4");
    EXPECT_EQ(h.eval("var kept, rescues = 0; o = {}; Duktape.fin(o, function again(x) { rescues++;"
                     " if (rescues < 3) { kept = x; Duktape.fin(x, again) } });"
                     " for (var i = 0; i < 3; i++) { try { dropAndFail(false) } catch (e) {} new Vec3(1, 2, 3);"
                     "   o = kept; kept = undefined; try { dropAndFail(false) } catch (e) {} }"
                     " Duktape.gc(); rescues"),
              "3");
}

// A native call inside a coroutine runs what came due in it when it returns, on the coroutine; what
// is still waiting when the heap goes runs first. (The script runs on a thread of its own, as the
// host's scripts do: the heap's thread, which runs the engine's finalizers, cannot while it has
// resumed a coroutine.)
TEST_F(script_finalizers, the_queue_runs_in_coroutines_and_before_the_heap_goes) {
    duk_push_thread(h.ctx);
    duk_context* script = duk_get_context(h.ctx, -1);
    ASSERT_EQ(duk_peval_string(script,
                               "var ran = [], dropper = {}; dropper[Symbol.iterator] = function () { return { next:"
                               " function () { dropped = undefined; return {done: true} } } }; var dropped = {};"
                               " Duktape.fin(dropped, function () { ran.push(nativeCalls()) });"
                               " var t = new Duktape.Thread(function () { sumX(dropper); return ran.length });"
                               " Duktape.Thread.resume(t) + ' ' + ran.join()"),
              0);
    EXPECT_STREQ(duk_safe_to_string(script, -1), "1 0");
    duk_pop(script);
    duk_pop(h.ctx);
    touched = false;
    {
        duk_test::heap other;
        EXPECT_EQ(other.eval("var o = {}; Duktape.fin(o, function (x, heapGoes) { if (!heapGoes) touch() }); 1"), "1");
        duk_push_c_function(
            other.ctx,
            [](duk_context*) -> duk_ret_t {
                touched = true;
                return 0;
            },
            0);
        duk_put_global_string(other.ctx, "touch");
        // Left waiting by a native call that the engine failed: dropped inside it, then an error.
        duk_push_c_function(
            other.ctx,
            [](duk_context* ctx) -> duk_ret_t {
                return duk::detail::guarded_call(ctx, [ctx]() -> duk_ret_t {
                    duk_eval_string_noresult(ctx, "o = undefined");
                    return duk_error(ctx, DUK_ERR_ERROR, "failed");
                });
            },
            0);
        duk_put_global_string(other.ctx, "dropAndFail");
        duk_get_global_string(other.ctx, "dropAndFail");
        EXPECT_NE(duk_pcall(other.ctx, 0), 0);
        duk_pop(other.ctx);
        EXPECT_FALSE(touched);
    }
    EXPECT_TRUE(touched);

    // A heap destroyed while a native exception unwinds: the engine's last round finds no queue to
    // wait in, and the finalizer runs at once.
    touched = false;
    try {
        duk_test::heap other;
        EXPECT_EQ(other.eval("var kept = {}; Duktape.fin(kept, function (x, heapGoes) { if (heapGoes) touch() }); 1"),
                  "1");
        duk_push_c_function(
            other.ctx,
            [](duk_context*) -> duk_ret_t {
                touched = true;
                return 0;
            },
            0);
        duk_put_global_string(other.ctx, "touch");
        throw std::runtime_error("leaving the heap's scope");
    } catch (std::runtime_error const&) {
    }
    EXPECT_TRUE(touched);
}

// The queue marks an object whose finalizer it ran, so that the engine's second finalization of
// the same death lets it go: a frozen object is marked too, and its finalizer runs once.
TEST_F(script_finalizers, a_frozen_object_is_finalized_once_from_the_queue) {
    EXPECT_EQ(h.eval("var ran = 0, o = {}; Duktape.fin(o, function () { ran++ }); Object.freeze(o);"
                     " var dropper = {}; dropper[Symbol.iterator] = function () { return { next: function () {"
                     "   o = undefined; return {done: true} } } }; sumX(dropper); var a = ran;"
                     " Duktape.gc(); Duktape.gc(); a + ',' + ran"),
              "1,1");
}

}  // namespace
