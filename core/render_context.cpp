// Context creation, render state, and the indexed draw with its attribute and uniform setup.
#include "core/render_context.h"

#include <climits>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>

namespace tov {

// Uniform upload.

void UniformSetter::operator()(float value) const { glUniform1f(location_, value); }

// value-> goes through ptr::get, so an empty handle throws invalid_ptr before any GL call; the
// same holds for every handle overload below.
void UniformSetter::operator()(ptr<vec_t<float, 2>> const& value) const { glUniform2fv(location_, 1, value->data()); }

void UniformSetter::operator()(ptr<vec_t<float, 3>> const& value) const { glUniform3fv(location_, 1, value->data()); }

void UniformSetter::operator()(ptr<vec_t<float, 4>> const& value) const { glUniform4fv(location_, 1, value->data()); }

void UniformSetter::operator()(ptr<mat_t<float, 2, 2>> const& value) const {
    glUniformMatrix2fv(location_, 1, GL_FALSE, value->data());
}

void UniformSetter::operator()(ptr<mat_t<float, 3, 3>> const& value) const {
    glUniformMatrix3fv(location_, 1, GL_FALSE, value->data());
}

void UniformSetter::operator()(ptr<mat_t<float, 4, 4>> const& value) const {
    glUniformMatrix4fv(location_, 1, GL_FALSE, value->data());
}

// Example: with GL_MAX_TEXTURE_IMAGE_UNITS of 8, textures take units 0 to 7 and a ninth throws.
// Unit 0 is used without asking the limit. next_unit_ is a reference to the draw's counter and
// rises only after a successful bind.
void UniformSetter::operator()(ptr<texture> const& value) const {
    GLint unit = next_unit_;
    if (unit > 0) {
        GLint units = 0;
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
        if (unit >= units)
            throw error("Too many textures in one uniform set: this OpenGL offers " + std::to_string(units) +
                        " texture units.");
    }
    // Texture unit enums are consecutive, so GL_TEXTURE0 + unit selects unit number `unit`.
    glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    glBindTexture(GL_TEXTURE_2D, detail::InternalTextureId(*value));
    // A sampler uniform takes the unit index, not the texture name.
    glUniform1i(location_, unit);
    ++next_unit_;
}

// Context.

namespace {

// Render contexts holding an OpenGL context. Everything the engine makes (textures, buffers,
// programs, canvases) belongs to the context current when it was made, and a second context
// would silently take that place: only one may be live.
std::size_t live_contexts = 0;

}  // namespace

// buffer_object keeps its own record of bound buffers, which draw reads through
// buffer_object::bound; it is cleared here so that record cannot name buffers of a deleted
// context. Called whenever context_ is reset or destroyed, which keeps live_contexts exact.
void detail::delete_gl_context(void* context) noexcept {
    // Deleting the current context leaves no context current, and so no buffer bound.
    if (SDL_GL_GetCurrentContext() == context)
        buffer_object::forget_bindings();
    SDL_GL_DeleteContext(context);
    --live_contexts;
}

// window_ is set first; the live-context check comes before any SDL call, so a second
// render_context throws without touching the current context.
render_context::render_context(ptr<tov::window> target) : window_(std::move(target)) {
    if (live_contexts > 0)
        throw init_error("Failed to create OpenGL context: a render context already exists (only one may be live).");
    // SDL applies these attributes to the next context it creates, so they must precede
    // SDL_GL_CreateContext: OpenGL ES 2.0, 8-bit RGBA, 16-bit depth, double buffering.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // window_-> throws invalid_ptr for an empty window handle, before the context is made.
    SDL_Window* handle = window_->handle();
    SDL_GLContext context = SDL_GL_CreateContext(handle);
    if (!context)
        throw init_error(std::string("Failed to create OpenGL context (SDL error: ") + SDL_GetError() + ").");
    // Counted from here on: the member's release (also when a throw below destroys it) uncounts it.
    ++live_contexts;
    context_.reset(context);

    // glewInit needs a current context, which SDL_GL_CreateContext has just made. If it fails, the
    // throw destroys context_, deleting the context and lowering the count.
    GLenum result = glewInit();
    if (result != GLEW_OK)
        throw init_error(std::string("Failed to initialize GLEW (GLEW error: ") +
                         reinterpret_cast<char const*>(glewGetErrorString(result)) + ").");

    buffer_object::forget_bindings();  // the new context is current and has no buffer bound
    // With alignment 1, pixel rows are tightly packed: an RGB row 3 pixels wide is 9 bytes, not
    // padded to 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Blending starts on with straight-alpha factors; blending and blending_mode change it later.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

render_context::render_context(render_context&& other) noexcept = default;

render_context& render_context::operator=(render_context&& other) noexcept {
    // The old GL context goes first, as in destruction (a defaulted assignment would follow the
    // declaration order and could release the window before the context made on it).
    context_ = std::move(other.context_);
    window_ = std::move(other.window_);
    program_ = std::move(other.program_);
    attributes_ = std::move(other.attributes_);
    uniforms_ = std::move(other.uniforms_);
    return *this;
}

// The members go in reverse order: GL context, uniform set, attribute list, program, window.
render_context::~render_context() = default;

// State.

void render_context::use(ptr<program> p) {
    // The handle is stored before program_-> dereferences it, so an empty handle replaces the
    // previous program and then throws.
    program_ = std::move(p);
    glUseProgram(program_->name());
}

void render_context::use(ptr<vertex_attr_list> attributes) { attributes_ = std::move(attributes); }

void render_context::use(ptr<uniform_set> uniforms) { uniforms_ = std::move(uniforms); }

void render_context::use(ptr<buffer_object> buffer) { buffer->bind(); }

// The viewport follows the colour texture's size, so drawing covers exactly that texture.
void render_context::use(ptr<frame_buffer> target) {
    GLuint name = target->name();
    image_info const& info = target->colour()->info();
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glViewport(0, 0, GLsizei(info.width), GLsizei(info.height));
}

void render_context::use_default_frame_buffer() {
    // The viewport covers the whole window again, at the size the window reports now.
    vec_t<int, 2> size = window_->size();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, size.x, size.y);
}

void render_context::blending(bool enabled) {
    if (enabled)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

namespace {

// The table is indexed by the enum's value, so its order must match blending_mode's 0 to 14. A
// negative value becomes a large unsigned one and throws too: -1 gives 4294967295, above 15.
GLenum gl_blend_factor(enum render_context::blending_mode mode) {
    static constexpr GLenum factors[] = {
        GL_ZERO,
        GL_ONE,
        GL_SRC_COLOR,
        GL_ONE_MINUS_SRC_COLOR,
        GL_DST_COLOR,
        GL_ONE_MINUS_DST_COLOR,
        GL_SRC_ALPHA,
        GL_ONE_MINUS_SRC_ALPHA,
        GL_DST_ALPHA,
        GL_ONE_MINUS_DST_ALPHA,
        GL_CONSTANT_COLOR,
        GL_ONE_MINUS_CONSTANT_COLOR,
        GL_CONSTANT_ALPHA,
        GL_ONE_MINUS_CONSTANT_ALPHA,
        GL_SRC_ALPHA_SATURATE,
    };
    auto index = std::uint32_t(mode);
    if (index >= std::size(factors))
        throw std::invalid_argument("Unknown blending mode.");
    return factors[index];
}

// A value outside the two enumerators falls out of the switch and throws.
GLenum gl_index_type(render_context::index_type type) {
    switch (type) {
    case render_context::index_type::UNSIGNED_BYTE: return GL_UNSIGNED_BYTE;
    case render_context::index_type::UNSIGNED_SHORT: return GL_UNSIGNED_SHORT;
    }
    throw std::invalid_argument("Unknown index type.");
}

// Indexed by primitive_type's value 0 to 6, with the same range check as gl_blend_factor.
GLenum gl_primitive(render_context::primitive_type type) {
    static constexpr GLenum modes[] = {
        GL_POINTS, GL_LINE_STRIP, GL_LINE_LOOP, GL_LINES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_TRIANGLES,
    };
    auto index = std::uint32_t(type);
    if (index >= std::size(modes))
        throw std::invalid_argument("Unknown primitive type.");
    return modes[index];
}

// The attribute arrays a draw has enabled, switched off again however the draw ends.
class enabled_arrays {
public:
    // Each array is recorded as it is enabled, so a throw part-way through a draw still disables
    // every array enabled so far.
    enabled_arrays() = default;
    enabled_arrays(enabled_arrays const&) = delete;
    enabled_arrays& operator=(enabled_arrays const&) = delete;
    ~enabled_arrays() {
        for (GLuint location : locations_)
            glDisableVertexAttribArray(location);
    }
    void enable(GLuint location) {
        locations_.push_back(location);
        glEnableVertexAttribArray(location);
    }

private:
    std::vector<GLuint> locations_;
};

}  // namespace

// Both factors are converted before glBlendFunc, so one invalid mode leaves the blend function
// unchanged.
void render_context::blending_mode(enum blending_mode source, enum blending_mode destination) {
    GLenum s = gl_blend_factor(source);
    GLenum d = gl_blend_factor(destination);
    glBlendFunc(s, d);
}

void render_context::depth_testing(bool enabled) {
    if (enabled)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

// GL_NEVER through GL_ALWAYS are consecutive, so LEQUAL (3) gives GL_NEVER + 3, GL_LEQUAL.
// Negative values wrap above 7 and throw.
void render_context::depth_testing_mode(enum depth_testing_mode mode) {
    auto value = std::uint32_t(mode);
    if (value > 7)
        throw std::invalid_argument("Unknown depth testing mode.");
    glDepthFunc(GL_NEVER + value);
}

// Depth is cleared too, to GL's current clear depth.
void render_context::clear(vec_t<float, 4> const& colour) {
    glClearColor(colour.x, colour.y, colour.z, colour.w);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Empty program or attribute handles throw invalid_ptr here, before any GL state changes.
void render_context::draw(primitive_type primitive, index_type index, std::uint64_t count) {
    program const& current = *program_;
    vertex_attr_list const& attributes = *attributes_;
    // Without bound buffers GL would read the attribute offsets and the indices as client
    // memory addresses.
    if (buffer_object::bound(GL_ARRAY_BUFFER) == 0)
        throw error("Cannot draw: no array buffer is bound.");
    if (buffer_object::bound(GL_ELEMENT_ARRAY_BUFFER) == 0)
        throw error("Cannot draw: no element array buffer is bound.");
    // glDrawElements takes the count as a GLsizei, hence the INT_MAX limit.
    if (count > std::uint64_t(INT_MAX))
        throw std::invalid_argument("Index count too large: " + std::to_string(count) + ".");

    enabled_arrays arrays;
    // offset counts bytes of tightly packed float components in list order. Example: an attribute
    // of shape {1 location, 2 components} then one of {3, 3} gives pointers at 0, then 8, 20 and
    // 32; stride is the list's own value.
    std::uint64_t offset = 0;
    auto stride = GLsizei(attributes.stride());
    for (auto const& handle : attributes.attributes()) {
        vertex_attr const& attribute = *handle;
        // Throws for a name the program lacks; `arrays` then disables what was already enabled.
        GLint location = current.getAttributeLocation(attribute.name());
        auto shape = vertex_attr::typeToTypeInfo(attribute.attr_type());
        // A shape spanning several locations takes consecutive ones, each its own pointer of
        // `components` floats.
        for (GLint i = 0; i < shape.locations; ++i) {
            arrays.enable(GLuint(location + i));
            glVertexAttribPointer(GLuint(location + i), GLint(shape.components), GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void const*>(std::uintptr_t(offset)));
            offset += 4 * shape.components;
        }
    }

    // An empty uniform set throws here, after the arrays are enabled; their destructor switches
    // them off again.
    uniform_set const& uniforms = *uniforms_;
    // One counter per draw, shared by reference with every setter, so texture units start at 0 on
    // each draw.
    GLint next_unit = 0;
    for (auto const& [name, value] : uniforms.values()) {
        GLint location = current.getUniformLocation(name);
        // Uniforms the program does not use are skipped and take no texture unit.
        if (location != -1)
            std::visit(UniformSetter(location, next_unit), value);
    }

    // Converted before the draw; an invalid value throws, and the enabled arrays are still
    // disabled.
    GLenum gl_index = gl_index_type(index);
    GLenum mode = gl_primitive(primitive);
    // A null offset reads indices from the start of the bound element array buffer.
    glDrawElements(mode, GLsizei(count), gl_index, nullptr);
}

}  // namespace tov
