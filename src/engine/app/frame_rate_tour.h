#pragma once
// FrameRateTour: plays scenes one after another in the window for a fixed time each and measures the rate
// at which frames were shown there, as a person watching the FPS label would read it but without its
// whole-second windows: the frames shown over the seconds they took. The first second of a scene is left
// out (its shaders compile and its temporaries are made then). A scene that leaves by itself (the ending
// goes back to the title) ends its measurement early; the tour goes on with the next one.
#include <string>
#include <vector>

namespace engine {

class FrameRateTour {
public:
    static constexpr double kWarmUpSeconds = 1.0;

    struct Measurement {
        std::string scene;
        long frames = 0;
        double seconds = 0.0;
        double framesPerSecond() const { return seconds > 0.0 ? frames / seconds : 0.0; }
    };

    // `scenes[0]` is the one shown first; each is measured for `secondsEach` after its warm-up.
    FrameRateTour(std::vector<std::string> scenes, double secondsEach);

    // After each shown frame, with the time it was shown (seconds on any steady clock) and the scene it
    // showed. Returns the scene to load now, or an empty string to go on with this one.
    std::string frameShown(double now, const std::string& scene);
    // Whether the frames shown now count (the warm-up of the scene measured now is over).
    bool counting() const { return m_countFrom >= 0.0; }
    bool finished() const { return m_next >= m_scenes.size(); }
    const std::vector<Measurement>& measurements() const { return m_measurements; }

private:
    std::string close();

    std::vector<std::string> m_scenes;
    double m_secondsEach;
    std::size_t m_next = 0;     // the scene being measured (or waited for)
    double m_arrived = -1.0;    // when its first frame was shown; negative until then
    double m_countFrom = -1.0;  // the frame that ended the warm-up; frames after it count
    Measurement m_current;
    std::vector<Measurement> m_measurements;
};

}  // namespace engine
