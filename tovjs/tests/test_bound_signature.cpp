// What scripts see of bound callables, worked out without the script engine: this test compiles
// with a duktape.h and a duk_config.h that stop the build (tests/no_duktape), so it also keeps the
// signature header free of Duktape's headers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "tovjs/bound_signature.h"

namespace {

struct widget {
    widget() = default;
    widget(int, std::string const& n) : name(n) {}
    int size() const { return 1; }
    void resize(int) {}
    widget twin() const { return {}; }
    tov::ptr<widget> self() { return {}; }
    std::string name;
};

widget makeWidget(std::string_view) { return {}; }
double area(widget const&, double scale) { return scale; }
std::vector<std::string> deviceNames() { return {}; }
int& width(widget&) {
    static int w = 0;
    return w;
}
void setWidth(widget&, int const&) {}

template <typename A, typename B>
constexpr bool same = std::is_same_v<A, B>;

}  // namespace

TEST(BoundSignature, MethodsSeeTheirObjectAsThisAndBoxClassResults) {
    using size = tovjs::BoundMethod<&widget::size>;
    static_assert(same<size::self, widget>);
    static_assert(same<size::params, std::tuple<>>);
    static_assert(same<size::result, int>);
    static_assert(same<size::signature, int (widget::*)() const>);

    using resize = tovjs::BoundMethod<&widget::resize>;
    static_assert(same<resize::params, std::tuple<int>>);
    static_assert(same<resize::signature, void (widget::*)(int)>);

    // A class value returned by value becomes a new handle; a handle passes unchanged.
    static_assert(same<tovjs::BoundMethod<&widget::twin>::result, tov::ptr<widget>>);
    static_assert(same<tovjs::BoundMethod<&widget::self>::result, tov::ptr<widget>>);

    // A free function bound as a method: its first parameter is `this`, const kept.
    using scaled = tovjs::BoundMethod<&area>;
    static_assert(same<scaled::self, widget>);
    static_assert(same<scaled::params, std::tuple<double>>);
    static_assert(same<scaled::signature, double (widget::*)(double) const>);
    SUCCEED();
}

TEST(BoundSignature, FunctionsConstructorsAndAccessors) {
    using make = tovjs::BoundFunction<&makeWidget>;
    static_assert(std::is_void_v<make::self>);
    static_assert(same<make::params, std::tuple<std::string_view>>);
    static_assert(same<make::result, tov::ptr<widget>>);
    static_assert(same<make::signature, tov::ptr<widget> (*)(std::string_view)>);

    using ctor = tovjs::BoundConstructor<widget, tovjs::Constructor<int, std::string const&>>;
    static_assert(std::is_void_v<ctor::self>);
    static_assert(same<ctor::params, std::tuple<int, std::string const&>>);
    static_assert(same<ctor::signature, tov::ptr<widget> (*)(int, std::string const&)>);
    static_assert(ctor::func == &tovjs::constructorFunc<widget, int, std::string const&>);

    using get = tovjs::BoundAccessor<&width>;
    using set = tovjs::BoundAccessor<&setWidth>;
    static_assert(same<get::self, widget> && same<set::self, widget>);
    static_assert(!get::setter && set::setter);
    static_assert(same<get::value, int&> && same<set::value, int const&>);
    static_assert(same<set::signature, void (*)(widget&, int const&)>);
    SUCCEED();
}

TEST(BoundSignature, IterableResultKeepsTheContainerUnboxed) {
    using names = tovjs::BoundFunction<tovjs::iterable<&deviceNames>>;
    static_assert(std::is_void_v<names::self>);
    static_assert(same<names::params, std::tuple<>>);
    static_assert(same<names::result, duk::as_iterable<std::vector<std::string>>>);
    static_assert(same<names::signature, duk::as_iterable<std::vector<std::string>> (*)()>);
    static_assert(names::func == &deviceNames, "called directly: the container is pushed by value");
    // Without the declaration the same function's result would be a boxed handle.
    static_assert(same<tovjs::BoundFunction<&deviceNames>::result, tov::ptr<std::vector<std::string>>>);
    SUCCEED();
}
