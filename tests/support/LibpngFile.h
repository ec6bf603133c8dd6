#pragma once
// A PNG written by libpng itself, for tests that read what other programs
// write: `describe` sets the header and chunks, `rows` writes the rows after
// the header went out. False when libpng or the file failed.

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <functional>
#include <string>

namespace veltrix::testing {

inline bool writeWithLibpng(const std::string& path, const std::function<void(png_structp, png_infop)>& describe,
                            const std::function<void(png_structp)>& rows) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    describe(png, info);
    png_write_info(png, info);
    rows(png);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace veltrix::testing
