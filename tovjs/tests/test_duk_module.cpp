// The registration policy on a script heap of the test's own: a module function declared with an
// iterable result hands scripts an iterable over the container it returns, and plain overloads
// beside it dispatch as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/script_heap.h"
#include "tovjs/duk_module.h"

namespace {

std::vector<std::string> deviceNames() { return {"first", "second"}; }
std::vector<std::string> noDevices() { return {}; }
std::string greet(std::string_view who) { return "hello " + std::string(who); }

struct DukModulePolicy : ::testing::Test {
    tovra_test::ScriptHeap h;
    void SetUp() override {
        duk_push_global_object(h.ctx);
        duk_hthread* ctx = h.ctx;
        tovjs::DukModule::registerFunction<tovjs::iterable<&deviceNames>>("devices", ctx, -1);
        tovjs::DukModule::registerFunction<tovjs::iterable<&noDevices>>("none", ctx, -1);
        tovjs::DukModule::registerFunction<tovjs::iterable<&deviceNames>, &greet>("either", ctx, -1);
        duk_pop(h.ctx);
        // The engine has no for-of: walk the iterator protocol by hand.
        h.eval(
            "function all(o) { var it = o[Symbol.iterator](), out = [], step;"
            " while (!(step = it.next()).done) out.push(step.value); return out.join(',') }");
    }
};

TEST_F(DukModulePolicy, IterableResultsIterateTheReturnedContainer) {
    struct {
        char const* script;
        char const* result;
    } const cases[] = {
        {"all(devices())", "first,second"},
        {"all(none()) === ''", "true"},
        {"var d = devices(); var i = d[Symbol.iterator](); i.next(); i.next(); i.next().done", "true"},
        // Overloads are tried in declaration order: no argument picks the iterable, a string greets.
        {"all(either()) + ' ' + either('you')", "first,second hello you"},
        {"devices(1)", "error: TypeError: No matching function overload found."},
    };
    for (auto const& c : cases)
        EXPECT_EQ(h.eval(c.script), c.result) << c.script;
}

}  // namespace
