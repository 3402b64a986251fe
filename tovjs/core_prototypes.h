// The prototype holders of the core module's 55 script classes. The core module defines them
// (explicit instantiations, exported as data); every other module includes this header and so
// imports them: an object of a core class that a plug-in pushes gets the core prototype.
#pragma once

#include "core/buffer.h"
#include "core/buffer_object.h"
#include "core/canvas.h"
#include "core/directory.h"
#include "core/event.h"
#include "core/file.h"
#include "core/frame_buffer.h"
#include "core/image.h"
#include "core/local_file_system.h"
#include "core/mat.h"
#include "core/program.h"
#include "core/rect.h"
#include "core/render_context.h"
#include "core/shader.h"
#include "core/sprite_sheet.h"
#include "core/texture.h"
#include "core/uniform_set.h"
#include "core/vec.h"
#include "core/vertex_attr.h"
#include "core/vertex_attr_list.h"
#include "core/window.h"
#include "duk/class_traits.h"
#include "tovjs/core_clone_rules.h"

// X(native type) for each script class of "tovra-core", one line each. The walk registers the same
// classes; modules/core/tests/test_class_list.cpp fails when the two disagree (the steps of adding a
// class are listed in modules/core/export.h).
// clang-format off
#define TOVJS_CORE_CLASS_TYPES(X) \
    X((tov::buffer)) \
    X((tov::buffer_object)) \
    X((tov::canvas)) \
    X((tov::directory)) \
    X((tov::file)) \
    X((tov::font)) \
    X((tov::frame_buffer)) \
    X((tov::image)) \
    X((tov::image_info)) \
    X((tov::key_press)) \
    X((tov::local_file_system)) \
    X((tov::mouse_button)) \
    X((tov::mouse_move)) \
    X((tov::mouse_wheel)) \
    X((tov::program)) \
    X((tov::quit_event)) \
    X((tov::render_context)) \
    X((tov::shader)) \
    X((tov::sprite)) \
    X((tov::sprite_sheet)) \
    X((tov::texture)) \
    X((tov::uniform_set)) \
    X((tov::vertex_attr)) \
    X((tov::vertex_attr_list)) \
    X((tov::window)) \
    X((tov::vec_t<float, 1>)) \
    X((tov::vec_t<float, 2>)) \
    X((tov::vec_t<float, 3>)) \
    X((tov::vec_t<float, 4>)) \
    X((tov::vec_t<double, 1>)) \
    X((tov::vec_t<double, 2>)) \
    X((tov::vec_t<double, 3>)) \
    X((tov::vec_t<double, 4>)) \
    X((tov::vec_t<int, 1>)) \
    X((tov::vec_t<int, 2>)) \
    X((tov::vec_t<int, 3>)) \
    X((tov::vec_t<int, 4>)) \
    X((tov::vec_t<unsigned int, 1>)) \
    X((tov::vec_t<unsigned int, 2>)) \
    X((tov::vec_t<unsigned int, 3>)) \
    X((tov::vec_t<unsigned int, 4>)) \
    X((tov::mat_t<float, 2, 2>)) \
    X((tov::mat_t<float, 3, 3>)) \
    X((tov::mat_t<float, 4, 4>)) \
    X((tov::mat_t<double, 2, 2>)) \
    X((tov::mat_t<double, 3, 3>)) \
    X((tov::mat_t<double, 4, 4>)) \
    X((tov::rect_t<float, 2>)) \
    X((tov::rect_t<float, 3>)) \
    X((tov::rect_t<float, 4>)) \
    X((tov::rect_t<double, 2>)) \
    X((tov::rect_t<double, 3>)) \
    X((tov::rect_t<double, 4>)) \
    X((tov::event)) \
    X((tov::uniform_value))
// clang-format on

// Each entry is parenthesised so that the commas of template types survive: TOVJS_TYPE((a<b, c>)) is a<b, c>.
#define TOVJS_TYPE_STRIP(...) __VA_ARGS__
#define TOVJS_TYPE(T) TOVJS_TYPE_STRIP T

#define TOVJS_CORE_IMPORT_PROTOTYPE(T) extern template struct duk::class_traits_prototype<TOVJS_TYPE(T)>;
#ifndef TOVJS_CORE_DEFINES_PROTOTYPES
TOVJS_CORE_CLASS_TYPES(TOVJS_CORE_IMPORT_PROTOTYPE)
#endif
