/*
 * Writes output files so that a regular target is replaced in one step, and encodes framebuffers
 * as PNG into them. The OutputFile constructor picks a direct descriptor or a temporary file
 * beside the target; Write gathers bytes, Flush hands them to the descriptor and Commit closes and
 * renames. Each temporary file holds a slot in g_slots, shared by the writing threads and the
 * stop-signal handler, until Commit or the destructor gives it back. SetUpOutputs has to come
 * first, as it reads the umask for new files and installs the handler.
 */
#include "output.h"

#include <fcntl.h>
#include <limits.h>
#include <png.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace lumissa::render {

namespace {

// The temporary files of this run, for the signal handler. A slot is claimed (1) before its
// file is created and named (2) once it exists; the handler waits out a claim, so a file is
// either seen by the handler or created by a thread that then sees `stopping` and never was.
constexpr int kSlots = 32;
// State 0 is a free slot. The name is a fixed array because a signal handler reads it and must not
// depend on the heap.
struct TempSlot {
    std::atomic<int> state{0};
    char name[PATH_MAX];
};
TempSlot g_slots[kSlots];
std::atomic<bool> g_stopping{false};
mode_t g_umask = 022;
const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnStopSignal(int sig) {
    g_stopping.store(true);
    for (TempSlot& slot : g_slots) {
        int state;
        // Waits for another thread that is between its claim and its result, which takes only a
        // few steps.
        while ((state = slot.state.load()) == 1) {
        }
        if (state == 2)
            unlink(slot.name);
    }
    // The signal is blocked while its handler runs, so it must be unblocked for raise to act at
    // once. With the default action back, the process dies of the signal itself and its parent can
    // see that.
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

std::string Reason(const std::string& path, int error) {
    return "cannot write '" + path + "': " + std::strerror(error);
}

[[noreturn]] void Refuse(const std::string& path, int error) {
    throw std::runtime_error(Reason(path, error));
}

// The file a name stands for: symlinks followed, also to a name that does not exist yet.
std::string FollowLinks(const std::string& path) {
    std::string name = path;
    // The limit ends a loop of links, such as a to b to a, with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // A failed lstat also ends the search: the name may be new, and other errors are left to
        // the caller's stat.
        if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return name;
        std::vector<char> link(PATH_MAX + 1);
        ssize_t n = readlink(name.c_str(), link.data(), PATH_MAX);
        if (n < 0)
            Refuse(path, errno);
        std::string to(link.data(), static_cast<size_t>(n));
        size_t slash = name.rfind('/');
        // A relative link counts from the folder that holds it: "out/a.png" linking to "b.png"
        // becomes "out/b.png".
        name = to[0] == '/' || slash == std::string::npos ? to : name.substr(0, slash + 1) + to;
    }
    Refuse(path, ELOOP);
}

// "out/a.png" gives "out", "a.png" gives "." and "/a.png" gives "/". The temporary file goes there
// because rename cannot cross file systems.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void SetUpOutputs() {
    // The umask can only be read by setting it, hence the second call to put it back.
    g_umask = umask(0);
    umask(g_umask);
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa = {};
    sa.sa_handler = OnStopSignal;
    // With every signal blocked in the handler, a second stop signal cannot break into the
    // clean-up.
    sigfillset(&sa.sa_mask);
    for (int sig : kStopSignals) {
        struct sigaction old = {};
        sigaction(sig, &sa, &old);
        if (old.sa_handler == SIG_IGN)  // as under nohup: left ignored
            sigaction(sig, &old, nullptr);
    }
}

StopSignalsBlocked::StopSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals)
        sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

// Puts the earlier mask back rather than unblocking, so a guard inside another, or in a thread
// started with the signals blocked, leaves them blocked.
StopSignalsBlocked::~StopSignalsBlocked() {
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        return;
    }
    target_ = FollowLinks(path);
    struct stat st;
    if (stat(target_.c_str(), &st) != 0) {
        if (errno != ENOENT)
            Refuse(path, errno);
        // The mode is set later by fchmod, which ignores the umask, so it is taken off here: 0666
        // with a umask of 022 gives 0644.
        OpenTemp(target_, 0666 & ~g_umask);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            Refuse(path, EISDIR);
        // Opened in place, since a rename would put a regular file where the device or FIFO was.
        fd_ = open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            Refuse(path, errno);
        closeFd_ = true;
        target_.clear();
        return;
    }
    // A rename needs write permission on the folder, not the file, so a read-only target would be
    // replaced without this test.
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
        Refuse(path, errno);
    if (st.st_nlink > 1) {
        throw std::runtime_error("will not replace '" + path +
                                 "': it has other hard links, which would keep the old content");
    }
    OpenTemp(target_, st.st_mode & 07777);
}

// A temporary file beside the target, known to the signal handler from before it exists.
void OutputFile::OpenTemp(const std::string& target, mode_t mode) {
    std::string templ = FolderOf(target) + "/.lumissa-XXXXXX";
    if (templ.size() >= PATH_MAX)
        Refuse(path_, ENAMETOOLONG);
    // If the handler ran in this thread while the slot is at 1, it would wait for ever for the
    // thread it had interrupted.
    StopSignalsBlocked blocked;
    for (int i = 0; i < kSlots && slot_ < 0; ++i) {
        // A failed exchange stores the state it found in idle, so each try starts with a new 0.
        int idle = 0;
        if (g_slots[i].state.compare_exchange_strong(idle, 1))
            slot_ = i;
    }
    if (slot_ < 0)
        throw std::runtime_error("too many files open at once");
    TempSlot& slot = g_slots[slot_];
    std::memcpy(slot.name, templ.c_str(), templ.size() + 1);
    fd_ = g_stopping.load() ? -1 : mkostemp(slot.name, O_CLOEXEC);
    int error = errno;
    if (fd_ < 0) {
        // A slot left at 1 would hold up the handler for ever.
        slot.state.store(0);
        slot_ = -1;
        Refuse(path_, error);
    }
    slot.state.store(2);
    closeFd_ = true;
    if (fchmod(fd_, mode) != 0)
        Fail();
}

OutputFile::~OutputFile() {
    if (closeFd_)
        close(fd_);
    if (slot_ >= 0) {
        // Removed before the slot is freed, as another thread may then write its own name there.
        unlink(g_slots[slot_].name);
        g_slots[slot_].state.store(0);
    }
}

// Reads errno, so it must directly follow the call that failed.
void OutputFile::Fail() {
    failed_ = true;
    error_ = Reason(path_, errno);
    buffer_.clear();
    throw std::runtime_error(error_);
}

void OutputFile::Check() const {
    if (failed_)
        throw std::runtime_error(error_);
}

// After a failed write the rest is dropped: drawing calls made while the error unwinds the run
// must not throw again.
void OutputFile::Write(const void* data, size_t size) {
    if (failed_)
        return;
    buffer_.append(static_cast<const char*>(data), size);
    if (buffer_.size() >= (1u << 16))
        Flush();
}

void OutputFile::Flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
        // One write may take only part of the data, so done moves on by what was taken. A result
        // of 0 counts as a failure, or the loop might not end.
        ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail();
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
}

void OutputFile::Commit() {
    // After a failed write the buffer is empty and Flush would succeed; without this test a
    // cut-off file would be put in place.
    Check();
    Flush();
    if (closeFd_) {
        // Cleared first, so that the destructor does not close the same number again, even if this
        // close fails. Closing comes before the rename because it can still report a write error.
        closeFd_ = false;
        if (close(fd_) != 0)
            Fail();
    }
    if (slot_ < 0)
        return;
    // The slot is freed only after the rename. A signal in between makes the handler unlink a name
    // that is gone, whereas freeing it first could leave the temporary file behind.
    if (rename(g_slots[slot_].name, target_.c_str()) != 0)
        Fail();
    g_slots[slot_].state.store(0);
    slot_ = -1;
}

void OutputTraceSink::Line(const char* text, size_t length) {
    try {
        out_.Write(text, length);
    } catch (const std::exception&) {
        // Kept by the output for Check.
    }
}

namespace {

struct PngSink {
    OutputFile* out;
    std::string error;
};

// libpng requires that this does not return. Only the first message is kept, so the reason stored
// by PngWrite survives its own png_error call.
[[noreturn]] void PngError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    if (sink->error.empty())
        sink->error = message;
    png_longjmp(png, 1);
}

// A failed write keeps the system's reason, which libpng would replace by its own words.
void PngWrite(png_structp png, png_bytep data, size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->out->Write(data, size);
    } catch (const std::exception& e) {
        sink->error = e.what();
        png_error(png, "write");
    }
}

// Given because libpng would otherwise use its default flush, which takes the io pointer for a
// FILE.
void PngFlush(png_structp) {}

void PngRows(png_structp png, const gdi::Framebuffer& fb, std::vector<png_byte>& row) {
    for (int y = 0; y < fb.Height(); ++y) {
        const uint32_t* src = fb.Row(y);
        // A pixel 0x00112233 becomes the bytes 0x33, 0x22, 0x11.
        for (int x = 0; x < fb.Width(); ++x) {
            row[3 * x] = static_cast<png_byte>(src[x]);  // 0x00BBGGRR: red is the low byte
            row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(src[x] >> 16);
        }
        png_write_row(png, row.data());
    }
}

}  // namespace

void WritePng(OutputFile& out, const gdi::Framebuffer& fb) {
    PngSink sink{&out, {}};
    // Allocated here: a failed write leaves PngRows by longjmp.
    std::vector<png_byte> row(static_cast<size_t>(fb.Width()) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("cannot write '" + out.Path() + "': out of memory");
    }
    // Zero on the first pass; PngError jumps back here with 1, and the error leaves as an
    // exception only after libpng's memory is freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        // A reason from PngWrite already names the file; libpng's own messages do not and get the
        // prefix.
        if (sink.error.rfind("cannot write", 0) != 0)
            sink.error = "cannot write '" + out.Path() + "': " + sink.error;
        throw std::runtime_error(sink.error);
    }
    png_set_write_fn(png, &sink, PngWrite, PngFlush);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, fb.Width(), fb.Height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    PngRows(png, fb, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Brings a late write error out here, before the caller commits.
    out.Flush();
}

void WritePng(const std::string& path, const gdi::Framebuffer& fb) {
    OutputFile out(path);
    WritePng(out, fb);
    out.Commit();
}

}  // namespace lumissa::render
