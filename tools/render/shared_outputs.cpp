#include "shared_outputs.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "output.h"
#include "show.h"

namespace lumissa::render {

namespace {

// What a name stands for: a file that exists by its device and inode, any other by its name
// resolved (symlinks followed, '.', '..' and repeated slashes gone).
struct Identity {
    bool exists = false;
    bool device = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string resolved;

    bool operator==(const Identity& other) const {
        if (exists != other.exists)
            return false;
        return exists ? dev == other.dev && ino == other.ino : resolved == other.resolved;
    }
};

Identity IdentityOf(const std::string& name) {
    Identity id;
    struct stat st;
    if (stat(name.c_str(), &st) == 0) {
        id.exists = true;
        id.device = S_ISCHR(st.st_mode);
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        return id;
    }
    std::error_code ec;
    std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::absolute(FollowLinks(name)), ec);
    id.resolved = (ec ? std::filesystem::path(name).lexically_normal() : resolved).string();
    while (id.resolved.size() > 1 && id.resolved.back() == '/')  // "dir/" is "dir"
        id.resolved.pop_back();
    return id;
}

// Whether name is one of the run's frame names: the digits of an index from 1 to count.
bool IsFrameName(const std::string& name, long count) {
    int digits = FrameDigits(count);
    if (name.size() != static_cast<size_t>(digits) + 4 || name.compare(digits, 4, ".png") != 0)
        return false;
    long index = 0;
    for (int i = 0; i < digits; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
        index = index * 10 + (name[i] - '0');
    }
    return index >= 1 && index <= count;
}

// Whether the output is the frame folder or lands on one of its frames.
bool InFrames(const std::string& output, const Options& o) {
    Identity folder = IdentityOf(o.frames);
    if (IdentityOf(output) == folder)
        return true;
    std::filesystem::path target = FollowLinks(output);
    std::filesystem::path parent = target.parent_path();
    return IsFrameName(target.filename().string(), FrameCount(o)) &&
           IdentityOf(parent.empty() ? "." : parent.string()) == folder;
}

}  // namespace

void RefuseSharedOutputs(const Options& o) {
    std::vector<std::pair<const char*, const std::string*>> files;
    for (auto [name, value] :
         {std::pair{"--output", &o.output}, {"--trace", &o.trace}, {"--timeline", &o.timeline}}) {
        if (!value->empty() && *value != "-")
            files.emplace_back(name, value);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        Identity a = IdentityOf(*files[i].second);
        for (size_t j = i + 1; j < files.size(); ++j) {
            if (!a.device && a == IdentityOf(*files[j].second)) {
                throw UsageError(std::string(files[i].first) + " '" + *files[i].second + "' and " +
                                 files[j].first + " '" + *files[j].second +
                                 "' are the same file: give each output its own");
            }
        }
        if (!o.frames.empty() && InFrames(*files[i].second, o)) {
            throw UsageError(std::string(files[i].first) + " '" + *files[i].second +
                             "' is a frame of --frames '" + o.frames +
                             "': give each output its own");
        }
    }
}

}  // namespace lumissa::render
