// Files the render tool writes: each appears whole or not at all.
#ifndef LUMISSA_RENDER_OUTPUT_H
#define LUMISSA_RENDER_OUTPUT_H

#include <cstdio>
#include <string>

#include "gdi/gdi.h"

namespace lumissa::render {

// A temporary file beside the target, renamed into place by Commit; removed if never
// committed. Errors throw std::runtime_error with a message that names the file.
class AtomicFile {
  public:
    explicit AtomicFile(const std::string& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    FILE* Stream() { return file_; }
    void Commit();

  private:
    std::string path_;
    std::string temp_;
    FILE* file_ = nullptr;
};

// The framebuffer as an 8-bit RGB PNG, written fast (zlib level 1, the Sub filter).
void WritePng(const std::string& path, const gdi::Framebuffer& fb);

}  // namespace lumissa::render

#endif
