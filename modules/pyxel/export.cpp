// Module "tovra-pyxel": animations of Pyxel Edit documents for scripts. A script reads a document
// into a Buffer, makes a Doc of it and asks its animations for frames by index or by time; a
// frame's sprite and the document's image are core objects with the core prototypes.
#include "pyxel/doc.h"
#include "tovjs/core_prototypes.h"
#include "tovjs/module_entry.h"

// The prototype holders of this module's classes, defined (and exported) here.
template struct duk::class_traits_prototype<tov::pyxel::animation>;
template struct duk::class_traits_prototype<tov::pyxel::doc>;
template struct duk::class_traits_prototype<tov::pyxel::frame>;

namespace tovjs {

// Animations come only from Doc.animation (and clone): the class has no constructor.
template <typename Policy>
struct RegisterClass<Policy, tov::pyxel::animation> {
    template <typename... Args>
    static void run(Args&&... args) {
        using tov::pyxel::animation;
        Class<Policy, animation> cls("Animation", args...);
        cls.template method<&animation::frame>("frame")
            .template method<&animation::frame_count>("frameCount")
            .template method<&animation::frame_at>("frameAt");
    }
};

template <typename Policy>
struct RegisterClass<Policy, tov::pyxel::doc> {
    template <typename... Args>
    static void run(Args&&... args) {
        using tov::pyxel::doc;
        Class<Policy, doc, Constructor<tov::buffer const&>> cls("Doc", args...);
        cls.template method<&doc::image>("image").template method<&doc::animation>("animation");
    }
};

template <typename Policy>
struct RegisterClass<Policy, tov::pyxel::frame> {
    template <typename... Args>
    static void run(Args&&... args) {
        using tov::pyxel::frame;
        Class<Policy, frame, Constructor<float, tov::ptr<tov::sprite>>> cls("Frame", args...);
        cls.template property<memberGetter<&frame::duration>, memberSetter<&frame::duration>>("duration")
            .template property<memberGetter<&frame::sprite>, memberSetter<&frame::sprite>>("sprite");
    }
};

}  // namespace tovjs

namespace pyxel_module {

template <typename Policy, typename... Args>
void processModule(tovjs::Options const&, Args&&... args) {
    tovjs::RegisterClass<Policy, tov::pyxel::animation>::run(args...);
    tovjs::RegisterClass<Policy, tov::pyxel::doc>::run(args...);
    tovjs::RegisterClass<Policy, tov::pyxel::frame>::run(args...);
}

}  // namespace pyxel_module

TOVJS_MODULE("tovra-pyxel", pyxel_module::processModule)
