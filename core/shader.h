// One compiled OpenGL shader stage.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/buffer.h"
#include "core/error.h"
#include "core/gl.h"

namespace tov {

class TOV_API shader {
public:
    enum class type : std::int32_t { VERTEX = 0, FRAGMENT = 1 };

    // Carries the driver's compilation log, or "No compilation log.".
    class TOV_API compilation_error : public error {
    public:
        using error::error;
        ~compilation_error() override;
    };

    shader(type t, std::string_view source);
    // The buffer's bytes are the source; no terminating zero is needed.
    shader(type t, buffer const& source);
    shader(shader&& other) noexcept;
    shader& operator=(shader&& other) noexcept;
    shader(shader const&) = delete;
    shader& operator=(shader const&) = delete;
    ~shader();

    GLuint name() const noexcept { return name_.get(); }

private:
    unique_name<GLuint, detail::delete_shader> name_;
};

}  // namespace tov
