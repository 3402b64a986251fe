// Function wrappers and overload dispatch: exact argument counts, `this` as argument 0, declaration
// order, the TypeError with the caller's file and line, accessors, and native exceptions reaching
// the script as errors carrying their own text.
#include <variant>

#include "heap.h"
#include "toys.h"

namespace {

using toy::vec3;

// Passes its arguments by value to tov::make_ptr. It is used as the Vec3 constructor with three
// doubles, and as the Vec2 and Segment constructors with no arguments.
template <typename T, typename... A>
tov::ptr<T> make(A... a) {
    return tov::make_ptr<T>(a...);
}

std::string pick_vec(vec3 const&) { return "vec3"; }
std::string pick_vec2(toy::vec2 const&) { return "vec2"; }
std::string pick_number(double) { return "number"; }
// This has the same parameter list as pick_number and comes after it in the pick set. The cases
// therefore expect pick(1) to give "number" and this candidate never to be chosen.
std::string pick_any_number(double) { return "second number"; }
std::string pick_two(double, double) { return "two"; }
std::string pick_none() { return "none"; }
// Registered as the Vec3 method scale, so the receiver `this` becomes the vec3& argument. For
// example, new Vec3(1, 2, 3).scale(2) gives 1 * 2 = 2.
double scale_x(vec3& v, double k) { return v.x * k; }
int throws_std(int) { throw std::runtime_error("Out-of-bounds matrix access."); }
int throws_variant(int) {
    std::variant<int, double> v = 1.0;
    // The variant holds a double, so std::get<int> throws std::bad_variant_access. Its what() text
    // is what the script is expected to read as the message.
    return std::get<int>(v);
}

// SetUp assigns this so that throws_duk_error, a plain function with no access to the fixture, can
// build its duk::error on the current test's context.
duk_context* current_ctx;
int throws_duk_error(int) { throw duk::error(current_ctx, "invalid type requested"); }

struct dispatch : ::testing::Test {
    duk_test::heap h;
    void define(char const* name, duk_c_function f) {
        duk_push_c_function(h.ctx, f, DUK_VARARGS);
        h.putGlobal(name);
    }
    void SetUp() override {
        current_ctx = h.ctx;
        {
            duk_test::class_builder<vec3> c(
                h.ctx, "Vec3",
                DUK_SET(DUK_FN((&make<vec3, double, double, double>), tov::ptr<vec3>(*)(double, double, double))));
            c.method("dot", DUK_SET(DUK_FN(&vec3::dot, double(vec3::*)(vec3 const&) const)));
            c.method("scale", DUK_SET(DUK_FN(&scale_x, double(vec3::*)(double))));
            c.method("get", DUK_SET(DUK_FN(&vec3::get, double(vec3::*)(unsigned int) const)));
            c.property("x", DUK_ACCESSOR(&duk::detail::prop_getter<&vec3::x>, double& (*)(vec3&)),
                       DUK_ACCESSOR(&duk::detail::prop_setter<&vec3::x>, void (*)(vec3&, double const&)));
        }
        {
            duk_test::class_builder<toy::vec2> c(h.ctx, "Vec2",
                                                 DUK_SET(DUK_FN(&make<toy::vec2>, tov::ptr<toy::vec2>(*)())));
        }
        {
            duk_test::class_builder<toy::segment> c(h.ctx, "Segment",
                                                    DUK_SET(DUK_FN(&make<toy::segment>, tov::ptr<toy::segment>(*)())));
            c.property("a",
                       DUK_ACCESSOR(&duk::detail::prop_getter<&toy::segment::a>, tov::ptr<vec3> & (*)(toy::segment&)),
                       DUK_ACCESSOR(&duk::detail::prop_setter<&toy::segment::a>,
                                    void (*)(toy::segment&, tov::ptr<vec3> const&)));
        }
        // The candidates in declaration order are Vec2, Vec3, one number, a second one-number
        // candidate, two numbers and none. Counts must match exactly, so pick(undefined) fails
        // even though pick_none takes nothing.
        define("pick",
               DUK_SET(DUK_FN(&pick_vec2, std::string(*)(toy::vec2 const&)),
                       DUK_FN(&pick_vec, std::string(*)(vec3 const&)), DUK_FN(&pick_number, std::string(*)(double)),
                       DUK_FN(&pick_any_number, std::string(*)(double)),
                       DUK_FN(&pick_two, std::string(*)(double, double)), DUK_FN(&pick_none, std::string(*)())));
        define("throwsStd", DUK_SET(DUK_FN(&throws_std, int (*)(int))));
        define("throwsVariant", DUK_SET(DUK_FN(&throws_variant, int (*)(int))));
        define("throwsDuk", DUK_SET(DUK_FN(&throws_duk_error, int (*)(int))));
    }
};

TEST_F(dispatch, candidates_are_tried_in_declaration_order_with_exact_counts) {
    struct {
        char const* call;
        char const* result;
    } const cases[] = {
        {"pick(new Vec2())", "vec2"},
        {"pick(new Vec3(1, 2, 3))", "vec3"},
        {"pick(1)", "number"},
        {"pick(1, 2)", "two"},
        {"pick()", "none"},
        {"pick(undefined)", "TypeError: No matching function overload found."},
        {"pick(1, 2, 3)", "TypeError: No matching function overload found."},
        {"pick({})", "TypeError: No matching function overload found."},
        {"new Vec3(1, 2, 3).dot(new Vec3(4, 5, 6))", "32"},
        {"new Vec3(1, 2, 3).dot()", "TypeError: No matching function overload found."},
        {"new Vec3(1, 2, 3).dot(new Vec3(1, 1, 1), 1)", "TypeError: No matching function overload found."},
        {"new Vec3(1, 2, 3).scale(2)", "2"},
        // `this` is checked like any argument: another class through call(), or no object at all.
        {"Vec3.prototype.dot.call(new Vec2(), new Vec3(1, 1, 1))", "TypeError: No matching function overload found."},
        {"(function () { var m = new Vec3(1, 2, 3).scale; return m(2) })()",
         "TypeError: No matching function overload found."},
        {"Vec3.prototype.scale(2)", "TypeError: No matching function overload found."},
    };
    // Each call is wrapped in String() inside a try, so a result and a thrown error both compare
    // as one string. The call text is printed on a mismatch.
    for (auto const& c : cases)
        EXPECT_EQ(h.eval(std::string("try { String(") + c.call + ") } catch (e) { e.name + ': ' + e.message }"),
                  c.result)
            << c.call;
}

TEST_F(dispatch, no_match_carries_the_calling_scripts_file_and_line) {
    std::string code =
        "function f() {\n  return pick(1, 2, 3);\n}\ntry { f() } catch (e) { e.fileName + ':' + e.lineNumber + ':' + "
        "(e instanceof TypeError) }";
    EXPECT_EQ(h.eval(code, "game.js"), "game.js:2:true");
    // With no script function on the call stack only the message is set by the layer.
    int top = duk_get_top(h.ctx);
    duk_get_global_string(h.ctx, "pick");
    duk_push_int(h.ctx, 1);
    duk_push_int(h.ctx, 2);
    duk_push_int(h.ctx, 3);
    // Three integers match no candidate, so duk_pcall returns non-zero and leaves the error object
    // in the function's slot.
    ASSERT_NE(duk_pcall(h.ctx, 3), 0);
    duk_get_prop_string(h.ctx, -1, "message");
    EXPECT_STREQ(duk_get_string(h.ctx, -1), "No matching function overload found.");
    duk_set_top(h.ctx, top);
}

TEST_F(dispatch, native_exceptions_reach_the_script_with_their_own_text) {
    std::string code =
        "var out = [];\n"
        "try { throwsStd(1) } catch (e) { out.push(e.message + '@' + e.lineNumber) }\n"
        "try { throwsVariant(1) } catch (e) { out.push(e.message) }\n"
        "try { throwsDuk(1) } catch (e) { out.push(e.message) }\n"
        "try { new Vec3(1, 2, 3).get(3) } catch (e) { out.push(e.message + '@' + e.fileName) }\n"
        "out.join('|')";
    EXPECT_EQ(h.eval(code, "main.js"),
              "Out-of-bounds matrix access.@2|std::get: wrong index for variant|invalid type requested|Out-of-bounds "
              "vector access.@main.js");
    // An argument check that fails is still a TypeError, even when the callee would throw.
    EXPECT_EQ(h.eval("try { throwsStd('x') } catch (e) { e.message }"), "No matching function overload found.");
}

TEST_F(dispatch, accessors_check_this_and_the_value_and_return_type_errors) {
    EXPECT_EQ(h.eval("var v = new Vec3(1, 2, 3); v.x = 5; v.x"), "5");
    // A string is not a number, so the setter's argument check throws a TypeError. x keeps 5, as
    // the next line checks.
    EXPECT_EQ(h.eval("try { v.x = 'a'; 'assigned' } catch (e) { e.name } "), "TypeError");
    EXPECT_EQ(h.eval("v.x"), "5");
    // Read on the prototype, the getter receives an object that is not a Vec3 instance. The
    // expected TypeError has a message other than the overload text.
    EXPECT_EQ(h.eval("try { Vec3.prototype.x } catch (e) { e.name + ':' + (e.message.indexOf('No matching') < 0) }"),
              "TypeError:true");
    // The getter takes the property key as an argument after `this`. Called with a Vec2 as `this`,
    // it fails its argument check.
    EXPECT_EQ(h.eval("var d = Object.getOwnPropertyDescriptor(Vec3.prototype, 'x');"
                     "try { d.get.call(new Vec2(), 'x') } catch (e) { e.name }"),
              "TypeError");
    EXPECT_EQ(h.eval("try { d.get.call(v, 'x', 'extra') } catch (e) { e.name }"), "TypeError");
    // Called by a script without the key argument: the same TypeError.
    EXPECT_EQ(h.eval("try { d.get.call(new Vec2()) } catch (e) { e.name }"), "TypeError");
    EXPECT_EQ(h.eval("try { d.get.call(v) } catch (e) { e.name }"), "TypeError");
    EXPECT_EQ(h.eval("try { d.set.call(v) } catch (e) { e.name }"), "TypeError");
    EXPECT_EQ(h.eval("d.get.call(v, 'x')"), "5");
}

TEST_F(dispatch, handle_member_accessors_share_the_assigned_object) {
    // Assigning p stores the same native object in the segment, so a change made through p shows
    // through s.a.
    EXPECT_EQ(h.eval("var s = new Segment(), p = new Vec3(1, 2, 3); s.a = p; p.x = 5; s.a.x"), "5");
    // Each read of s.a makes a new script object, so a1 !== a2. Both still reach p's object, so
    // the 7 written through a1 is seen through a2 and p.
    EXPECT_EQ(h.eval("var a1 = s.a, a2 = s.a; a1.x = 7; (a1 !== a2) + ',' + a2.x + ',' + p.x"), "true,7,7");
    EXPECT_EQ(h.eval("s.a = s.a; s.a.x"), "7");
    // An empty member: reading it gives an object the component accessor cannot read.
    EXPECT_EQ(h.eval("var e = new Segment().a; try { e.x } catch (err) { err.name + ':' + err.message }"), "Error:");
    EXPECT_EQ(h.eval("try { s.a = {}; 'assigned' } catch (e) { e.name }"), "TypeError");
    EXPECT_EQ(h.eval("s.a.x"), "7");
}

TEST_F(dispatch, the_stack_is_as_received_after_a_mismatch) {
    // FunctionWrapper on its own: a mismatch removes the inserted `this` and leaves the arguments.
    static int top_after = -1;
    duk_push_c_function(
        h.ctx,
        [](duk_context* ctx) -> duk_ret_t {
            auto f = &vec3::dot;
            // Runs the wrapper for dot directly, with no overload set around it. Its return code
            // becomes the script's result.
            duk_ret_t r = duk::detail::function_wrapper_for<double (vec3::*)(vec3 const&) const, false>::run(ctx, f);
            top_after = duk_get_top(ctx);
            duk_push_int(ctx, r);
            return 1;
        },
        DUK_VARARGS);
    h.putGlobal("probe");
    // 1 is not a Vec3, so the wrapper mismatches. The inserted `this` is gone and both script
    // arguments stay on the stack, giving top 2.
    EXPECT_EQ(h.eval("probe.call(new Vec3(1, 0, 0), 1, 2)"), "-6");
    EXPECT_EQ(top_after, 2);
    EXPECT_EQ(h.eval("probe.call(new Vec3(1, 0, 0), new Vec3(2, 0, 0))"), "1");
}

}  // namespace
