// Files the render tool writes: each appears whole or not at all.
#ifndef LUMISSA_RENDER_OUTPUT_H
#define LUMISSA_RENDER_OUTPUT_H

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "gdi/gdi.h"

namespace lumissa::render {

// Reads the umask, ignores SIGPIPE and SIGXFSZ (a closed pipe and a file-size limit are write
// errors) and makes every other signal that would end the process (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT, SIGALRM, SIGUSR1, SIGXCPU, the real-time signals, ...) remove this run's temporary
// files before it does; a signal ignored at start stays ignored. Called once, before any
// thread starts.
void SetUpOutputs();

// The stop signals blocked in the calling thread while it lives, so that they are handled by
// the main thread; threads started meanwhile inherit the mask.
class StopSignalsBlocked {
  public:
    StopSignalsBlocked();
    ~StopSignalsBlocked();
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

  private:
    sigset_t saved_;
};

class KeptFiles;

// What an output may be written to: anything below, or (a frame) only a regular file or a new
// name, never through a symlink.
enum class Target { kAny, kRegular };

// The file a name stands for: symlinks followed, also to a name that does not exist yet.
std::string FollowLinks(const std::string& path);

// An output by the kind of its target. A regular file or a new name is written to a temporary
// file in the same folder, renamed into place by Commit with the mode of the file it replaces
// (a new one: 0666 less the umask); a symlink is followed. A device, a FIFO and "-" (standard
// output) are written directly. A hard-linked file and one the user may not write are
// refused. A replaced file's owner and group are kept as far as the user may give them.
// Errors throw std::runtime_error with one line naming the file and the reason.
class OutputFile {
  public:
    explicit OutputFile(const std::string& path, Target kind = Target::kAny);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const void* data, size_t size);
    void Flush();
    // Throws the error of a failed write, if one failed.
    void Check() const;
    // Writes what is buffered and closes the file: what can fail for lack of room has then
    // failed.
    void Complete();
    // Completes the file and puts it in place.
    void Commit();
    // The same, keeping the file it replaces, if any, in kept as the one of that index.
    void Commit(KeptFiles& kept, long index);
    const std::string& Path() const { return path_; }

  private:
    [[noreturn]] void Fail();
    void OpenTemp(const std::string& target, const struct stat* replaced);
    void OpenDirect(const std::string& target, const struct stat& st, Target kind);
    void Rename();

    std::string path_;
    std::string target_;
    int fd_ = -1;
    int slot_ = -1;
    bool closeFd_ = false;
    bool replaces_ = false;
    bool failed_ = false;
    std::string error_;
    std::string buffer_;
};

// The earlier files that the frames of a run replace, kept (hard-linked, or moved where the
// file system has no hard links, into a hidden folder .lumissa-XXXXXX beside them) until the
// run ends: put back by a run that fails, removed once it has succeeded. Keeping the old
// rather than holding back the new lets each frame appear as soon as it is drawn, and takes
// no more room than the earlier set and the new one. One at a time: a stop signal removes
// what it keeps, since the frames completed before the signal stay.
class KeptFiles {
  public:
    KeptFiles() = default;
    ~KeptFiles();
    KeptFiles(const KeptFiles&) = delete;
    KeptFiles& operator=(const KeptFiles&) = delete;

    // Puts the file kept as the one of index back at path; false if none was kept.
    bool Restore(long index, const std::string& path);
    // Removes the kept files and their folder.
    void Drop();

  private:
    friend class OutputFile;
    // Keeps target as the one of index; true if it was moved away rather than linked.
    bool Keep(const std::string& target, long index);
    std::string NameOf(long index) const;
    std::string folder_;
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
