// Script sequences read by native code (arrays and iterables) and native containers handed to
// scripts as iterables.
#include <string>
#include <vector>

#include "heap.h"
#include "toys.h"

namespace {

using toy::vec3;
using range = duk::input_range<tov::ptr<vec3>, duk::safe_handle>;

template <typename T, typename... A>
tov::ptr<T> make(A... a) {
    return tov::make_ptr<T>(a...);
}

// Takes the end first, then the begin, and copies the sequence as the engine's range draw does.
double sum_x(range r) {
    auto last = r.end();
    auto first = r.begin();
    std::vector<tov::ptr<vec3>> items(first, last);
    double sum = 0;
    for (auto const& v : items)
        sum += v->x;
    return sum;
}

// A handle before a sequence: arguments are fetched from the last, so the handle is copied from its
// record after the sequence's own handle was taken (an engine allocation).
double handle_then_range(tov::ptr<vec3> factor, range r) { return factor->x * sum_x(std::move(r)); }

// A reference argument next to a sequence: script code runs while the call holds the reference.
double scaled_sum(vec3 const& factor, range r) { return factor.x * sum_x(std::move(r)); }
double offset_sum(toy::vec2 const& offset, range r) { return offset.x + sum_x(std::move(r)); }
toy::vec2 value_vec2() { return {10, 0}; }

std::string first_then_range(vec3 const&) { return "single"; }
std::string range_candidate(range) { return "range"; }

std::vector<std::string> names() { return {"alpha", std::string("be\0ta", 5), "gamma"}; }
std::vector<std::string> no_names() { return {}; }

struct iterables : ::testing::Test {
    explicit iterables(duk_test::heap::finalizer_timing timing = duk_test::heap::waiting_finalizers) : h(timing) {}
    duk_test::heap h;
    void define(char const* name, duk_c_function f) {
        duk_push_c_function(h.ctx, f, DUK_VARARGS);
        h.putGlobal(name);
    }
    void SetUp() override {
        {
            duk_test::class_builder<vec3> c(
                h.ctx, "Vec3",
                DUK_SET(DUK_FN((&make<vec3, double, double, double>), tov::ptr<vec3>(*)(double, double, double))));
        }
        {
            duk_test::class_builder<toy::vec2> c(h.ctx, "Vec2",
                                                 DUK_SET(DUK_FN(&make<toy::vec2>, tov::ptr<toy::vec2>(*)())));
        }
        define("sumX", DUK_SET(DUK_FN(&sum_x, double (*)(range))));
        define("scaledSum", DUK_SET(DUK_FN(&scaled_sum, double (*)(vec3 const&, range))));
        define("offsetSum", DUK_SET(DUK_FN(&offset_sum, double (*)(toy::vec2 const&, range))));
        define("handleThenRange", DUK_SET(DUK_FN(&handle_then_range, double (*)(tov::ptr<vec3>, range))));
        define("valueVec2", DUK_SET(DUK_FN(&value_vec2, toy::vec2(*)())));
        define("draw", DUK_SET(DUK_FN(&first_then_range, std::string(*)(vec3 const&)),
                               DUK_FN(&range_candidate, std::string(*)(range))));
        define("names", DUK_SET(DUK_FN(&names, duk::as_iterable<std::vector<std::string>>(*)())));
        define("noNames", DUK_SET(DUK_FN(&no_names, duk::as_iterable<std::vector<std::string>>(*)())));
        duk_test::define_finalize_and_clone(h);
        h.eval(
            "function iter(results) { var o = {}; o[Symbol.iterator] = function () { var i = 0;"
            " return { next: function () { return results[i++] } } }; return o }");
    }
    // Every handle taken during a call has been released again.
    void expect_no_handles() { EXPECT_EQ(duk_test::stash_entries(h.ctx), 0); }
};

// Script finalizers as the engine alone runs them, at any allocation of a native call: what the
// binding layer itself must withstand.
struct iterables_under_engine_finalizers : iterables {
    iterables_under_engine_finalizers() : iterables(duk_test::heap::engine_finalizers) {}
};

TEST_F(iterables, arrays) {
    struct {
        char const* call;
        char const* result;
    } const cases[] = {
        {"sumX([])", "0"},
        {"sumX([new Vec3(1, 0, 0), new Vec3(2, 0, 0)])", "3"},
        {"sumX([new Vec3(1, 0, 0), , new Vec3(2, 0, 0)])", "invalid array iterator dereference (out of range)"},
        {"sumX([new Vec3(1, 0, 0), 5])", "accessing invalid or finalized object"},
        {"sumX([{}])", "accessing invalid or finalized object"},
        {"sumX([undefined])", "accessing invalid or finalized object"},
        {"sumX([null])", "accessing invalid or finalized object"},
        {"sumX([new Vec2()])", "invalid type requested"},
        {"sumX(5)", "No matching function overload found."},
        {"sumX(null)", "No matching function overload found."},
        {"draw(new Vec3(1, 0, 0))", "single"},
        {"draw({})", "range"},
        {"draw([])", "range"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(h.eval(std::string("try { String(") + c.call + ") } catch (e) { e.message }"), c.result) << c.call;
        expect_no_handles();
    }
}

TEST_F(iterables, the_iteration_protocol) {
    struct {
        char const* call;
        char const* result;
    } const cases[] = {
        {"sumX(iter([{done: true, value: 5}]))", "0"},
        {"sumX(iter([{value: new Vec3(1, 0, 0)}, {done: 1, value: new Vec3(2, 0, 0)}, {done: true}]))", "3"},
        {"sumX(iter([{done: false}]))", "invalid symbol iterator dereference ('value' property missing)"},
        {"sumX(iter([5]))", "symbol iterator returned invalid value"},
        {"sumX(iter([{value: new Vec2()}, {done: true}]))", "invalid type requested"},
        {"sumX({})", "TypeError"},
        {"sumX((function () { var o = {}; o[Symbol.iterator] = function () { return 5 }; return o })())", "TypeError"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(
            h.eval(std::string("try { String(") + c.call +
                   ") } catch (e) { e instanceof TypeError && !/overload/.test(e.message) ? 'TypeError' : e.message }"),
            c.result)
            << c.call;
        expect_no_handles();
    }
}

TEST_F(iterables, script_errors_of_the_protocol_come_back_unchanged) {
    EXPECT_EQ(h.eval("var thrown = new RangeError('from next'), o = {}; o[Symbol.iterator] = function () {"
                     " var n = 0; return { next: function () { if (n++ == 1) throw thrown; return { value: new Vec3(1, "
                     "0, 0) } } } };"
                     " try { sumX(o) } catch (e) { e === thrown }"),
              "true");
    expect_no_handles();
    // An engine error raised by a getter of the result unwinds the same frames.
    EXPECT_EQ(h.eval("var g = {}; g[Symbol.iterator] = function () { return { next: function () {"
                     " return { get done() { throw new SyntaxError('getter') } } } } };"
                     " try { sumX(g) } catch (e) { e.name + ':' + e.message }"),
              "SyntaxError:getter");
    expect_no_handles();
    EXPECT_EQ(h.eval("var p = {}; p[Symbol.iterator] = function () { throw 'plain string' };"
                     " try { sumX(p) } catch (e) { typeof e + ':' + e }"),
              "string:plain string");
    expect_no_handles();
}

// Script code run by the walk (an element getter, next()) may finalize, or drop and collect, what
// the call holds by reference: the object reads as finalized at once, and its value is destroyed
// when the call returns. Elements already read are counted handles.
TEST_F(iterables, a_running_call_keeps_its_reference_arguments) {
    EXPECT_EQ(h.eval("var f, e, w, log = [];"
                     " function getterArray(o) { var a = [e, e]; Object.defineProperty(a, 1, { get: function () {"
                     " log.push(finalize(o), finalize(o), finalize(e)); return new Vec3(1, 0, 0) } }); return a } 1"),
              "1");
    struct {
        char const* call;
        char const* result;
        char const* log;
        char const* finalized;  // reads as finalized after the call: a second finalize is false
    } const cases[] = {
        {"scaledSum(f, getterArray(f))", "4", "true,false,true", "f"},
        {"scaledSum(f, iter([{value: e}, {get value() { log.push(finalize(f)); return e }}, {done: true}]))", "4",
         "true", "f"},
        {"offsetSum(w, getterArray(w))", "12", "true,false,true", "w"},
        {"scaledSum(f, [e, f, f])", "10", "", "undefined"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(h.eval("log = []; f = new Vec3(2, 0, 0); e = new Vec3(1, 0, 0); w = valueVec2(); String(" +
                         std::string(c.call) + ")"),
                  c.result)
            << c.call;
        EXPECT_EQ(h.eval("log.join()"), c.log) << c.call;
        EXPECT_EQ(h.eval(std::string("finalize(") + c.finalized + ")"), "false") << c.call;
        expect_no_handles();
    }
    // An object reached only through the prototype of an argument, collected during the call.
    EXPECT_EQ(h.eval("f = e = w = undefined; 1"), "1");
    duk_gc(h.ctx, 0);
    duk_gc(h.ctx, 0);
    int const live_before = toy::live::count;
    EXPECT_EQ(h.eval("f = new Vec3(2, 0, 0); var o = Object.create(f), a = [new Vec3(1, 0, 0), 0];"
                     " Object.defineProperty(a, 1, { get: function () { Object.setPrototypeOf(o, null); f = undefined;"
                     " Duktape.gc(); Duktape.gc(); return a[0] } }); scaledSum(o, a)"),
              "4");
    EXPECT_EQ(h.eval("a = o = undefined; 1"), "1");
    duk_gc(h.ctx, 0);
    duk_gc(h.ctx, 0);
    EXPECT_EQ(toy::live::count, live_before);
}

// A collection that starts at the first allocations of a call (taking the sequence's handle), with a
// finalizer that finalizes the handle argument fetched after it. Each round measures the allocations
// from one collection to the next and makes the collection start one allocation earlier than the
// last round, so that it lands at every allocation of the call's first ones. The handle's record,
// which the argument check found, waits for the call; the call still gets the object.
TEST_F(iterables_under_engine_finalizers, a_handle_fetched_after_a_sequence_is_read_from_a_live_record) {
    EXPECT_EQ(h.eval("var pending = 0, victim = null, inside = 0, wrong = 0, scratch, f, list;"
                     " function plant() { var c = {}; c.c = c; pending++; Duktape.fin(c, function () {"
                     "   pending--; if (victim) { finalize(victim); victim = null; inside++ } }) }"
                     " function until() { var n = 0; while (pending > 0) { scratch = {}; n++ } return n }"
                     " function prepare() { f = new Vec3(2, 0, 0); list = [new Vec3(1, 0, 0)]; plant() }"
                     " for (var d = 0; d < 40; d++) {"
                     "   prepare(); victim = null; var period = until();"
                     "   prepare(); victim = null;"
                     "   for (var left = period - d; left > 0 && pending > 0; left--) scratch = {};"
                     "   if (pending === 0) continue;"
                     "   victim = f;"
                     "   var r = handleThenRange(f, list);"
                     "   if (victim === null && r !== 2) wrong++;"
                     "   victim = null; until(); }"
                     " (inside > 0) + ',' + wrong"),
              "true,0");
    expect_no_handles();
}

// A collection at every allocation of making an iterator, whose finalizer makes another iterator
// of the same list: the list's handle entry is made twice at once, and both iterators count (each
// walks the list to the end after the list itself was dropped).
TEST_F(iterables_under_engine_finalizers, a_list_counts_every_handle_made_while_its_entry_is_made) {
    duk_test::allocation_sweep::define(h);
    EXPECT_EQ(h.eval("var list, made, pending;"
                     " function walk(it) { var n = 0; while (!it.next().done) n++; return n } 1"),
              "1");
    int const landed = duk_test::allocation_sweep::run([&] {
        ASSERT_EQ(h.eval("list = names(); made = []; var c = {}; c.c = c; pending = true;"
                         " Duktape.fin(c, function () { pending = false; made.push(list[Symbol.iterator]()) });"
                         " c = undefined; arm(); made.push(list[Symbol.iterator]()); disarm(); Duktape.gc(); 1"),
                  "1");
        EXPECT_EQ(h.eval("pending"), "false");
        duk_get_global_string(h.ctx, "list");
        void* const list = duk_get_heapptr(h.ctx, -1);
        duk_pop(h.ctx);
        std::string const iterators = h.eval("made.length");
        EXPECT_EQ(std::to_string(duk_test::count_of(h.ctx, list)), iterators);
        EXPECT_EQ(h.eval("list = undefined; 1"), "1");
        duk_gc(h.ctx, 0);
        EXPECT_EQ(h.eval("made.map(walk).join()"), iterators == "2" ? "3,3" : "3");
        EXPECT_EQ(h.eval("made = undefined; 1"), "1");
        duk_gc(h.ctx, 0);
        duk_gc(h.ctx, 0);
        expect_no_handles();
    });
    EXPECT_GT(landed, 5);
}

TEST_F(iterables, native_containers_as_script_iterables) {
    EXPECT_EQ(h.eval("var list = names(), it = list[Symbol.iterator](), out = [], r;"
                     " while (!(r = it.next()).done) out.push(r.value.length); out.join()"),
              "5,5,5");
    EXPECT_EQ(h.eval("var r2 = it.next(); r2.done + ',' + ('value' in r2) + ',' + it.next().done"), "true,false,true");
    EXPECT_EQ(h.eval("var a = list[Symbol.iterator](), b = list[Symbol.iterator](); a.next(); a.next().value + ',' + "
                     "b.next().value"),
              "be\u0000ta,alpha");
    EXPECT_EQ(h.eval("Object.keys(list).length + ',' + (Object.getPrototypeOf(list) === Object.prototype)"), "0,true");
    EXPECT_EQ(h.eval("noNames()[Symbol.iterator]().next().done"), "true");
    struct {
        char const* call;
        char const* result;
    } const failures[] = {
        {"list[Symbol.iterator](1)", "TypeError: no matching function found"},
        {"it.next(1)", "TypeError: no matching function found"},
        {"list[Symbol.iterator].call({})", "Error: accessing invalid or finalized object"},
        {"list[Symbol.iterator].call(new Vec3(1, 2, 3))", "Error: invalid type requested"},
        // A copy of the record would lack the iterator method, which the list object holds.
        {"clone(list)", "Error: type not cloneable"},
    };
    for (auto const& c : failures)
        EXPECT_EQ(h.eval(std::string("try { ") + c.call + " } catch (e) { e.name + ': ' + e.message }"), c.result)
            << c.call;
    // An iterator keeps its list alive; a list finalized meanwhile is reported, not read.
    EXPECT_EQ(h.eval("var keep = names()[Symbol.iterator](); 1"), "1");
    duk_gc(h.ctx, 0);
    duk_gc(h.ctx, 0);
    EXPECT_EQ(h.eval("keep.next().value"), "alpha");
    EXPECT_EQ(
        h.eval("var l2 = names(), i2 = l2[Symbol.iterator](); finalize(l2); try { i2.next() } catch (e) { e.message }"),
        "accessing invalid or finalized object");
    EXPECT_EQ(h.eval("it = keep = i2 = a = b = list = l2 = undefined; 1"), "1");
    duk_gc(h.ctx, 0);
    duk_gc(h.ctx, 0);
    expect_no_handles();
}

// A script can read the finalizer of any function made from a native callable and call it on
// another such function: it frees that function's own callable, as its own type (the iterator of a
// list keeps the list by a strong handle, which goes with it).
TEST_F(iterables, a_native_function_finalizer_frees_any_native_function) {
    EXPECT_EQ(h.eval("var list = names(), method = list[Symbol.iterator], it = method.call(list);"
                     " var ofMethod = Duktape.fin(method), ofNext = Duktape.fin(it.next); ofMethod(it.next);"
                     " try { it.next() } catch (e) { e.message }"),
              "called invalid or finalized function");
    EXPECT_EQ(h.eval("var it2 = method.call(list); ofNext(method); try { method.call(list) } catch (e) { e.message }"),
              "called invalid or finalized function");
    EXPECT_EQ(h.eval("it2.next().value"), "alpha");
    EXPECT_EQ(h.eval("list = method = it = it2 = ofMethod = ofNext = undefined; 1"), "1");
    duk_gc(h.ctx, 0);
    duk_gc(h.ctx, 0);
    expect_no_handles();
}

// The callables behind script functions are released with the heap when no finalizer reached them:
// functions whose finalizer a script removed (each holding a live object and a strong handle,
// which lets go without touching the heap that is gone).
TEST(native_functions, no_callable_outlives_its_heap) {
    struct holds_live {
        toy::live alive;
        duk::safe_handle held;
        void rebind(duk_hthread* ctx) noexcept { held.rebind(ctx); }
        duk::handle operator()(duk_hthread* ctx) {
            held.push(ctx);
            return {ctx, duk_get_heapptr(ctx, -1)};
        }
    };
    toy::live::count = 0;
    std::int64_t const blocks_before = tovra_test::collection_trigger::live;
    {
        duk_test::heap h;
        for (int i = 0; i < 3; ++i) {
            duk_push_object(h.ctx);
            duk::as_function(h.ctx, holds_live{{}, duk::safe_handle::from_stack(h.ctx, -1)});
            duk_put_prop_string(h.ctx, -2, "f");
            h.putGlobal(("o" + std::to_string(i)).c_str());
        }
        EXPECT_EQ(toy::live::count, 3);
        duk_push_c_function(h.ctx, DUK_SET(DUK_FN(&names, duk::as_iterable<std::vector<std::string>>(*)())),
                            DUK_VARARGS);
        h.putGlobal("names");
        EXPECT_EQ(h.eval("Duktape.fin(o0.f, null); Duktape.fin(o1.f, function () {}); o2.f() === o2"), "true");
        // Iterators whose next() lost its finalizer: their handles on the list outlive the heap.
        EXPECT_EQ(h.eval("var list = names(); for (var i = 0; i < 100; i++)"
                         " Duktape.fin(list[Symbol.iterator]().next, undefined); 1"),
                  "1");
    }
    EXPECT_EQ(toy::live::count, 0);
    // Nothing of engine memory is left: the handles' counts went with the heap too.
    EXPECT_EQ(tovra_test::collection_trigger::live, blocks_before);
}

// Lists and iterators made inside a coroutine work after it is gone, and release their handles.
TEST_F(iterables, native_iterables_outlive_the_coroutine_that_made_them) {
    EXPECT_EQ(h.eval("var t = new Duktape.Thread(function () { var l = names(), i = l[Symbol.iterator](); i.next();"
                     " return [l, i] }); var r = Duktape.Thread.resume(t); t = undefined; 1"),
              "1");
    duk_gc(h.ctx, 0);
    duk_gc(h.ctx, 0);
    EXPECT_EQ(h.eval("r[1].next().value.length + ',' + r[0][Symbol.iterator]().next().value"), "5,alpha");
    EXPECT_EQ(h.eval("r = undefined; 1"), "1");
    duk_gc(h.ctx, 0);
    duk_gc(h.ctx, 0);
    expect_no_handles();
}

}  // namespace
