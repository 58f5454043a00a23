// lumissa-render: draws one figure of the show, or the whole show on a virtual clock, with no
// display, to PNG files, traces and timelines.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <scrnsave.h>

#include "dialog/dialog_box.h"
#include "figures.h"
#include "fractals.h"
#include "one_line.h"
#include "options.h"
#include "shared_outputs.h"
#include "output.h"
#include "show.h"

#ifndef LUMISSA_VERSION
#define LUMISSA_VERSION "0"
#endif

namespace lumissa::render {

namespace {

// Trace lines go to a file (written whole or not at all) or to standard output; a failed write
// stops the drawing.
class TraceTarget {
  public:
    explicit TraceTarget(const std::string& path) {
        if (path.empty())
            return;
        file_ = std::make_unique<OutputFile>(path);
        sink_ = std::make_unique<OutputTraceSink>(*file_);
        gdi::SetTraceSink(sink_.get());
    }
    ~TraceTarget() { gdi::SetTraceSink(nullptr); }
    OutputFile* File() const { return file_.get(); }
    void Complete() {
        gdi::SetTraceSink(nullptr);
        if (file_)
            file_->Complete();
    }
    void Finish() {
        gdi::SetTraceSink(nullptr);
        if (file_)
            file_->Commit();
    }

  private:
    std::unique_ptr<OutputFile> file_;
    std::unique_ptr<OutputTraceSink> sink_;
};

// Standard output of --help and --version: a failed write is an error.
int Answer(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        throw std::runtime_error(std::string("cannot write standard output: ") +
                                 std::strerror(errno));
    return 0;
}

// A single figure on a fresh black surface, as the first drawing of a new process would be.
// Both outputs are written whole before either is put in place.
void RunFigure(const Options& o) {
    gdi::Window window(o.width, o.height);
    SetSaverRandState(1);
    TraceTarget trace(o.trace);
    DrawFigure(window.Handle(), o);
    trace.Complete();
    std::unique_ptr<OutputFile> png;
    if (!o.output.empty()) {
        png = std::make_unique<OutputFile>(o.output);
        WritePng(*png, window.Fb());
        png->Complete();
    }
    trace.Finish();
    if (png)
        png->Commit();
}

// The about box's dialog procedure, called as a dialog procedure is.
INT_PTR CALLBACK AboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ScreenSaverConfigureDialog(hwnd, message, wParam, lParam);
}

// The about box as it first appears, frame and caption included.
void RunAbout(const Options& o) {
    auto dlg = dialog::LoadDialogTemplate(MAKEINTRESOURCEA(DLG_SCRNSAVECONFIGURE));
    if (!dlg)
        throw std::runtime_error("the about box's dialog resource is missing");
    gdi::Framebuffer fb;
    std::string fontError;
    dialog::RenderDialog(*dlg, AboutProc, 0, fb, &fontError);
    if (!fontError.empty()) {
        std::fprintf(stderr, "lumissa-render: %s; the box is drawn without text\n",
                     OneLine(fontError).c_str());
    }
    WritePng(o.about, fb);
}

int Run(const std::vector<std::string>& args) {
    Options o = ParseOptions(args);
    if (o.help)
        return Answer(UsageText());
    if (o.version)
        return Answer(std::string("lumissa-render ") + LUMISSA_VERSION + "\n");
    RefuseSharedOutputs(o);
    if (!o.about.empty()) {
        RunAbout(o);
        return 0;
    }
    if (o.show) {
        TraceTarget trace(o.trace);
        RunShow(o, trace.File());
        trace.Finish();
    } else {
        RunFigure(o);
    }
    return 0;
}

}  // namespace

}  // namespace lumissa::render

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    lumissa::render::SetUpOutputs();
    try {
        return lumissa::render::Run(args);
    } catch (const lumissa::render::UsageError& e) {
        std::fprintf(stderr, "lumissa-render: %s\n", lumissa::render::OneLine(e.what()).c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumissa-render: %s\n", lumissa::render::OneLine(e.what()).c_str());
        return 1;
    }
}
