#pragma once
// A stage's centre line as its level data gives it (the ".qline" text: docs/stage.md): the
// road's points with their distance along the line, and the start, checkpoint and finish
// marks. Racing lines and routes are laid along it. The file is outside input: a file that
// does not read cleanly is refused as a whole with one logged error naming the line.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Vector.h"

class Va2CentreLine {
public:
    static constexpr int kStatusFailed = 0x10000;
    // More points than this is not a stage (a 2 m spacing gives 200 km).
    static constexpr int kMaxPoints = 100000;

    struct Point {
        float m_fDistance = 0.f;         // m along the line in plan (x, y) from its first point
        Brenmor::Math::Vector3 m_vPosition; // m, world, z the road's height
    };

    // Reads the text; sName names it in the log. 0 on success; kStatusFailed (logged) on
    // the first fault, this object unchanged.
    int Read(std::string_view text, const char* sName);

    float GetWidth() const { return m_fWidth; }
    const std::vector<Point>& GetPoints() const { return m_points; }
    bool HasStart() const { return m_bHasStart; }
    const Point& GetStart() const { return m_start; }
    const std::vector<Point>& GetCheckpoints() const { return m_checkpoints; }
    bool HasFinish() const { return m_bHasFinish; }
    const Point& GetFinish() const { return m_finish; }

private:
    float m_fWidth = 0.f; // m
    std::vector<Point> m_points;
    Point m_start;
    bool m_bHasStart = false;
    std::vector<Point> m_checkpoints; // in race order
    Point m_finish;
    bool m_bHasFinish = false;
};
