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
struct TempSlot {
    std::atomic<int> state{0};
    char name[PATH_MAX];
};
TempSlot g_slots[kSlots];
std::atomic<bool> g_stopping{false};
mode_t g_umask = 022;

// The folder of the kept files (state 2 once it exists), and the highest index kept in it. A
// frame is put in place between Enter and Leave of g_committing, which the handler waits out:
// it then sees the folder and every file kept in it.
struct KeptState {
    std::atomic<int> state{0};
    std::atomic<long> last{0};
    char folder[PATH_MAX];
};
KeptState g_kept;
std::atomic<int> g_committing{0};

// The signals whose default action ends the process and that come from outside it: faults
// of the program itself (SIGSEGV, SIGABRT, ...) are left alone.
std::vector<int> StopSignals() {
    std::vector<int> sigs = {SIGTERM, SIGINT,  SIGHUP, SIGQUIT, SIGALRM,   SIGUSR1,
                             SIGUSR2, SIGXCPU, SIGIO,  SIGPROF, SIGVTALRM, SIGPWR};
#ifdef SIGSTKFLT
    sigs.push_back(SIGSTKFLT);
#endif
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        sigs.push_back(sig);
    return sigs;
}

const std::vector<int>& StopSignalList() {
    static const std::vector<int> sigs = StopSignals();
    return sigs;
}

// folder/index in decimal, with no allocation: the signal handler uses it.
void KeptName(const char* folder, long index, char* out) {
    size_t n = strlen(folder);
    std::memcpy(out, folder, n);
    out[n++] = '/';
    char digits[24];
    int d = 0;
    do {
        digits[d++] = static_cast<char>('0' + index % 10);
        index /= 10;
    } while (index > 0 && d < 24);
    while (d > 0)
        out[n++] = digits[--d];
    out[n] = '\0';
}

void DropKeptFromHandler() {
    if (g_kept.state.load() != 2)
        return;
    static char name[PATH_MAX + 24];
    for (long i = 1, last = g_kept.last.load(); i <= last; ++i) {
        KeptName(g_kept.folder, i, name);
        unlink(name);
    }
    rmdir(g_kept.folder);
}

void OnStopSignal(int sig) {
    g_stopping.store(true);
    while (g_committing.load() > 0) {
    }
    for (TempSlot& slot : g_slots) {
        int state;
        while ((state = slot.state.load()) == 1) {
        }
        if (state == 2)
            unlink(slot.name);
    }
    DropKeptFromHandler();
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

// "out/a.png" gives "out", "a.png" gives "." and "/a.png" gives "/". The temporary file goes there
// because rename cannot cross file systems.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

const char* KindOf(mode_t mode) {
    return S_ISLNK(mode)    ? "a symbolic link"
           : S_ISDIR(mode)  ? "a folder"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISSOCK(mode) ? "a socket"
                            : "a device";
}

// A frame is put in place while the handler waits; false if a stop signal came first.
class Committing {
  public:
    Committing() {
        g_committing.fetch_add(1);
        stopped_ = g_stopping.load();
    }
    ~Committing() { g_committing.fetch_sub(1); }
    bool Stopped() const { return stopped_; }

  private:
    bool stopped_;
};

}  // namespace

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

void SetUpOutputs() {
    g_umask = umask(0);
    umask(g_umask);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction sa = {};
    sa.sa_handler = OnStopSignal;
    sigfillset(&sa.sa_mask);
    for (int sig : StopSignalList()) {
        struct sigaction old = {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)  // as under nohup
            sigaction(sig, &sa, nullptr);
    }
}

StopSignalsBlocked::StopSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : StopSignalList())
        sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

// Puts the earlier mask back rather than unblocking, so a guard inside another, or in a thread
// started with the signals blocked, leaves them blocked.
StopSignalsBlocked::~StopSignalsBlocked() {
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

OutputFile::OutputFile(const std::string& path, Target kind) : path_(path) {
    if (path == "-" && kind == Target::kAny) {
        fd_ = STDOUT_FILENO;
        return;
    }
    target_ = kind == Target::kAny ? FollowLinks(path) : path;
    struct stat st;
    if (lstat(target_.c_str(), &st) != 0) {
        if (errno != ENOENT)
            Refuse(path, errno);
        OpenTemp(target_, nullptr);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        OpenDirect(target_, st, kind);
        return;
    }
    if (faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
        Refuse(path, errno);
    if (st.st_nlink > 1) {
        throw std::runtime_error("will not replace '" + path +
                                 "': it has other hard links, which would keep the old content");
    }
    replaces_ = true;
    OpenTemp(target_, &st);
}

// A device or a FIFO, written as it is; a frame refuses anything but a regular file.
void OutputFile::OpenDirect(const std::string& target, const struct stat& st, Target kind) {
    if (S_ISDIR(st.st_mode))
        Refuse(path_, EISDIR);
    if (kind == Target::kRegular) {
        throw std::runtime_error("will not write '" + path_ + "': it is " + KindOf(st.st_mode) +
                                 ", and frames are written only as regular files");
    }
    fd_ = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0)
        Refuse(path_, errno);
    closeFd_ = true;
    target_.clear();
}

// A temporary file beside the target, known to the signal handler from before it exists. It
// takes the owner, group and mode of the file it replaces, as far as the user may give them
// (the group alone where the owner cannot be given); a new one 0666 less the umask.
void OutputFile::OpenTemp(const std::string& target, const struct stat* replaced) {
    std::string templ = FolderOf(target) + "/.lumissa-XXXXXX";
    if (templ.size() >= PATH_MAX)
        Refuse(path_, ENAMETOOLONG);
    StopSignalsBlocked blocked;
    for (int i = 0; i < kSlots && slot_ < 0; ++i) {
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
        slot.state.store(0);
        slot_ = -1;
        Refuse(path_, error);
    }
    slot.state.store(2);
    closeFd_ = true;
    if (replaced && fchown(fd_, replaced->st_uid, replaced->st_gid) != 0) {
        if (errno != EPERM ||
            (fchown(fd_, static_cast<uid_t>(-1), replaced->st_gid) != 0 && errno != EPERM))
            Fail();
    }
    if (fchmod(fd_, replaced ? replaced->st_mode & 07777 : 0666 & ~g_umask) != 0)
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

void OutputFile::Complete() {
    Check();
    Flush();
    if (closeFd_) {
        closeFd_ = false;
        if (close(fd_) != 0)
            Fail();
    }
}

void OutputFile::Rename() {
    if (rename(g_slots[slot_].name, target_.c_str()) != 0)
        Fail();
    g_slots[slot_].state.store(0);
    slot_ = -1;
}

void OutputFile::Commit() {
    Complete();
    if (slot_ >= 0)
        Rename();
}

void OutputFile::Commit(KeptFiles& kept, long index) {
    Complete();
    if (slot_ < 0)
        return;
    Committing committing;
    if (committing.Stopped())
        throw std::runtime_error("stopped");
    bool moved = replaces_ && kept.Keep(target_, index);
    try {
        Rename();
    } catch (const std::exception&) {
        if (moved)
            rename(kept.NameOf(index).c_str(), target_.c_str());
        throw;
    }
}

KeptFiles::~KeptFiles() {
    Drop();
}

std::string KeptFiles::NameOf(long index) const {
    return folder_ + "/" + std::to_string(index);
}

// Made on the first file kept, in the target's folder: a rename stays on its file system.
bool KeptFiles::Keep(const std::string& target, long index) {
    if (folder_.empty()) {
        std::string templ = FolderOf(target) + "/.lumissa-XXXXXX";
        if (templ.size() >= PATH_MAX)
            Refuse(target, ENAMETOOLONG);
        std::memcpy(g_kept.folder, templ.c_str(), templ.size() + 1);
        g_kept.last.store(0);
        g_kept.state.store(1);
        if (!mkdtemp(g_kept.folder)) {
            int error = errno;
            g_kept.state.store(0);
            Refuse(target, error);
        }
        folder_ = g_kept.folder;
        g_kept.state.store(2);
    }
    std::string name = NameOf(index);
    bool moved = false;
    if (link(target.c_str(), name.c_str()) != 0) {
        if (errno == ENOENT)  // gone meanwhile: nothing to keep
            return false;
        if ((errno != EPERM && errno != EOPNOTSUPP) || rename(target.c_str(), name.c_str()) != 0)
            Refuse(target, errno);
        moved = true;
    }
    g_kept.last.store(index);
    return moved;
}

bool KeptFiles::Restore(long index, const std::string& path) {
    return !folder_.empty() && rename(NameOf(index).c_str(), path.c_str()) == 0;
}

void KeptFiles::Drop() {
    if (folder_.empty())
        return;
    StopSignalsBlocked blocked;
    for (long i = 1, last = g_kept.last.load(); i <= last; ++i)
        unlink(NameOf(i).c_str());
    rmdir(folder_.c_str());
    g_kept.state.store(0);
    folder_.clear();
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
