// The show's scenes as the scheduler must run them, written out independently of the saver's
// own table: the tests that check the scheduler take the ticks of a cycle, its drawings, its
// length and the scene numbers from here.
#ifndef LUMISSA_TEST_SCENE_TABLE_H
#define LUMISSA_TEST_SCENE_TABLE_H

#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace lumissa::test {

// One scene, numbered by its place. The call is the renderer with the arguments that never
// change, as a timeline writes it ("-" for the restart); a growing figure adds each level and
// its colour, the moiré rings each divisor. A single picture draws no levels (0 to 0). A scene
// that clears paints the window black before every drawing; the others draw over the last
// picture.
struct SceneSpec {
    const char* call;
    bool clears;
    const char* colour;  // a growing figure's pen, else nullptr
    int first, last;     // the levels, or divisors, drawn in order
    long stepDelay;      // after every step but the last
    long lastDelay;
};

inline constexpr SceneSpec kScenes[] = {
    {"DrawJuliaSet", false, nullptr, 0, 0, 0, 10000},
    {"DrawDragonCurve", true, "0x00FF80FF", 0, 18, 2000, 5000},
    {"DrawKochCurve", true, "0x0000FFFF", 0, 6, 2000, 5000},
    {"DrawMandelbrotSet", false, nullptr, 0, 0, 0, 10000},
    {"DrawKochDiamond", true, "0x00FF00FF", 0, 5, 2000, 5000},
    {"DrawMoireRings", false, nullptr, 1, 8, 2000, 5000},
    {"DrawBarnsleyFern", true, nullptr, 0, 0, 0, 10000},
    {"DrawHopalong 16 24 100", true, nullptr, 0, 0, 0, 10000},
    {"DrawThueMorseWalk", true, "0x0000FF00", 2, 18, 500, 5000},
    {"DrawSierpinskiTriangle", true, "0x00FF00E9", 0, 9, 2000, 10000},
    {"DrawSierpinskiCarpet", true, "0x0000D4B8", 0, 5, 2000, 10000},
    {"DrawExpandingCircles", true, nullptr, 0, 0, 0, 10000},
    {"-", false, nullptr, 0, 0, 0, 100},
};
inline constexpr int kSceneCount = static_cast<int>(std::size(kScenes));

constexpr int StepsOf(const SceneSpec& scene) {
    return scene.last - scene.first + 1;
}

// The scene whose call begins with the renderer's name.
constexpr int SceneOf(std::string_view renderer) {
    for (int i = 0; i < kSceneCount; ++i) {
        if (std::string_view(kScenes[i].call).substr(0, renderer.size()) == renderer)
            return i;
    }
    return -1;
}

inline constexpr int kRestartScene = SceneOf("-");

constexpr std::array<int, kSceneCount> TicksPerScene() {
    std::array<int, kSceneCount> ticks = {};
    for (int i = 0; i < kSceneCount; ++i)
        ticks[i] = StepsOf(kScenes[i]);
    return ticks;
}

constexpr int TicksPerCycle() {
    int ticks = 0;
    for (const SceneSpec& scene : kScenes)
        ticks += StepsOf(scene);
    return ticks;
}

// Every tick of a cycle calls a renderer but the restart's.
constexpr int DrawingsPerCycle() {
    return TicksPerCycle() - StepsOf(kScenes[kRestartScene]);
}

// The delays of one cycle, from one Julia set to the next.
constexpr long CycleMs() {
    long ms = 0;
    for (const SceneSpec& scene : kScenes)
        ms += (StepsOf(scene) - 1) * scene.stepDelay + scene.lastDelay;
    return ms;
}

struct Tick {
    int scene;
    std::string call;
    long delay;
};

// One cycle, tick by tick: the scene, the renderer call as a timeline writes it and the delay
// armed after it.
inline std::vector<Tick> ExpectedCycle() {
    std::vector<Tick> ticks;
    for (int i = 0; i < kSceneCount; ++i) {
        const SceneSpec& s = kScenes[i];
        for (int level = s.first; level <= s.last; ++level) {
            std::string call = s.call;
            if (s.colour || s.last > s.first)
                call += " " + std::to_string(level);
            if (s.colour)
                call += std::string(" ") + s.colour;
            ticks.push_back({i, call, level == s.last ? s.lastDelay : s.stepDelay});
        }
    }
    return ticks;
}

}  // namespace lumissa::test

#endif
