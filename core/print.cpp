// Console output through stdio, so lines interleave with C and C++ stream output in call order.
#include "core/print.h"

#include <cstdio>

namespace tov {

namespace {
void write_line(std::FILE* stream, std::string_view text) {
    if (!text.empty())
        std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}
}  // namespace

void print(std::string_view text) { write_line(stdout, text); }

void print_error(std::string_view text) { write_line(stderr, text); }

}  // namespace tov
