// Blocks of the classes Buffer and BufferObject.
#include "modules/core/export.h"

#include <string>

namespace tovjs {

// Duktape takes a string whose first byte is 0x80, 0x81, 0x82 or 0xFF for a symbol (0x82 and 0xFF
// for a hidden one, such as the key of every native record). Handing such bytes to a script would
// let it forge hidden keys, so they are refused.
template <typename Policy>
std::string RegisterClass<Policy, tov::buffer>::toString(tov::buffer const& buffer) {
    if (!buffer.empty()) {
        auto const first = static_cast<unsigned char>(buffer.data()[0]);
        if (first == 0x80 || first == 0x81 || first == 0x82 || first == 0xFF) {
            char const digits[] = "0123456789ABCDEF";
            throw tov::error(std::string("Buffer cannot be made a string: its first byte 0x") + digits[first >> 4] +
                             digits[first & 15] + " would make it a symbol.");
        }
    }
    return std::string(buffer.data(), buffer.size());
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::buffer>::run(Args&&... args) {
    using tov::buffer;
    Class<Policy, buffer, Constructor<>, Constructor<std::string_view>> cls("Buffer", args...);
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
    Class<Policy, buffer_object, Constructor<>,
          Constructor<buffer_object::target, buffer_object::usage, tov::buffer const&>>
        cls("BufferObject", args...);
    cls.enumProperty("Target", "ARRAY", buffer_object::target::ARRAY, "ELEMENT_ARRAY",
                     buffer_object::target::ELEMENT_ARRAY)
        .enumProperty("Usage", "DYNAMIC", buffer_object::usage::DYNAMIC, "STATIC", buffer_object::usage::STATIC,
                      "STREAM", buffer_object::usage::STREAM);
}

}  // namespace tovjs

TOVJS_INSTANTIATE_CLASS(tov::buffer)
TOVJS_INSTANTIATE_CLASS(tov::buffer_object)
