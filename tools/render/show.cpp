#include "show.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "call_log.h"
#include "host/headless/headless.h"
#include "output.h"
#include "png_pool.h"
#include "saver.h"
#include "scenes.h"

namespace lumissa::render {

namespace {

// Keeps the latest delay armed since the last Take; -1 means that none was.
class DelayRecorder : public host::HostObserver {
  public:
    void OnTimerArmed(UINT delay) override { delay_ = static_cast<long>(delay); }
    long Take() {
        long d = delay_;
        delay_ = -1;
        return d;
    }

  private:
    long delay_ = -1;
};

long DrawingsPerCycle() {
    long drawings = 0;
    for (int i = 0; i < cScenes; ++i) {
        if (aScenes[i].pszFigure != nullptr)
            drawings += SceneSteps(&aScenes[i]);
    }
    return drawings;
}

void MakeFrameDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
        throw std::runtime_error("cannot create the frame folder '" + dir + "'");
    }
}

void WriteTick(OutputFile& timeline, int64_t time, int scene, const std::string& call, long delay) {
    std::string line = std::to_string(time) + "\t" + std::to_string(scene) + "\t" +
                       (call.empty() ? "-" : call) + "\t" + std::to_string(delay) + "\n";
    timeline.Write(line.data(), line.size());
}

}  // namespace

long FrameCount(const Options& o) {
    return DrawingsPerCycle() * o.cycles;
}

int FrameDigits(long count) {
    return std::max(4, static_cast<int>(std::to_string(count).size()));
}

std::string FrameName(long index, int digits) {
    char name[48];
    std::snprintf(name, sizeof name, "%0*ld.png", digits, index);
    return name;
}

// One timeline line per tick: TIME_MS, the scene the tick ran, the renderer call and the
// delay armed after it. A frame is written after every tick that called a renderer. Each
// output is written whole before any is put in place, and the earlier frames that new ones
// replace are let go last, so a failure at any point leaves every earlier file as it was.
void RunShow(const Options& o, OutputFile* trace) {
    if (!o.frames.empty())
        MakeFrameDir(o.frames);
    std::unique_ptr<OutputFile> timeline;
    if (!o.timeline.empty())
        timeline = std::make_unique<OutputFile>(o.timeline);
    DelayRecorder delays;
    std::string call;
    SetCallLog(&call);
    PngPool pngs;
    const int digits = FrameDigits(FrameCount(o));
    host::HeadlessSaver saver(o.width, o.height);
    saver.GetHost().SetObserver(&delays);
    long frame = 0;
    long ticks = static_cast<long>(TicksPerCycle()) * o.cycles;
    for (long i = 0; i < ticks; ++i) {
        int scene = nScene;
        call.clear();
        delays.Take();
        if (!saver.Tick())
            throw std::runtime_error("the show stopped: no timer is running");
        int64_t time = saver.Now();
        if (timeline)
            WriteTick(*timeline, time, scene, call, delays.Take());
        if (trace)
            trace->Check();
        if (!call.empty() && !o.frames.empty()) {
            ++frame;
            std::string path =
                (std::filesystem::path(o.frames) / FrameName(frame, digits)).string();
            pngs.Write(path, frame, saver.Window().Fb());
        }
    }
    saver.Close();
    SetCallLog(nullptr);
    saver.GetHost().SetObserver(nullptr);
    pngs.Finish();
    for (OutputFile* out : {timeline.get(), trace}) {
        if (out)
            out->Complete();
    }
    for (OutputFile* out : {timeline.get(), trace}) {
        if (out)
            out->Commit();
    }
    pngs.Done();
}

}  // namespace lumissa::render
