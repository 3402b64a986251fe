// Blocks of the 2D drawing classes: Canvas, Font, Sprite and SpriteSheet.
#include "modules/core/export.h"

#include "core/canvas.h"
#include "core/sprite_sheet.h"

namespace tovjs {

// Hands the range's begin and end iterators to canvas::draw by move, so the sprites reach the
// canvas as the range yields them; this function builds no container of its own.
template <typename Policy>
void RegisterClass<Policy, tov::canvas>::drawCanvasRange(tov::canvas& canvas, SpriteRange range) {
    auto last = range.end();
    auto first = range.begin();
    canvas.draw(std::move(first), std::move(last));
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::canvas>::run(Args&&... args) {
    using tov::canvas;
    using tov::ptr;
    // The only constructor takes a render context and a two-float vector, each as a ptr handle.
    Class<Policy, canvas, Constructor<ptr<tov::render_context>, ptr<tov::vec_t<float, 2>>>> cls("Canvas", args...);
    // draw binds two functions under one name: the single-sprite overload of canvas::draw, picked
    // with select, and drawCanvasRange for a range of sprites. scale is read and written through
    // the canvas member.
    cls.template method<select<void (canvas::*)(ptr<tov::sprite>)>(&canvas::draw), &RegisterClass::drawCanvasRange>(
           "draw")
        .template method<&canvas::print>("print")
        .template property<memberGetter<&canvas::scale>, memberSetter<&canvas::scale>>("scale");
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::font>::run(Args&&... args) {
    using tov::font;
    // A Font is built empty and then filled through addChar, addPage and addKerningPair;
    // lineHeight is a read-write property.
    Class<Policy, font, Constructor<>> cls("Font", args...);
    cls.template method<&font::add_char>("addChar")
        .template method<&font::add_page>("addPage")
        .template method<&font::add_kerning_pair>("addKerningPair")
        .template property<memberGetter<&font::line_height>, memberSetter<&font::line_height>>("lineHeight");
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::sprite>::run(Args&&... args) {
    using tov::ptr;
    using tov::sprite;
    Class<Policy, sprite, Constructor<sprite const&>,
          Constructor<ptr<tov::texture>, tov::mat_t<float, 3, 3> const&, tov::vec_t<float, 2> const&>>
        cls("Sprite", args...);
    // sprite::texture is overloaded as both getter and setter, so select names each signature; the
    // other four properties use the plain member getter and setter.
    cls.template property<select<ptr<tov::texture> (sprite::*)() const>(&sprite::texture),
                          select<void (sprite::*)(ptr<tov::texture>)>(&sprite::texture)>("texture")
        .template property<memberGetter<&sprite::uv>, memberSetter<&sprite::uv>>("uv")
        .template property<memberGetter<&sprite::color>, memberSetter<&sprite::color>>("color")
        .template property<memberGetter<&sprite::size>, memberSetter<&sprite::size>>("size")
        .template property<memberGetter<&sprite::transform>, memberSetter<&sprite::transform>>("transform");
}

template <typename Policy>
template <typename... Args>
void RegisterClass<Policy, tov::sprite_sheet>::run(Args&&... args) {
    // A SpriteSheet needs both a buffer and a texture to be built; its one method, sprite, is all
    // it offers scripts.
    Class<Policy, tov::sprite_sheet, Constructor<tov::buffer const&, tov::ptr<tov::texture>>> cls("SpriteSheet",
                                                                                                  args...);
    cls.template method<&tov::sprite_sheet::sprite>("sprite");
}

}  // namespace tovjs

TOVJS_INSTANTIATE_CLASS(tov::canvas)
TOVJS_INSTANTIATE_CLASS(tov::font)
TOVJS_INSTANTIATE_CLASS(tov::sprite)
TOVJS_INSTANTIATE_CLASS(tov::sprite_sheet)
