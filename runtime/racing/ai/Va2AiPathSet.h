#pragma once
// The stage's AI racing lines (up to eight, each with its own optional left and right
// border) and the two common borders, shared out among the AI drivers: each new driver
// gets the free line nearest its car. The AI manager owns one, built at its start.
#include <memory>
#include <vector>

#include "platform/math/Vector.h"

class Va2FastPath;
class Va2FastValuePath;
class Va2FastPathComp;

class Va2AiPathSet {
public:
    static constexpr int kMaxLines = 8;

    Va2AiPathSet();
    virtual ~Va2AiPathSet();
    Va2AiPathSet(const Va2AiPathSet&) = delete;
    Va2AiPathSet& operator=(const Va2AiPathSet&) = delete;

    // Gathers the lines from the AI path list, or, when the list is empty, from the actors
    // "AIPath1" to "AIPath8" that carry a path component. Only the first eight entries
    // count; an entry without an actor keeps its turn but adds no line. Every path is closed.
    void Build(const std::vector<Va2FastPathComp*>& aiPaths);

    // Index of the line given to a car at that position: the nearest free line, or the
    // nearest line of all once every line is taken; -1 when the set has no line.
    int AssignPath(const Brenmor::Math::Vector3& carPosition);

    int GetCount() const { return m_iCount; }
    bool IsFree(int i) const { return IsIndex(i) && m_abFree[i]; }
    // Null outside 0 .. count - 1, and for a border the level does not have.
    const Va2FastValuePath* GetLine(int i) const { return IsIndex(i) ? m_apLines[i].get() : nullptr; }
    const Va2FastPath* GetLeftBorder(int i) const { return IsIndex(i) ? m_apLeftBorders[i].get() : nullptr; }
    const Va2FastPath* GetRightBorder(int i) const { return IsIndex(i) ? m_apRightBorders[i].get() : nullptr; }
    // From the actors "CommonPathBorderLeft" and "CommonPathBorderRight", for the lines
    // without a border of their own.
    const Va2FastPath* GetCommonLeftBorder() const { return m_pCommonLeft.get(); }
    const Va2FastPath* GetCommonRightBorder() const { return m_pCommonRight.get(); }

private:
    bool IsIndex(int i) const { return i >= 0 && i < m_iCount; }
    void Clear();

    int m_iCount = 0;
    bool m_abFree[kMaxLines] = {};
    std::unique_ptr<Va2FastValuePath> m_apLines[kMaxLines];
    std::unique_ptr<Va2FastPath> m_apLeftBorders[kMaxLines];
    std::unique_ptr<Va2FastPath> m_apRightBorders[kMaxLines];
    std::unique_ptr<Va2FastPath> m_pCommonLeft;
    std::unique_ptr<Va2FastPath> m_pCommonRight;
};
