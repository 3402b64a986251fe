// Helpers of the sound library tests: fixture files, decoded-sample measures and a capture of
// OpenAL's warnings, which it writes to standard error.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/buffer.h"
#include "sfx/sample.h"

namespace sfx_test {

inline std::string fixture_path(char const* name) { return std::string(SFX_FIXTURE_DIR) + "/" + name; }

inline tov::buffer read_fixture(char const* name) {
    std::ifstream in(fixture_path(name), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        std::abort();
    return tov::buffer(std::string_view(bytes));
}

// The largest magnitude of the 16-bit values of a sample, as a fraction of full scale.
inline double peak16(tov::sfx::sample const& s) {
    int peak = 0;
    auto const* values = reinterpret_cast<short const*>(s.data->data());
    for (std::size_t i = 0; i < s.data->size() / 2; ++i)
        peak = std::max(peak, std::abs(int(values[i])));
    return peak / 32768.0;
}

// Selects the null output unless a test chose another; OpenAL reads it when first used.
inline void use_null_output() { setenv("ALSOFT_DRIVERS", "null", 0); }

// Sends standard error to a temporary file while it lives; `text()` returns what was written.
class stderr_capture {
public:
    stderr_capture() : file_(std::tmpfile()), saved_(dup(2)) {
        std::fflush(stderr);
        dup2(fileno(file_), 2);
    }
    ~stderr_capture() {
        restore();
        std::fclose(file_);
    }
    std::string text() {
        restore();
        std::string out;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;)
            out += char(c);
        return out;
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

// OpenAL's warnings that show a fault of ours: an error raised by a call, or names still alive
// when their context or device was taken down.
inline bool has_openal_fault(std::string const& log) {
    for (char const* mark : {"alSetError", "Deleted", "Releasing", "leak"})
        if (log.find(mark) != std::string::npos)
            return true;
    return false;
}

}  // namespace sfx_test
