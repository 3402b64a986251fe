// Cost of the binding layer's dispatch, on one heap in one run: a script loop calling a bound
// single-overload method a.dot(b) on two wrapped 3-vectors, the same loop calling a hand-written
// Duktape function that reads both records directly, and a four-candidate overload set whose last
// candidate matches. Compare the three per-call times (bound/raw, overload4/bound).
//
// A bound function taking a sequence (duk::input_range) walked over a plain array of 1000 wrapped
// 3-vectors, against a hand-written walk that reads each element and its record directly. Compare
// range_bound / range_raw per element.
//
// Text: a bound method taking a string (a.dotText(s), ASCII and with a character above U+FFFF),
// and bound and hand-written functions returning a native text (ASCII with some 2- and 3-byte
// characters) pushed as a script string. Compare text_argument / dispatch_raw and
// text_result / text_result_raw.
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "duk/duk.h"
#include "duk/input_range.h"

namespace {

struct vec3 {
    double x, y, z;
};

struct vec2 {
    double x, y;
};

double dot(vec3 const& a, vec3 const& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double dot_vec2(vec3 const& a, vec2 const& b) { return a.x * b.x + a.y * b.y; }
double dot_number(vec3 const& a, double k) { return (a.x + a.y + a.z) * k; }
double dot_text(vec3 const&, std::string_view s) { return static_cast<double>(s.size()); }

// A name as a loader or the file system would give it: mostly ASCII, some 2- and 3-byte characters.
constexpr std::string_view text_result = "assets/caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC/sprite_sheet_01.json";
std::string name(vec3 const&) { return std::string(text_result); }

duk_ret_t raw_name(duk_context* ctx) {
    duk_push_lstring(ctx, text_result.data(), text_result.size());
    return 1;
}

using record = duk::detail::ObjectInfoImpl<tov::ptr<vec3>>;

// What a binding written by hand does: both pointers straight from the hidden key (interned once,
// through the engine's literal cache, as the layer does), no checks.
duk_ret_t raw_dot(duk_context* ctx) {
    duk_push_this(ctx);
    duk_get_prop_literal_raw(ctx, -1, duk::detail::record_key, duk::detail::record_key_length);
    auto* a = static_cast<record*>(duk_get_pointer(ctx, -1));
    duk_get_prop_literal_raw(ctx, 0, duk::detail::record_key, duk::detail::record_key_length);
    auto* b = static_cast<record*>(duk_get_pointer(ctx, -1));
    duk_push_number(ctx, dot(*a->value.get(), *b->value.get()));
    return 1;
}

using bound = duk::function_descriptor<&dot, double (vec3::*)(vec3 const&)>;

using vec3_range = duk::input_range<tov::ptr<vec3>, duk::safe_handle>;

double sum_x(vec3_range range) {
    double s = 0;
    for (tov::ptr<vec3> const& v : range)
        s += v->x;
    return s;
}

// The same walk written by hand: the array stays on the stack, each element's record is read
// straight from the hidden key, with no checks.
duk_ret_t raw_sum_x(duk_context* ctx) {
    double s = 0;
    duk_size_t const n = duk_get_length(ctx, 0);
    for (duk_size_t i = 0; i < n; ++i) {
        duk_get_prop_index(ctx, 0, static_cast<duk_uarridx_t>(i));
        duk_get_prop_literal_raw(ctx, -1, duk::detail::record_key, duk::detail::record_key_length);
        auto* r = static_cast<record*>(duk_get_pointer(ctx, -1));
        tov::ptr<vec3> v = r->value;
        s += v->x;
        duk_pop_2(ctx);
    }
    duk_push_number(ctx, s);
    return 1;
}

void fatal(void*, char const* message) {
    std::fprintf(stderr, "fatal: %s\n", message);
    std::abort();
}

// Heaps are made as the host makes them: their records are listed for release at destruction.
struct fixture {
    fixture() : ctx(state.create_heap(fatal)) {
        duk_push_object(ctx);
        duk_push_c_function(ctx, duk::detail::overloadedFunctionWrapper<bound>, DUK_VARARGS);
        duk_put_prop_string(ctx, -2, "dot");
        duk_push_c_function(ctx, raw_dot, 1);
        duk_put_prop_string(ctx, -2, "rawDot");
        duk_push_c_function(ctx,
                            duk::detail::overloadedFunctionWrapper<
                                duk::function_descriptor<&dot_text, double (vec3::*)(std::string_view)>>,
                            DUK_VARARGS);
        duk_put_prop_string(ctx, -2, "dotText");
        duk_push_c_function(
            ctx, duk::detail::overloadedFunctionWrapper<duk::function_descriptor<&name, std::string (vec3::*)()>>,
            DUK_VARARGS);
        duk_put_prop_string(ctx, -2, "name");
        duk_push_c_function(ctx, raw_name, 0);
        duk_put_prop_string(ctx, -2, "rawName");
        duk_push_c_function(ctx,
                            duk::detail::overloadedFunctionWrapper<
                                duk::function_descriptor<&dot_vec2, double (vec3::*)(vec2 const&)>,
                                duk::function_descriptor<&dot_number, double (vec3::*)(double)>,
                                duk::function_descriptor<&dot_text, double (vec3::*)(std::string_view)>, bound>,
                            DUK_VARARGS);
        duk_put_prop_string(ctx, -2, "dot4");
        duk_push_c_function(
            ctx, duk::detail::overloadedFunctionWrapper<duk::function_descriptor<&sum_x, double (*)(vec3_range)>>,
            DUK_VARARGS);
        duk_put_prop_string(ctx, -2, "sumX");
        duk_push_c_function(ctx, raw_sum_x, 1);
        duk_put_prop_string(ctx, -2, "rawSumX");
        duk::detail::register_class_prototype<vec3>(ctx, -1);
        duk_put_global_string(ctx, "Vec3Prototype");
        duk::detail::type_traits<tov::ptr<vec3>>::push(ctx, tov::make_ptr<vec3>(1.0, 2.0, 3.0));
        duk_put_global_string(ctx, "a");
        duk::detail::type_traits<tov::ptr<vec3>>::push(ctx, tov::make_ptr<vec3>(4.0, 5.0, 6.0));
        duk_put_global_string(ctx, "b");
    }
    ~fixture() { state.destroy_heap(ctx); }

    // A compiled loop of `calls` calls of a.<call>, where `b` is the second vector.
    void compile(char const* call) {
        std::string code = std::string("(function (a, b, n) { var s = 0; for (var i = 0; i < n; i++) s += a.") + call +
                           "; return s; })";
        duk_eval_string(ctx, code.c_str());
    }

    duk::heap_state state;
    duk_context* ctx;
};

constexpr int calls = 1000;

void run(benchmark::State& state, char const* call) {
    fixture f;
    f.compile(call);
    for (auto _ : state) {
        duk_dup(f.ctx, -1);
        duk_get_global_string(f.ctx, "a");
        duk_get_global_string(f.ctx, "b");
        duk_push_int(f.ctx, calls);
        if (duk_pcall(f.ctx, 3) != 0) {
            state.SkipWithError(duk_safe_to_string(f.ctx, -1));
            break;
        }
        benchmark::DoNotOptimize(duk_get_number(f.ctx, -1));
        duk_pop(f.ctx);
    }
    state.SetItemsProcessed(state.iterations() * calls);
}

// A compiled call of a.<method>(array) on an array of `elements` wrapped vectors.
void run_range(benchmark::State& state, char const* method) {
    constexpr int elements = 1000;
    fixture f;
    std::string code = std::string("(function (a) { var list = []; for (var i = 0; i < ") + std::to_string(elements) +
                       "; i++) list.push(a); return function () { return a." + method + "(list); }; })";
    duk_eval_string(f.ctx, code.c_str());
    duk_get_global_string(f.ctx, "a");
    duk_call(f.ctx, 1);
    for (auto _ : state) {
        duk_dup(f.ctx, -1);
        if (duk_pcall(f.ctx, 0) != 0) {
            state.SkipWithError(duk_safe_to_string(f.ctx, -1));
            break;
        }
        benchmark::DoNotOptimize(duk_get_number(f.ctx, -1));
        duk_pop(f.ctx);
    }
    state.SetItemsProcessed(state.iterations() * elements);
}

void BM_range_raw(benchmark::State& state) { run_range(state, "rawSumX"); }
void BM_range_bound(benchmark::State& state) { run_range(state, "sumX"); }

BENCHMARK(BM_range_raw);
BENCHMARK(BM_range_bound);

void BM_dispatch_bound(benchmark::State& state) { run(state, "dot(b)"); }
void BM_dispatch_raw(benchmark::State& state) { run(state, "rawDot(b)"); }
void BM_dispatch_overload4(benchmark::State& state) { run(state, "dot4(b)"); }

BENCHMARK(BM_dispatch_raw);
BENCHMARK(BM_dispatch_bound);
BENCHMARK(BM_dispatch_overload4);

void BM_text_argument(benchmark::State& state) { run(state, "dotText('sprites/player_walk_left.png')"); }
void BM_text_argument_astral(benchmark::State& state) { run(state, "dotText('sprites/\\ud83d\\ude00_walk.png')"); }
void BM_text_result(benchmark::State& state) { run(state, "name().length"); }
void BM_text_result_raw(benchmark::State& state) { run(state, "rawName().length"); }

BENCHMARK(BM_text_argument);
BENCHMARK(BM_text_argument_astral);
BENCHMARK(BM_text_result_raw);
BENCHMARK(BM_text_result);

}  // namespace

BENCHMARK_MAIN();
