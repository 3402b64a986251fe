// Module "tovra-sfx": sound for scripts. Devices, contexts, sources and sound buffers of the sound
// library, samples decoded from Ogg Opus, and the names of the audio devices as an iterable. The
// library does all audio work; the module only binds it. A sample's bytes are a core Buffer, which
// gets the core module's prototype through the imported holders.
#include "sfx/sfx.h"
#include "tovjs/core_prototypes.h"
#include "tovjs/module_entry.h"

// The prototype holders of this module's classes, defined (and exported) here.
template struct duk::class_traits_prototype<tov::sfx::buffer>;
template struct duk::class_traits_prototype<tov::sfx::device>;
template struct duk::class_traits_prototype<tov::sfx::sample>;
template struct duk::class_traits_prototype<tov::sfx::source>;
template struct duk::class_traits_prototype<tov::sfx::context>;

namespace tovjs {
TOVJS_DECLARE_CLASS(tov::sfx::buffer)
TOVJS_DECLARE_CLASS(tov::sfx::context)
TOVJS_DECLARE_CLASS(tov::sfx::device)
TOVJS_DECLARE_CLASS(tov::sfx::sample)
TOVJS_DECLARE_CLASS(tov::sfx::source)
}  // namespace tovjs

template <typename Policy>
template <typename... Args>
void tovjs::RegisterClass<Policy, tov::sfx::buffer>::run(Args&&... args) {
    Class<Policy, tov::sfx::buffer, Constructor<tov::sfx::sample const&>> cls("Buffer", args...);
}

template <typename Policy>
template <typename... Args>
void tovjs::RegisterClass<Policy, tov::sfx::context>::run(Args&&... args) {
    Class<Policy, tov::sfx::context, Constructor<tov::ptr<tov::sfx::device>>> cls("Context", args...);
}

template <typename Policy>
template <typename... Args>
void tovjs::RegisterClass<Policy, tov::sfx::device>::run(Args&&... args) {
    Class<Policy, tov::sfx::device, Constructor<>, Constructor<char const*>> cls("Device", args...);
}

template <typename Policy>
template <typename... Args>
void tovjs::RegisterClass<Policy, tov::sfx::sample>::run(Args&&... args) {
    using tov::sfx::sample;
    Class<Policy, sample, Constructor<>> cls("Sample", args...);
    cls.template property<memberGetter<&sample::channels>, memberSetter<&sample::channels>>("channels")
        .template property<memberGetter<&sample::sampling_rate>, memberSetter<&sample::sampling_rate>>("samplingRate")
        .template property<memberGetter<&sample::bits_per_sample>, memberSetter<&sample::bits_per_sample>>(
            "bitsPerSample")
        .template property<memberGetter<&sample::data>, memberSetter<&sample::data>>("data");
}

template <typename Policy>
template <typename... Args>
void tovjs::RegisterClass<Policy, tov::sfx::source>::run(Args&&... args) {
    using tov::sfx::source;
    Class<Policy, source, Constructor<>> cls("Source", args...);
    cls.template method<&source::play>("play").template method<&source::set_buffer>("setBuffer");
}

namespace sfx_module {

template <typename Policy, typename... Args>
void registerFunctions(Args&&... args) {
    using tovjs::select;
    Policy::template registerFunction<&tov::sfx::default_device>("defaultDevice", args...);
    Policy::template registerFunction<tovjs::iterable<&tov::sfx::enumerate_devices>>("enumerateDevices", args...);
    Policy::template registerFunction<&tov::sfx::load_ogg_opus>("loadOggOpus", args...);
    Policy::template registerFunction<select<bool (*)()>(&tov::sfx::make_current),
                                      select<bool (*)(tov::sfx::context const&)>(&tov::sfx::make_current)>(
        "makeCurrent", args...);
    Policy::template registerFunction<&tov::sfx::openal_vendor>("openalVendor", args...);
    Policy::template registerFunction<&tov::sfx::openal_version>("openalVersion", args...);
    Policy::template registerFunction<&tov::sfx::openal_renderer>("openalRenderer", args...);
    Policy::template registerFunction<&tov::sfx::openal_extensions>("openalExtensions", args...);
}

// The vocabulary in the order of the exports object.
template <typename Policy, typename... Args>
void processModule(tovjs::Options const&, Args&&... args) {
    tovjs::RegisterClass<Policy, tov::sfx::buffer>::run(args...);
    tovjs::RegisterClass<Policy, tov::sfx::context>::run(args...);
    tovjs::RegisterClass<Policy, tov::sfx::device>::run(args...);
    tovjs::RegisterClass<Policy, tov::sfx::sample>::run(args...);
    tovjs::RegisterClass<Policy, tov::sfx::source>::run(args...);
    registerFunctions<Policy>(args...);
}

}  // namespace sfx_module

TOVJS_MODULE("tovra-sfx", sfx_module::processModule)
