// lumissa-web-trace WxH: the trace of one show cycle at that size on the virtual clock, from the
// WebAssembly build, on standard output: what `lumissa-render --show --size WxH --trace -`
// writes. Runs under Node.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "gdi/gdi.h"
#include "host/headless/headless.h"
#include "scenes.h"

using namespace lumissa;

// Writes all of the bytes to standard output with Node's own call, which takes a large block at
// once (emscripten's standard output writes line by line to the console); a pipe that is full
// for the moment is tried again. Returns false on a failed write.
// The body is JavaScript, which clang-format would take for C++.
// clang-format off
EM_JS(bool, lumissa_write_stdout, (const char* data, size_t length), {
    const fs = require("fs");
    for (let done = 0; done < length;) {
        try {
            done += fs.writeSync(1, HEAPU8, data + done, length - done);
        } catch (e) {
            if (e.code !== "EAGAIN")
                return false;
        }
    }
    return true;
});
// clang-format on

namespace {

class StdoutTraceSink : public gdi::TraceSink {
  public:
    void Line(const char* text, size_t length) override {
        buffer_.append(text, length);
        if (buffer_.size() >= (1u << 20))
            Flush();
    }
    bool Flush() {
        ok_ = ok_ && lumissa_write_stdout(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok_;
    }

  private:
    std::string buffer_;
    bool ok_ = true;
};

bool ParseSize(const char* text, int& width, int& height) {
    char rest;
    return std::sscanf(text, "%dx%d%c", &width, &height, &rest) == 2 && width > 0 && height > 0;
}

bool RunCycle(int width, int height) {
    host::HeadlessSaver saver(width, height);
    for (int i = 0; i < TicksPerCycle(); ++i) {
        if (!saver.Tick())
            return false;
    }
    saver.Close();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int width, height;
    if (argc != 2 || !ParseSize(argv[1], width, height)) {
        std::fprintf(stderr, "usage: lumissa-web-trace WIDTHxHEIGHT\n");
        return 2;
    }
    StdoutTraceSink sink;
    gdi::SetTraceSink(&sink);
    bool ran = RunCycle(width, height);
    gdi::SetTraceSink(nullptr);
    if (!ran) {
        std::fprintf(stderr, "lumissa-web-trace: the show stopped: no timer is running\n");
        return 1;
    }
    if (!sink.Flush()) {
        std::fprintf(stderr, "lumissa-web-trace: cannot write standard output\n");
        return 1;
    }
    return 0;
}
