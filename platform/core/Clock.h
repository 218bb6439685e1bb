#pragma once
// The engine clock: simulated time that the engine's frame loop sets and advances.
// Nothing in the game reads the wall clock for simulation; two runs with the same frame
// times see the same clock values.
namespace Brenmor::Core {

class Clock {
public:
    // Seconds since the clock was last reset (frames advanced so far).
    float GetCurrentClock() const { return static_cast<float>(m_dCurrent); }
    double GetCurrentClockPrecise() const { return m_dCurrent; }
    // Length of the last frame in seconds (0 before the first).
    float GetFrameTime() const { return m_fFrameTime; }
    // Frames advanced since the last reset.
    unsigned GetFrameCount() const { return m_uiFrameCount; }

    // The engine's frame loop: one frame of fFrameSeconds (>= 0; a negative value is taken as 0).
    void Advance(float fFrameSeconds);
    // Sets the current time (seconds) without counting a frame; the frame time is kept.
    void Set(double dSeconds) { m_dCurrent = dSeconds; }
    // Back to time 0, frame time 0, no frames.
    void Reset();

private:
    double m_dCurrent = 0.0;
    float m_fFrameTime = 0.f;
    unsigned m_uiFrameCount = 0;
};

// The engine's one clock.
Clock* GetClock();
// Shortcuts for the engine loop and tests.
void SetClock(double dSeconds);
void AdvanceClock(float fFrameSeconds);

} // namespace Brenmor::Core
