// Files the render tool writes: each appears whole or not at all.
#ifndef LUMISSA_RENDER_OUTPUT_H
#define LUMISSA_RENDER_OUTPUT_H

#include <signal.h>
#include <sys/types.h>

#include <string>

#include "gdi/gdi.h"

namespace lumissa::render {

// Reads the umask, ignores SIGPIPE (a closed pipe is a write error) and makes SIGTERM, SIGINT
// and SIGHUP remove this run's temporary files before they end the process. Called once,
// before any thread starts.
void SetUpOutputs();

// SIGTERM, SIGINT and SIGHUP blocked in the calling thread while it lives, so that they are
// handled by the main thread; threads started meanwhile inherit the mask.
class StopSignalsBlocked {
  public:
    StopSignalsBlocked();
    ~StopSignalsBlocked();
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

  private:
    sigset_t saved_;
};

// An output by the kind of its target. A regular file or a new name is written to a temporary
// file in the same folder, renamed into place by Commit with the mode of the file it replaces
// (a new one: 0666 less the umask); a symlink is followed. A device, a FIFO and "-" (standard
// output) are written directly. A hard-linked file and one the user may not write are
// refused. Errors throw std::runtime_error with one line naming the file and the reason.
class OutputFile {
  public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const void* data, size_t size);
    void Flush();
    // Throws the error of a failed write, if one failed.
    void Check() const;
    // Writes what is buffered and puts the file in place.
    void Commit();
    const std::string& Path() const { return path_; }

  private:
    [[noreturn]] void Fail();
    void OpenTemp(const std::string& target, mode_t mode);

    std::string path_;
    std::string target_;
    int fd_ = -1;
    int slot_ = -1;
    bool closeFd_ = false;
    bool failed_ = false;
    std::string error_;
    std::string buffer_;
};

// Trace lines into an output. A failed write drops the rest of the lines and is reported by
// the output's Check after the drawing: thrown from inside a renderer, it would skip the
// renderer's clean-up.
class OutputTraceSink : public gdi::TraceSink {
  public:
    explicit OutputTraceSink(OutputFile& out) : out_(out) {}
    void Line(const char* text, size_t length) override;

  private:
    OutputFile& out_;
};

// The framebuffer as an 8-bit RGB PNG, written fast (zlib level 1, the Sub filter), not yet
// committed.
void WritePng(OutputFile& out, const gdi::Framebuffer& fb);
// The same, committed.
void WritePng(const std::string& path, const gdi::Framebuffer& fb);

}  // namespace lumissa::render

#endif
