// Module "tovra-sample": the smallest complete plug-in module, built and run by the tests as the
// model for real ones. It has one class (Counter), one function with an iterable result (colours)
// and one function returning an object of a core class (bytes, a core Buffer, which gets the core
// module's prototype through the imported holders of tovjs/core_prototypes.h).
#include <string>
#include <string_view>
#include <vector>

#include "tovjs/core_prototypes.h"
#include "tovjs/module_entry.h"

namespace sample_module {

// A number that scripts step and read.
class counter {
public:
    counter() = default;
    explicit counter(double start) : total(start) {}
    void add(double amount) { total += amount; }
    double value() const { return total; }

private:
    double total = 0;
};

double counterValue(counter const& c) { return c.value(); }

std::vector<std::string> colours() { return {"red", "green", "blue"}; }

tov::buffer bytes(std::string_view text) { return tov::buffer(text); }

}  // namespace sample_module

namespace tovjs {
TOVJS_DECLARE_CLASS(sample_module::counter)
}  // namespace tovjs

template <typename Policy>
template <typename... Args>
void tovjs::RegisterClass<Policy, sample_module::counter>::run(Args&&... args) {
    using sample_module::counter;
    Class<Policy, counter, Constructor<>, Constructor<double>> cls("Counter", args...);
    cls.template method<&counter::add>("add").template readOnlyProperty<&sample_module::counterValue>("value");
}

namespace sample_module {

// The vocabulary in the order of the exports object.
template <typename Policy, typename... Args>
void processModule(tovjs::Options const&, Args&&... args) {
    tovjs::RegisterClass<Policy, counter>::run(args...);
    Policy::template registerFunction<tovjs::iterable<&colours>>("colours", args...);
    Policy::template registerFunction<&bytes>("bytes", args...);
}

}  // namespace sample_module

TOVJS_MODULE("tovra-sample", sample_module::processModule)
