// Native records: attaching, type keys, handle-held and value-held records, clone, early and
// garbage-collected finalization, and prototype holders.
#include "heap.h"
#include "toys.h"

namespace {

using duk::detail::ObjectInfo;
using toy::vec3;

template <typename T, typename... A>
tov::ptr<T> make(A... a) {
    return tov::make_ptr<T>(a...);
}

double vec_x(vec3& v) { return v.x; }
double handle_x(tov::ptr<vec3> v) { return v.block() ? v->x : -1; }
bool is_empty(tov::ptr<vec3> v) { return v.block() == nullptr; }

// Callees that run script code in the middle of their call, as a sequence's next() does, or a
// finalizer that the engine alone runs at any allocation: the script finalizes the objects the call
// works on.
duk_context* running = nullptr;
int live_inside = -1;  // the live count the callee saw after the script ran

void run_script(char const* code) {
    if (duk_peval_string_noresult(running, code) != 0)
        ADD_FAILURE() << "script failed: " << code;
}

double sum_after_script(vec3& a, vec3 const& b) {
    run_script("finalize(a); finalize(b); a = b = undefined; Duktape.gc(); Duktape.gc()");
    live_inside = toy::live::count;
    return a.x + b.x;
}

tov::ptr<vec3>& corner_after_script(toy::segment& s) {
    run_script("finalize(seg); seg = undefined; Duktape.gc(); Duktape.gc()");
    return s.a;  // pushed (a counted copy of it) after the callee returned
}

// A value whose copy runs script code: clone copies it after the copy's record was allocated.
struct copied_under_script : toy::live {
    copied_under_script() = default;
    copied_under_script(copied_under_script&&) noexcept = default;
    copied_under_script(copied_under_script const& other) : live(other) {
        run_script("finalize(source); source = undefined; Duktape.gc(); Duktape.gc()");
        live_inside = toy::live::count;
        value = other.value;
    }
    int value = 7;
};

// A class of move-only resources, "Resource", on the heap of ctx.
void register_resources(duk_context* ctx) {
    duk_test::class_builder<toy::resource> c(ctx, "Resource",
                                             DUK_SET(DUK_FN(&make<toy::resource>, tov::ptr<toy::resource>(*)())));
}

struct records : ::testing::Test {
    explicit records(duk_test::heap::finalizer_timing timing = duk_test::heap::waiting_finalizers) : h(timing) {}
    duk_test::heap h;
    void SetUp() override {
        toy::live::count = 0;
        running = h.ctx;
        // Holders other tests set point into heaps that are gone.
        duk::class_traits_prototype<vec3>::heap_ptr = nullptr;
        duk::class_traits_prototype<toy::resource>::heap_ptr = nullptr;
        {
            duk_test::class_builder<vec3> c(
                h.ctx, "Vec3",
                DUK_SET(DUK_FN((&make<vec3, double, double, double>), tov::ptr<vec3>(*)(double, double, double)),
                        DUK_FN(&make<vec3>, tov::ptr<vec3>(*)())));
        }
        duk_push_c_function(h.ctx, DUK_SET(DUK_FN(&vec_x, double (*)(vec3&))), DUK_VARARGS);
        h.putGlobal("refX");
        duk_push_c_function(h.ctx, DUK_SET(DUK_FN(&handle_x, double (*)(tov::ptr<vec3>))), DUK_VARARGS);
        h.putGlobal("handleX");
        duk_push_c_function(h.ctx, DUK_SET(DUK_FN(&is_empty, bool (*)(tov::ptr<vec3>))), DUK_VARARGS);
        h.putGlobal("isEmpty");
        duk_push_c_function(
            h.ctx,
            [](duk_context* ctx) -> duk_ret_t {
                duk_push_boolean(ctx, duk::detail::finalize_own_record(ctx, 0));
                return 1;
            },
            1);
        h.putGlobal("finalize");
        duk_push_c_function(
            h.ctx,
            [](duk_context* ctx) -> duk_ret_t {
                return duk::detail::guarded_call(ctx, [ctx]() -> duk_ret_t {
                    ObjectInfo* r = duk::detail::find_record(ctx, 0);
                    if (!r)
                        return 0;
                    duk::detail::clone_record(ctx, r);
                    return 1;
                });
            },
            1);
        h.putGlobal("clone");
    }
    void gc() {
        duk_gc(h.ctx, 0);
        duk_gc(h.ctx, 0);
    }
};

// Script finalizers as the engine alone runs them, at any allocation of a native call: what the
// binding layer itself must withstand.
struct records_under_engine_finalizers : records {
    records_under_engine_finalizers() : records(duk_test::heap::engine_finalizers) {}
};

TEST_F(records, record_key_is_hidden_and_exact) {
    EXPECT_EQ(h.eval("var v = new Vec3(1, 2, 3); Object.getOwnPropertyNames(v).length + ',' + Object.keys(v).length + "
                     "',' + JSON.stringify(v)"),
              "0,0,{}");
    duk::detail::type_traits<tov::ptr<vec3>>::push(h.ctx, make<vec3>(4.0, 5.0, 6.0));
    EXPECT_TRUE(duk_get_prop_lstring(h.ctx, -1,
                                     "\xFF\xFF"
                                     "dukcpp_objInfo",
                                     16));
    EXPECT_TRUE(duk_is_pointer(h.ctx, -1));
    duk_pop_2(h.ctx);
}

TEST_F(records, pushing_one_handle_twice_gives_two_objects_sharing_it) {
    tov::ptr<vec3> v = make<vec3>(1.0, 0.0, 0.0);
    duk::detail::type_traits<tov::ptr<vec3>&>::push(h.ctx, v);  // lvalue: a counted copy
    h.putGlobal("a");
    duk::detail::type_traits<tov::ptr<vec3>&>::push(h.ctx, v);
    h.putGlobal("b");
    EXPECT_EQ(v.block()->count, 3u);
    v->x = 9;
    EXPECT_EQ(h.eval("(a !== b) + ',' + refX(a) + ',' + refX(b) + ',' + (Object.getPrototypeOf(a) === Vec3.prototype)"),
              "true,9,9,true");
    tov::ptr<vec3> moved = make<vec3>();
    duk::detail::type_traits<tov::ptr<vec3>>::push(h.ctx, std::move(moved));  // rvalue: taken over
    EXPECT_EQ(moved.block(), nullptr);
    duk_pop(h.ctx);
}

TEST_F(records, value_held_record_answers_only_the_class_key) {
    duk::detail::type_traits<vec3>::push(h.ctx, vec3(2, 0, 0));
    h.putGlobal("val");
    EXPECT_EQ(h.eval("refX(val)"), "2");
    EXPECT_EQ(h.eval("try { handleX(val) } catch (e) { e.message }"), "No matching function overload found.");
    EXPECT_EQ(h.eval("Object.getPrototypeOf(val) === Vec3.prototype"), "true");
}

TEST_F(records, empty_handle_passes_checks_but_fetching_the_object_throws) {
    duk::detail::type_traits<tov::ptr<vec3>>::push(h.ctx, tov::ptr<vec3>());
    h.putGlobal("empty");
    EXPECT_EQ(h.eval("isEmpty(empty)"), "true");
    // The check of a class reference passes; the fetch throws tov::invalid_ptr (empty message).
    EXPECT_EQ(
        h.eval("try { refX(empty); 'no error' } catch (e) { e.name + ':' + e.message + ':' + (e.lineNumber > 0) }"),
        "Error::true");
    EXPECT_EQ(h.eval("try { clone(empty); 'no error' } catch (e) { e.name + ':' + e.message }"), "Error:");
}

TEST_F(records, get_asks_the_record_and_refuses_other_types) {
    duk::detail::type_traits<tov::ptr<vec3>>::push(h.ctx, make<vec3>(3.0, 0.0, 0.0));
    ObjectInfo* r = duk::detail::find_record(h.ctx, -1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->get<vec3>(h.ctx).x, 3);
    tov::ptr<vec3> copy = r->get<tov::ptr<vec3>>(h.ctx);
    EXPECT_EQ(copy.block()->count, 2u);
    EXPECT_TRUE(r->checkType(duk::detail::type_key<vec3>()));
    EXPECT_FALSE(r->checkType(duk::detail::type_key<toy::vec2>()));
    EXPECT_THROW(r->get<toy::vec2>(h.ctx), duk::error);
    try {
        r->get<toy::vec2>(h.ctx);
    } catch (duk::error const& e) {
        EXPECT_STREQ(e.what(), "invalid type requested");
    }
    EXPECT_EQ(duk::detail::type_key<tov::ptr<vec3>>(), typeid(tov::ptr<vec3>).hash_code());
    duk_pop(h.ctx);
}

TEST_F(records, clone_copies_or_refuses) {
    duk::detail::type_traits<tov::ptr<vec3>>::push(h.ctx, make<vec3>(1.0, 2.0, 3.0));
    h.putGlobal("v");
    EXPECT_EQ(
        h.eval("var c = clone(v); (c !== v) + ',' + refX(c) + ',' + (Object.getPrototypeOf(c) === Vec3.prototype)"),
        "true,1,true");
    duk::detail::type_traits<tov::ptr<toy::resource>>::push(h.ctx, make<toy::resource>());
    h.putGlobal("res");
    duk::detail::type_traits<tov::ptr<toy::glyphs>>::push(h.ctx, make<toy::glyphs>());
    h.putGlobal("gl");
    int before = duk_get_top(h.ctx);
    EXPECT_EQ(h.eval("try { clone(res) } catch (e) { e.message }"), "type not cloneable");
    EXPECT_EQ(h.eval("try { clone(gl) } catch (e) { e.message }"), "type not cloneable");
    EXPECT_EQ(duk_get_top(h.ctx), before);
    duk::detail::type_traits<vec3>::push(h.ctx, vec3(5, 0, 0));
    h.putGlobal("val");
    EXPECT_EQ(h.eval("var cv = clone(val); refX(cv) + ',' + handleX.length + ',' + (function(){ try { handleX(cv) } "
                     "catch (e) { return e.message } })()"),
              "5,0,No matching function overload found.");
}

TEST_F(records, finalize_destroys_once_and_later_checks_fail) {
    duk::detail::type_traits<tov::ptr<vec3>>::push(h.ctx, make<vec3>(1.0, 0.0, 0.0));
    h.putGlobal("v");
    EXPECT_EQ(toy::live::count, 1);
    EXPECT_EQ(h.eval("finalize(v) + ',' + finalize(v)"), "true,false");
    EXPECT_EQ(toy::live::count, 0);
    EXPECT_EQ(h.eval("try { refX(v) } catch (e) { e.message }"), "No matching function overload found.");
    EXPECT_EQ(h.eval("v = undefined; 1"), "1");
    gc();  // the record finalizer finds no key and destroys nothing twice
    EXPECT_EQ(toy::live::count, 0);
}

TEST_F(records, garbage_collection_releases_the_reference) {
    tov::ptr<vec3> v = make<vec3>();
    duk::detail::type_traits<tov::ptr<vec3>&>::push(h.ctx, v);
    duk_pop(h.ctx);
    gc();
    EXPECT_EQ(v.block()->count, 1u);
}

TEST_F(records, finalizers_leave_inherited_records_alone) {
    duk::detail::type_traits<tov::ptr<vec3>>::push(h.ctx, make<vec3>(4.0, 0.0, 0.0));
    h.putGlobal("base");
    // An object inheriting a record is accepted where the class is expected...
    EXPECT_EQ(h.eval("var d = Object.create(base); refX(d)"), "4");
    // ...but finalizing it, or collecting an object whose own key was removed, leaves the record.
    EXPECT_EQ(h.eval("finalize(d)"), "false");
    EXPECT_EQ(
        h.eval(
            "var w = new Vec3(1, 1, 1); finalize(w); Object.setPrototypeOf(w, base); w = undefined; d = undefined; 1"),
        "1");
    gc();
    EXPECT_EQ(h.eval("refX(base)"), "4");
    EXPECT_EQ(toy::live::count, 1);
    // A finalized object whose prototype holds a record reads as finalized, not as its prototype.
    EXPECT_EQ(h.eval("var own = new Vec3(2, 0, 0); Object.setPrototypeOf(own, base); refX(own) + ',' + finalize(own)"),
              "2,true");
    EXPECT_EQ(h.eval("try { refX(own) } catch (e) { e.message }"), "No matching function overload found.");
    EXPECT_EQ(h.eval("finalize(own) + ',' + refX(base)"), "false,4");
}

// Early finalization finds and detaches the record allocating nothing, so no finalizer can run in
// between and finalize the same object first: a collection planted at each allocation of the call
// finds none to land on. Whoever comes first destroys the value; the other finds nothing.
TEST_F(records_under_engine_finalizers, finalize_allocates_nothing_between_finding_and_freeing) {
    duk_test::allocation_sweep::define(h);
    int const landed = duk_test::allocation_sweep::run([&] {
        ASSERT_EQ(
            h.eval("var v = new Vec3(1, 2, 3), results = [], c = {}; c.c = c;"
                   " Duktape.fin(c, function () { results.push('finalizer ' + finalize(v)) }); c = undefined;"
                   " arm(); var r = finalize(v); disarm(); results.push('call ' + r); Duktape.gc(); results.join()"),
            "call true,finalizer false");
        EXPECT_EQ(toy::live::count, 0);
    });
    EXPECT_EQ(landed, 0);
}

TEST_F(records, an_object_whose_prototype_was_replaced_is_still_finalized) {
    // The engine looks finalizers up through the prototype chain: one found only on the class
    // prototype would be lost with it, and the value never destroyed.
    duk::detail::type_traits<tov::ptr<vec3>>::push(h.ctx, make<vec3>(1.0, 2.0, 3.0));
    h.putGlobal("pushed");
    EXPECT_EQ(h.eval("var made = new Vec3(1, 2, 3); Object.setPrototypeOf(pushed, null);"
                     "Object.setPrototypeOf(made, {}); 1"),
              "1");
    EXPECT_EQ(toy::live::count, 2);
    EXPECT_EQ(h.eval("pushed = made = undefined; 1"), "1");
    gc();
    EXPECT_EQ(toy::live::count, 0);
}

TEST_F(records, frozen_objects_never_keep_a_dangling_record) {
    EXPECT_EQ(h.eval("var f = Object.freeze(new Vec3(1, 2, 3)); refX(f) + ',' + finalize(f) + ',' + finalize(f)"),
              "1,true,false");
    EXPECT_EQ(h.eval("try { refX(f) } catch (e) { e.message }"), "No matching function overload found.");
    EXPECT_EQ(toy::live::count, 0);
    // An object collected and rescued by another object's finalizer in the same collection, frozen
    // or not: its record is gone and its key cleared, so it is refused instead of reading freed
    // memory.
    EXPECT_EQ(
        h.eval(
            "var rescued = [];"
            "(function() { var holder = {}; holder.f = Object.freeze(new Vec3(1, 2, 3)); holder.g = new Vec3(4, 5, 6);"
            " Duktape.fin(holder, function(o) { rescued.push(o.f, o.g); }); })(); 1"),
        "1");
    gc();
    EXPECT_EQ(h.eval("rescued.length"), "2");
    EXPECT_EQ(toy::live::count, 0);
    EXPECT_EQ(h.eval("rescued.map(function (v) { try { return refX(v) } catch (e) { return e.message } }).join('|')"),
              "No matching function overload found.|No matching function overload found.");
}

TEST_F(records, constructor_call_attaches_to_this_and_prototype_comes_from_the_holder) {
    EXPECT_EQ(h.eval("var n = new Vec3(1, 2, 3), p = Vec3(1, 2, 3); (n instanceof Vec3) + ',' + (p instanceof Vec3) + "
                     "',' + refX(n) + ',' + refX(p)"),
              "true,true,1,1");
    // Pushed while the holder is null: the standard prototype, for good.
    duk::class_traits_prototype<toy::vec2>::heap_ptr = nullptr;
    duk::detail::type_traits<tov::ptr<toy::vec2>>::push(h.ctx, make<toy::vec2>());
    h.putGlobal("early");
    { duk_test::class_builder<toy::vec2> c(h.ctx, "Vec2"); }
    EXPECT_EQ(h.eval("Object.getPrototypeOf(early) === Object.prototype"), "true");
    duk::detail::type_traits<tov::ptr<toy::vec2>>::push(h.ctx, make<toy::vec2>());
    EXPECT_EQ(duk_get_heapptr(h.ctx, -1) != nullptr, true);
    duk_get_prototype(h.ctx, -1);
    EXPECT_EQ(duk_get_heapptr(h.ctx, -1), duk::class_traits_prototype<toy::vec2>::heap_ptr);
    duk_pop_2(h.ctx);
    // An explicit prototype wins.
    duk_push_object(h.ctx);
    void* proto = duk_get_heapptr(h.ctx, -1);
    duk::detail::type_traits<tov::ptr<vec3>>::push(h.ctx, make<vec3>(), proto);
    duk_get_prototype(h.ctx, -1);
    EXPECT_EQ(duk_get_heapptr(h.ctx, -1), proto);
    duk_pop_3(h.ctx);
}

// A coroutine's objects outlive it: nothing of a record refers to the context it was made on, and
// a clone made inside a coroutine is a new object on the coroutine's own stack. (Objects are
// handed out of the coroutine: the engine cannot run finalizers while a coroutine runs.)
TEST_F(records, objects_made_in_a_coroutine_outlive_it) {
    EXPECT_EQ(h.eval("var gone = false, t = new Duktape.Thread(function (a) { var c = clone(a);"
                     " return [new Vec3(1, 2, 3), c === a, refX(c), c] });"
                     " var r = Duktape.Thread.resume(t, new Vec3(7, 0, 0));"
                     " Duktape.fin(t, function () { gone = true }); t = undefined; r[1] + ',' + r[2]"),
              "false,7");
    for (int i = 0; i < 3; ++i)
        gc();
    EXPECT_EQ(h.eval("gone"), "true");
    EXPECT_EQ(h.eval("var v = r[0]; refX(clone(v)) + ',' + refX(v) + ',' + finalize(v)"), "1,1,true");
    EXPECT_EQ(h.eval("try { refX(v) } catch (e) { e.message }"), "No matching function overload found.");
    EXPECT_EQ(h.eval("r = undefined; 1"), "1");
    gc();
    EXPECT_EQ(toy::live::count, 0);
}

TEST_F(records, heap_destruction_finalizes_every_record) {
    {
        duk_test::heap other;
        for (int i = 0; i < 3; ++i) {
            duk::detail::type_traits<tov::ptr<vec3>>::push(other.ctx, make<vec3>());
            duk::detail::type_traits<vec3>::push(other.ctx, vec3());
        }
        EXPECT_EQ(toy::live::count, 6);
    }
    EXPECT_EQ(toy::live::count, 0);
}

// Script code running inside a call (a finalizer started by an allocation) finalizes the call's
// `this` and arguments: they read as finalized at once, but what the callee holds by reference
// stays until the call has returned, its result pushed.
TEST_F(records, objects_a_call_works_on_outlive_script_code_that_finalizes_them) {
    duk_push_c_function(h.ctx, DUK_SET(DUK_FN(&sum_after_script, double(vec3::*)(vec3 const&))), DUK_VARARGS);
    h.putGlobal("sumAfterScript");
    EXPECT_EQ(h.eval("var a = new Vec3(1, 0, 0), b = new Vec3(2, 0, 0); sumAfterScript.call(a, b)"), "3");
    EXPECT_EQ(live_inside, 2);
    EXPECT_EQ(toy::live::count, 0);

    duk_push_c_function(h.ctx, DUK_ACCESSOR(&corner_after_script, tov::ptr<vec3> & (*)(toy::segment&)), DUK_VARARGS);
    h.putGlobal("cornerAfterScript");
    toy::segment s{make<vec3>(4.0, 0.0, 0.0), make<vec3>()};
    duk::detail::type_traits<tov::ptr<toy::segment>>::push(h.ctx, tov::make_ptr<toy::segment>(std::move(s)));
    h.putGlobal("seg");
    EXPECT_EQ(h.eval("var corner = cornerAfterScript.call(seg, 'a'); refX(corner)"), "4");
    EXPECT_EQ(h.eval("corner = undefined; 1"), "1");
    gc();
    EXPECT_EQ(toy::live::count, 0);
}

TEST_F(records, clone_keeps_its_source_while_it_copies) {
    duk::detail::type_traits<copied_under_script>::push(h.ctx, copied_under_script());
    h.putGlobal("source");
    EXPECT_EQ(toy::live::count, 1);
    EXPECT_EQ(h.eval("var copy = clone(source); 1"), "1");
    EXPECT_EQ(h.eval("source"), "undefined");
    EXPECT_EQ(live_inside, 2);       // the source stayed while it was copied
    EXPECT_EQ(toy::live::count, 1);  // then went: the copy is left
    duk_get_global_string(h.ctx, "copy");
    EXPECT_EQ(duk::detail::find_record(h.ctx, -1)->get<copied_under_script>(h.ctx).value, 7);
    duk_pop(h.ctx);
}

// The registration keeps the class's prototype and its record finalizer whatever a script does to
// them: objects pushed afterwards get that prototype and are finalized.
TEST_F(records, prototypes_and_record_finalizers_outlive_what_scripts_do_to_the_class) {
    for (char const* script : {"Duktape.fin(Vec3.prototype, function () {})", "Vec3.prototype = null", "delete Vec3"}) {
        SCOPED_TRACE(script);
        {
            duk_test::class_builder<vec3> c(h.ctx, "Vec3");  // registered again: the holder's new prototype
        }
        void* const registered = duk::class_traits_prototype<vec3>::heap_ptr;
        EXPECT_EQ(h.eval(std::string(script) + "; 1"), "1");
        gc();
        gc();
        duk::detail::type_traits<tov::ptr<vec3>>::push(h.ctx, make<vec3>(2.0, 0.0, 0.0));
        duk_get_prototype(h.ctx, -1);
        EXPECT_EQ(duk_get_heapptr(h.ctx, -1), registered);
        duk_pop(h.ctx);
        h.putGlobal("pushed");
        EXPECT_EQ(h.eval("refX(pushed)"), "2");
        EXPECT_EQ(h.eval("pushed = undefined; 1"), "1");
        gc();
        EXPECT_EQ(toy::live::count, 0);
    }
}

// Each registration on another heap rewrites the holder; what a heap keeps is its own.
TEST_F(records, a_registration_on_another_heap_keeps_its_own_prototype) {
    duk_test::heap other;
    { duk_test::class_builder<vec3> c(other.ctx, "Vec3"); }
    EXPECT_EQ(other.eval("Vec3.prototype = null; 1"), "1");
    duk_gc(other.ctx, 0);
    duk_gc(other.ctx, 0);
    duk::detail::type_traits<tov::ptr<vec3>>::push(other.ctx, make<vec3>(3.0, 0.0, 0.0));
    duk_get_prototype(other.ctx, -1);
    EXPECT_EQ(duk_get_heapptr(other.ctx, -1), duk::class_traits_prototype<vec3>::heap_ptr);
    duk_pop_2(other.ctx);
}

TEST_F(records, a_frozen_prototype_does_not_stop_construction) {
    EXPECT_EQ(h.eval("Object.freeze(Vec3.prototype); var v = new Vec3(1, 2, 3); refX(v) + ',' + refX(Vec3(4, 5, 6))"),
              "1,4");
    // Frozen with a script's finalizer in place of the record finalizer: objects have their own.
    register_resources(h.ctx);
    EXPECT_EQ(h.eval("Duktape.fin(Resource.prototype, function () {}); Object.freeze(Resource.prototype);"
                     " var r = new Resource(); Duktape.fin(r) !== Duktape.fin(Resource.prototype)"),
              "true");
    EXPECT_EQ(toy::live::count, 2);
    EXPECT_EQ(h.eval("v = r = undefined; 1"), "1");
    gc();
    EXPECT_EQ(toy::live::count, 0);
}

// Records no engine finalizer reaches are released after the heap: objects whose finalizer a
// script removed or replaced, and objects made by finalizers as the heap goes, after the engine's
// last round of them.
TEST_F(records, no_record_outlives_its_heap) {
    {
        duk_test::heap other;
        register_resources(other.ctx);
        EXPECT_EQ(other.eval("var keep = [new Resource(), new Resource()]; Duktape.fin(keep[0], null);"
                             " Duktape.fin(keep[1], function () {});"
                             " (function chain() { var link = {r: new Resource()}; Duktape.fin(link, chain);"
                             " keep.push(link) })(); keep.length"),
                  "3");
        duk::detail::type_traits<toy::resource>::push(other.ctx, toy::resource());
        duk_push_null(other.ctx);
        duk_set_finalizer(other.ctx, -2);
        duk_put_global_string(other.ctx, "held");
        EXPECT_EQ(toy::live::count, 4);
    }
    EXPECT_EQ(toy::live::count, 0);
}

}  // namespace
