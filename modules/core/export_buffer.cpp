// Blocks of the classes Buffer and BufferObject.
#include "modules/core/export.h"

#include <string>

namespace tovjs {

// The bytes as text. Like every native text it reaches the script through duk::push_text: UTF-8 in
// the engine's form, U+FFFD for each ill-formed part.
template <typename Policy>
std::string RegisterClass<Policy, tov::buffer>::toString(tov::buffer const& buffer) {
    // Builds the string from the pointer and the byte count, so zero bytes inside the buffer are
    // kept instead of ending the text: a buffer holding the three bytes 'a', 0, 'b' yields a
    // string of length 3.
    return std::string(buffer.data(), buffer.size());
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::buffer>::run(Args&&... args) {
    using tov::buffer;
    // There are two script constructors: new Buffer() with no arguments, and new Buffer(text),
    // which takes a string_view.
    Class<Policy, buffer, Constructor<>, Constructor<std::string_view>> cls("Buffer", args...);
    // buffer::push is a template, so each pushX pins one element type with select, giving scripts
    // one name per width and signedness. The name push binds three overloads at once, one for each
    // float vector size: 2, 3 and 4.
    cls.template method<select<void (buffer::*)(float const&)>(&buffer::push<float>)>("pushFloat")
        .template method<select<void (buffer::*)(signed char const&)>(&buffer::push<signed char>)>("pushInt8")
        .template method<select<void (buffer::*)(short const&)>(&buffer::push<short>)>("pushInt16")
        .template method<select<void (buffer::*)(int const&)>(&buffer::push<int>)>("pushInt32")
        .template method<select<void (buffer::*)(unsigned char const&)>(&buffer::push<unsigned char>)>("pushUInt8")
        .template method<select<void (buffer::*)(unsigned short const&)>(&buffer::push<unsigned short>)>("pushUInt16")
        .template method<select<void (buffer::*)(unsigned int const&)>(&buffer::push<unsigned int>)>("pushUInt32")
        .template method<select<void (buffer::*)(tov::vec_t<float, 2> const&)>(&buffer::push<tov::vec_t<float, 2>>),
                         select<void (buffer::*)(tov::vec_t<float, 3> const&)>(&buffer::push<tov::vec_t<float, 3>>),
                         select<void (buffer::*)(tov::vec_t<float, 4> const&)>(&buffer::push<tov::vec_t<float, 4>>)>(
            "push")
        .template method<&buffer::resize>("resize")
        .template method<&buffer::reserve>("reserve")
        .template method<&buffer::size>("size")
        .template method<&buffer::capacity>("capacity")
        .template method<&buffer::empty>("empty")
        .template method<&buffer::clear>("clear")
        .template method<&RegisterClass::toString>("toString");
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::buffer_object>::run(Args&&... args) {
    using tov::buffer_object;
    // A BufferObject can be built with no arguments, or from a target, a usage and a buffer. The
    // two enums below give scripts the values for the first two of those arguments.
    Class<Policy, buffer_object, Constructor<>,
          Constructor<buffer_object::target, buffer_object::usage, tov::buffer const&>>
        cls("BufferObject", args...);
    cls.enumProperty("Target", "ARRAY", buffer_object::target::ARRAY, "ELEMENT_ARRAY",
                     buffer_object::target::ELEMENT_ARRAY)
        .enumProperty("Usage", "DYNAMIC", buffer_object::usage::DYNAMIC, "STATIC", buffer_object::usage::STATIC,
                      "STREAM", buffer_object::usage::STREAM);
}

}  // namespace tovjs

// run is defined only in this file, so the walk in export.cpp links against these instantiations,
// one for each policy.
TOVJS_INSTANTIATE_CLASS(tov::buffer)
TOVJS_INSTANTIATE_CLASS(tov::buffer_object)
