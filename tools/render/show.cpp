/*
 * Runs the slide show tick by tick on a headless saver and records what each tick did. RunShow
 * joins the scene number read before the tick, the text the call log leaves in a string and the
 * delay DelayRecorder hears as an observer; from these come the timeline line and the choice to
 * queue a frame. The log and the observer point at locals of RunShow, so a normal run detaches
 * both once the saver is closed.
 */
#include "show.h"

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

std::string FramePath(const std::string& dir, long index) {
    char name[32];
    // Four digits at least: 7 gives "0007.png", 12345 gives "12345.png".
    std::snprintf(name, sizeof name, "%04ld.png", index);
    return (std::filesystem::path(dir) / name).string();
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

// One timeline line per tick: TIME_MS, the scene the tick ran, the renderer call and the
// delay armed after it. A frame is written after every tick that called a renderer.
void RunShow(const Options& o, const std::function<void()>& afterTick) {
    if (!o.frames.empty())
        MakeFrameDir(o.frames);
    std::unique_ptr<OutputFile> timeline;
    if (!o.timeline.empty())
        timeline = std::make_unique<OutputFile>(o.timeline);
    DelayRecorder delays;
    std::string call;
    SetCallLog(&call);
    PngPool pngs;
    host::HeadlessSaver saver(o.width, o.height);
    saver.GetHost().SetObserver(&delays);
    long frame = 0;
    long ticks = static_cast<long>(TicksPerCycle()) * o.cycles;
    for (long i = 0; i < ticks; ++i) {
        // Read before Tick, which may move on to another scene.
        int scene = nScene;
        call.clear();
        delays.Take();
        if (!saver.Tick())
            throw std::runtime_error("the show stopped: no timer is running");
        int64_t time = saver.Now();
        if (timeline)
            WriteTick(*timeline, time, scene, call, delays.Take());
        if (afterTick)
            afterTick();
        // The number rises only with a frame, so the files run from 0001 without gaps.
        if (!call.empty() && !o.frames.empty())
            pngs.Write(FramePath(o.frames, ++frame), saver.Window().Fb());
    }
    saver.Close();
    SetCallLog(nullptr);
    saver.GetHost().SetObserver(nullptr);
    // Frames stay only if Finish succeeds; the timeline comes after it, so a failed frame leaves
    // no new timeline file either.
    pngs.Finish();
    if (timeline)
        timeline->Commit();
}

}  // namespace lumissa::render
