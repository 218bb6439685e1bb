#include "game/race/QorLineLookAhead.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/math/CatmullSpline.h"

namespace QorLineLookAhead {

namespace {

constexpr float kMaxSpan = 200.f; // m: further than any bend a driver plans for
constexpr float kHeadingStep = 2.f; // m between two headings of a turn
constexpr float kPi = 3.14159265f;

// Plan heading (rad) of the line at a distance along it; iSegment is the segment of the last
// distance asked (the headings are asked along the line, a few metres on each time).
float HeadingAt(const Brenmor::GameServices::CatmullSpline& line, float fDistance, int& iSegment)
{
    const Brenmor::Math::Vector3 direction = line.GetDirectionAtDistance(fDistance, iSegment);
    return std::atan2(direction.y, direction.x);
}

// The headings of one plan's looks, by distance: the looks overlap (at 5 m apart each spans 12
// m in 2 m steps), and a distance already asked gets the heading it had, keyed by its exact
// value. A slot per metre from the plan's first distance on; a slot holds the last distance
// asked in it.
class HeadingMemo {
public:
    HeadingMemo(const Brenmor::GameServices::CatmullSpline& line, float fBase) : m_line(line), m_fBase(fBase)
    {
        m_keys.fill(-1.f); // no distance along a line is negative: every slot starts empty
    }
    float operator()(float fDistance)
    {
        const float fSlot = fDistance - m_fBase + 0.5f;
        if (!(fSlot >= 0.f && fSlot < static_cast<float>(kSlots)))
            return HeadingAt(m_line, fDistance, m_iSegment);
        const size_t i = static_cast<size_t>(fSlot);
        if (m_keys[i] != fDistance) {
            m_keys[i] = fDistance;
            m_headings[i] = HeadingAt(m_line, fDistance, m_iSegment);
        }
        return m_headings[i];
    }

private:
    static constexpr int kSlots = 256;
    const Brenmor::GameServices::CatmullSpline& m_line;
    float m_fBase;
    int m_iSegment = -1; // of the last heading looked up
    std::array<float, kSlots> m_keys;
    std::array<float, kSlots> m_headings;
};

// The turn between two distances with the headings from heading(distance).
template <class Heading>
float TurnWith(const Brenmor::GameServices::CatmullSpline& line, double dFrom, double dTo, Heading&& heading)
{
    const float fLength = line.GetLength();
    const float fFrom = std::clamp(static_cast<float>(dFrom), 0.f, fLength);
    // clamp: a span longer than any bend a driver plans for would only cost time
    const float fTo = std::clamp(static_cast<float>(dTo), fFrom, std::min(fLength, fFrom + kMaxSpan));
    float fTurn = 0.f;
    float fPrevious = heading(fFrom);
    for (float d = fFrom + kHeadingStep; d <= fTo + 1e-3f; d += kHeadingStep) {
        const float fHeading = heading(d);
        fTurn += Wrap(fHeading - fPrevious);
        fPrevious = fHeading;
    }
    return fTurn;
}

} // namespace

float Wrap(float fAngle)
{
    while (fAngle > kPi)
        fAngle -= 2.f * kPi;
    while (fAngle < -kPi)
        fAngle += 2.f * kPi;
    return fAngle;
}

float Turn(const Brenmor::GameServices::CatmullSpline& line, double dFrom, double dTo)
{
    int iSegment = -1;
    return TurnWith(line, dFrom, dTo,
                    [&line, &iSegment](float fDistance) { return HeadingAt(line, fDistance, iSegment); });
}

double GripAt(const Plan& plan, double d)
{
    double dGrip = plan.surfaces[0].dGrip;
    for (int i = 0; i < plan.iSurfaces; ++i)
        if (d >= plan.surfaces[static_cast<size_t>(i)].dFrom)
            dGrip = plan.surfaces[static_cast<size_t>(i)].dGrip;
    return dGrip;
}

double SpeedAhead(const Plan& plan, const Brenmor::GameServices::CatmullSpline* pLine, double d)
{
    // The same for every look: the braking the car manages from where it is.
    const double dBrakingHere = 2 * GripAt(plan, d) * plan.dBraking * plan.dG;
    double dTarget = plan.dTopSpeed;
    std::optional<HeadingMemo> memo;
    if (pLine)
        memo.emplace(*pLine, std::clamp(static_cast<float>(d), 0.f, pLine->GetLength()));
    // As a script's numeric loop counts: from one step before 0, a step added before each look.
    double a = 0.0 - plan.dStep;
    for (;;) {
        a += plan.dStep;
        if (!(a <= plan.dLook))
            break;
        const double dAt = d + a;
        const double dBrakingRun = a - plan.dReaction > 0 ? a - plan.dReaction : 0.0;
        // A look's reach is sqrt(v^2 + braking): v^2 is no number below 0, so the sum is at least
        // the braking alone (rounding keeps that order), and so is its root. A look whose braking
        // alone already reaches the target cannot lower it: its bend is not measured (a NaN
        // anywhere fails the test and the look is made).
        if (std::sqrt(dBrakingHere * dBrakingRun) >= dTarget)
            continue;
        const double dTurn = memo ? static_cast<double>(TurnWith(*pLine, dAt, dAt + plan.dSpan, *memo)) : 0.0;
        // the fastest speed through the bend at dAt, then the slow stretches there
        double v = plan.dTopSpeed;
        const double dBend = std::fabs(dTurn);
        if (dBend > plan.dMinBend)
            v = std::sqrt(GripAt(plan, dAt) * plan.dUseOfGrip * plan.dG * plan.dSpan / dBend);
        for (int i = 0; i < plan.iLimits; ++i) {
            const Limit& limit = plan.limits[static_cast<size_t>(i)];
            if (dAt >= limit.dFrom && dAt <= limit.dTo && limit.dSpeed < v)
                v = limit.dSpeed;
        }
        // still slowing down in time from here: v^2 + 2 b (a - reaction)
        const double dReach = std::sqrt(v * v + dBrakingHere * dBrakingRun);
        if (dReach < dTarget)
            dTarget = dReach;
    }
    return dTarget;
}

} // namespace QorLineLookAhead
