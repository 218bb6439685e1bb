// Eight AI cars on the sample stage, the race's work spread over several threads: after every
// racing frame each car's place on the route is, bit for bit, the one the route's own full
// search gives for where the car stands (a car put back on the road after the race placed it
// that frame is left out of that frame).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "game/race/QorRace.h"
#include "platform/core/ParallelRunner.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/race/Va2VehicleRaceStats.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "support/RunGame.h"
#include "support/StageRace.h"
#include "tests/support/AiStageScript.h"

using namespace Brenmor;

namespace {

struct Seen {
    int iRacingFrames = 0;
    int iCarsMax = 0;
    int iPlaces = 0;            // car-frames compared
    int iValidPlaces = 0;       // of them on the route
    int iPutBack = 0;           // car-frames left out: the car was put back on the road after the race placed it
    int iPlaceMismatches = 0;
    std::string sFirstMismatch;
};
Seen g_seen;

bool SameBits(const void* pA, const void* pB, size_t uSize) { return std::memcmp(pA, pB, uSize) == 0; }

bool SamePlace(const Va2PathProjection& a, const Va2PathProjection& b)
{
    return SameBits(&a.m_vNearestPoint, &b.m_vNearestPoint, sizeof(a.m_vNearestPoint)) &&
           SameBits(&a.m_vDirection, &b.m_vDirection, sizeof(a.m_vDirection)) &&
           SameBits(&a.m_fDistanceAlong, &b.m_fDistanceAlong, sizeof(float)) &&
           SameBits(&a.m_fSquaredDistance, &b.m_fSquaredDistance, sizeof(float)) &&
           a.m_iSegment == b.m_iSegment && SameBits(&a.m_fT, &b.m_fT, sizeof(float)) && a.m_bValid == b.m_bValid &&
           a.m_pSection == b.m_pSection;
}

class PlaceProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        QorRace* pRace = TestSupport::StageRace();
        if (!pRace || pRace->GetState() != Va2Race::STATE_RACING || !pRace->GetMultiPath())
            return 0;
        const Va2MultiPath& route = *pRace->GetMultiPath();
        int iCars = 0;
        for (int i = 0; i < Va2Race::kMaxVehicles; ++i) {
            Va2VehicleRaceStats* pStats = pRace->GetRegisteredStats(i);
            if (!pStats || !pStats->GetOwner())
                continue;
            ++iCars;
            // A car put back on the road after the race placed it this frame stands elsewhere
            // now (putting it back writes its respawn point): it is left out that frame.
            const Va2Vehicle* pVehicle = pStats->GetVehicle();
            const Math::Vector3 respawn = pVehicle ? pVehicle->m_vRespawnPosition : Math::Vector3();
            const bool bPutBack = !SameBits(&respawn, &m_aLastRespawn[i], sizeof(respawn));
            m_aLastRespawn[i] = respawn;
            // the race turns to racing in its own frame's work, after the places are found
            if (g_seen.iRacingFrames == 0)
                continue;
            if (bPutBack) {
                ++g_seen.iPutBack;
                continue;
            }
            // the route's full search, with no tracker and nothing kept from earlier frames
            Va2PathProjection expected;
            route.Project(expected, pStats->GetOwner()->GetPos());
            ++g_seen.iPlaces;
            g_seen.iValidPlaces += expected.IsValid() ? 1 : 0;
            if (!SamePlace(expected, pStats->m_projection))
                Mismatch(g_seen.iPlaceMismatches, "place", i);
        }
        g_seen.iCarsMax = std::max(g_seen.iCarsMax, iCars);
        ++g_seen.iRacingFrames;
        return 0;
    }

private:
    Math::Vector3 m_aLastRespawn[Va2Race::kMaxVehicles];

    static void Mismatch(int& iCount, const char* pWhat, int iCar)
    {
        if (iCount++ == 0)
            g_seen.sFirstMismatch = std::string(pWhat) + " of car " + std::to_string(iCar) + " at racing frame " +
                                    std::to_string(g_seen.iRacingFrames);
    }
};

} // namespace

TEST(QorRacePlaces, EveryCarIsPlacedAsTheRouteSearchPlacesItWhenTheWorkIsSpread)
{
    Core::ParallelRunner& runner = Core::ParallelRunner::Shared();
    const unsigned uBefore = runner.GetWorkerCount();
    runner.SetWorkerCount(3);
    g_seen = Seen();
    // the countdown, then forty seconds of racing
    const int iStatus = TestSupport::RunProbedScript<PlaceProbe>("race_places", TestSupport::AiStageScript(7, true), 60 * 45);
    runner.SetWorkerCount(uBefore);
    ASSERT_EQ(iStatus, 0);
    // the race ran with every car, on the route, and respawn points were written
    EXPECT_EQ(g_seen.iCarsMax, 8);
    EXPECT_GT(g_seen.iRacingFrames, 60 * 30);
    EXPECT_EQ(g_seen.iValidPlaces, g_seen.iPlaces);
    EXPECT_LT(g_seen.iPutBack, 20);
    EXPECT_EQ(g_seen.iPlaceMismatches, 0) << g_seen.sFirstMismatch;
}
