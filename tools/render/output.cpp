#include "output.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace lumissa::render {

namespace {

std::string Describe(const std::string& path) {
    return "cannot write '" + path + "': " + std::strerror(errno);
}

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    auto* what = static_cast<std::string*>(png_get_error_ptr(png));
    *what = message;
    png_longjmp(png, 1);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
    temp_ = path + ".tmp-XXXXXX";
    int fd = mkstemp(temp_.data());
    if (fd < 0)
        throw std::runtime_error(Describe(path));
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        close(fd);
        unlink(temp_.c_str());
        throw std::runtime_error(Describe(path));
    }
}

AtomicFile::~AtomicFile() {
    if (file_) {
        std::fclose(file_);
        unlink(temp_.c_str());
    }
}

void AtomicFile::Commit() {
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok || std::rename(temp_.c_str(), path_.c_str()) != 0) {
        std::string message = Describe(path_);
        unlink(temp_.c_str());
        throw std::runtime_error(message);
    }
}

void WritePng(const std::string& path, const gdi::Framebuffer& fb) {
    AtomicFile file(path);
    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("cannot write '" + path + "': out of memory");
    }
    std::vector<png_byte> row(static_cast<size_t>(fb.Width()) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write '" + path + "': " + error);
    }
    png_init_io(png, file.Stream());
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, fb.Width(), fb.Height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < fb.Height(); ++y) {
        const uint32_t* src = fb.Row(y);
        for (int x = 0; x < fb.Width(); ++x) {
            row[3 * x] = static_cast<png_byte>(src[x]);  // 0x00BBGGRR: red is the low byte
            row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(src[x] >> 16);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    file.Commit();
}

}  // namespace lumissa::render
