// Roadside tree reverberation of the followed car: the chunks searched along the road ahead, the
// tall trees counted near the road on each side, the ratio between the thresholds and the
// level's limits, the five-sample average, the 0.2 s sampling and the tunnel's value.
#include "game/vehicle/QorTreeReverb.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/sound/QorRallySound.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "game/world/QorTunnel.h"
#include "platform/math/CatmullSpline.h"
#include "platform/render/HeightmapComponent.h"
#include "platform/world/GenericInstanceSpawner.h"

using namespace Brenmor;
using Game::GenericInstanceSpawner;

namespace {

// Every P1..P5 in the same chunk c, so one step from a to c.
std::set<int> SearchOneStep(int a, int c)
{
    const int chunks[] = {c, c, c, c, c};
    return QorTreeReverb::GetSearchChunks(a, chunks);
}

TEST(QorTreeReverbChunksTest, TheRoadsChunksAndTheirNeighboursAcrossIt)
{
    struct Case {
        const char* pWhat;
        int a;
        int c;
        std::set<int> expected;
    };
    // chunk 1000 is row 7, column 104
    const Case cases[] = {
        {"the same chunk", 1000, 1000, {1000}},
        {"one column on: the rows either side", 1000, 1001, {872, 873, 1000, 1001, 1128, 1129}},
        {"one column back", 1000, 999, {871, 872, 999, 1000, 1127, 1128}},
        {"one row on: the columns either side", 1000, 1128, {999, 1000, 1001, 1127, 1128, 1129}},
        {"one row on from the first column", 0, 128, {0, 1, 128, 129}},
        {"one column on in the first row", 5, 6, {5, 6, 133, 134}},
        {"diagonally up and on", 1000, 1129, {873, 1000, 1001, 1002, 1127, 1128, 1129, 1256}},
        {"diagonally down and back", 1000, 871, {744, 871, 872, 873, 998, 999, 1000, 1127}},
        {"diagonally up and back", 1000, 1127, {744, 872, 873, 1000, 1001, 1002, 1127, 1129}},
        {"a jump of two columns: only the chunk", 1000, 1002, {1000, 1002}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        EXPECT_EQ(SearchOneStep(c.a, c.c), c.expected);
    }
    // the points walk on from chunk to chunk: each step is taken from the chunk before
    const int walk[] = {1000, 1001, 1001, 1129, 1129};
    EXPECT_EQ(QorTreeReverb::GetSearchChunks(1000, walk),
              (std::set<int>{872, 873, 1000, 1001, 1002, 1128, 1129, 1130}));
}

// A straight road north (+Y) from (0, 0) to (0, 600), the car on it at (0, 100), the terrain,
// and the level's vegetation on a 128 m grid whose chunk 0 starts at (-64, 0).
class QorTreeReverbTest : public ::testing::Test {
protected:
    QorTreeReverbTest() : m_car("ReverbCar")
    {
        m_terrain.emplace("Terrain");
        for (int i = 0; i <= 12; ++i)
            m_line.AddCp({0.f, 50.f * static_cast<float>(i), 0.f});
        m_line.Rebuild();
        m_pCar = QorTest::AddComponent<QorVehicle>(*m_car);
        m_pCar->m_pRacingLine = &m_line;
        m_pSnd = QorTest::AddComponent<QorVehicleSnd>(*m_car);
        m_car.Get()->SetPos({0.f, 100.f, 40.f});
        QorTest::AddComponent<GameServices::HeightmapComponent>(**m_terrain);
        NewSpawner();
    }
    ~QorTreeReverbTest() override { m_pCar->m_pRacingLine = nullptr; }

    void NewSpawner()
    {
        m_pSpawner.reset();
        m_pSpawner = std::make_unique<GenericInstanceSpawner>();
        m_pSpawner->SetChunkGrid(-64.f, 0.f, 128.f);
        m_uTree = m_pSpawner->AddType(20.f);
        m_uBush = m_pSpawner->AddType(0.f);
        m_uShort = m_pSpawner->AddType(10.f);
    }
    // Trees of 20 m at x, from y0 every 5 m, with the height above ground (z) of a hillside.
    void Trees(int iCount, float x, float y0 = 105.f, float fScale = 1.f, uint16_t uType = 0xFFFF)
    {
        for (int i = 0; i < iCount; ++i)
            m_pSpawner->AddInstance({x, y0 + 5.f * static_cast<float>(i), 35.f}, 0,
                                    uType == 0xFFFF ? m_uTree : uType, fScale);
    }

    QorTest::EditModeScope m_edit;
    QorTest::ActorScope m_car;
    std::optional<QorTest::ActorScope> m_terrain;
    GameServices::CatmullSpline m_line;
    QorVehicle* m_pCar = nullptr;
    QorVehicleSnd* m_pSnd = nullptr;
    std::unique_ptr<GenericInstanceSpawner> m_pSpawner;
    uint16_t m_uTree = 0;
    uint16_t m_uBush = 0;
    uint16_t m_uShort = 0; // a 10 m model: under the 14 m threshold
};

// Tall trees within 50 m of the road ahead count as near, on the side they stand; short trees and
// far trees count only in the total, plants without a model not at all; the ratio needs both
// sides past the side threshold.
TEST_F(QorTreeReverbTest, TallTreesNearTheRoadOnBothSides)
{
    struct Case {
        const char* pWhat;
        int iRight, iLeft;          // tall trees 10 m right (+X) and left of the road
        int iShort, iFar, iBushes;  // short trees right, far trees at x = 90 m, bushes left
        int iTotal, iNear, iRightNear, iLeftNear;
        float fRatio;               // of the counters, with the default thresholds
        float fScale = 1.f;         // of the trees right and left
    };
    const Case cases[] = {
        {"four and five", 4, 5, 0, 0, 0, 9, 9, 4, 5, 6.f / 7.f},
        {"three on one side", 3, 6, 0, 0, 0, 9, 9, 3, 6, 0.f},
        {"short trees do not echo", 4, 4, 5, 0, 0, 13, 8, 4, 4, 5.f / 7.f},
        {"far trees only count", 4, 4, 0, 3, 0, 11, 8, 4, 4, 5.f / 7.f},
        {"bushes are not trees", 4, 4, 0, 0, 6, 8, 8, 4, 4, 5.f / 7.f},
        {"a forest: more than the total threshold", 10, 10, 0, 0, 0, 20, 20, 10, 10, 17.f / 7.f},
        {"trees scaled down under the threshold", 4, 5, 0, 0, 0, 9, 0, 0, 0, 0.f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        NewSpawner();
        Trees(c.iRight, 10.f, 105.f, c.fScale);
        Trees(c.iLeft, -10.f, 105.f, c.fScale);
        Trees(c.iShort, 12.f, 105.f, 1.f, m_uShort);
        Trees(c.iFar, 90.f);
        Trees(c.iBushes, -8.f, 105.f, 1.f, m_uBush);
        m_pSnd->m_reverbHistory.assign(5, 0.f);
        const float fSample = QorTreeReverb::Sample(*m_pSnd);
        EXPECT_EQ(m_pSnd->m_iTreeCount, c.iTotal);
        EXPECT_EQ(m_pSnd->m_iNearTreeCount, c.iNear);
        EXPECT_EQ(m_pSnd->m_iRightTreeCount, c.iRightNear);
        EXPECT_EQ(m_pSnd->m_iLeftTreeCount, c.iLeftNear);
        EXPECT_NEAR(QorTreeReverb::GetRatio(*m_pSnd), c.fRatio, 1e-5f);
        EXPECT_NEAR(fSample, c.fRatio / 5.f, 1e-5f) << "one new sample among five";
    }
}

// Five samples after the car enters a forest the value has fully risen, in fifths; the level's
// rally sound holds the ratio within its limits; without terrain the sample is 0 (then the
// minimum) and the counters keep their values.
TEST_F(QorTreeReverbTest, TheValueRisesOverFiveSamplesWithinTheLevelsLimits)
{
    Trees(4, 10.f);
    Trees(5, -10.f);
    const float fRatio = 6.f / 7.f;
    m_pSnd->m_reverbHistory.assign(5, 0.f);
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(QorTreeReverb::Sample(*m_pSnd), fRatio * static_cast<float>(std::min(i, 5)) / 5.f, 1e-5f);
    }

    NewSpawner();
    Trees(10, 10.f);
    Trees(10, -10.f);
    m_pSnd->m_reverbHistory.assign(5, 0.f);
    EXPECT_NEAR(QorTreeReverb::Sample(*m_pSnd), 17.f / 7.f / 5.f, 1e-5f) << "no rally sound: above 1";
    {
        QorTest::ActorScope ambience("Ambience");
        QorRallySound* pRallySound = QorTest::AddComponent<QorRallySound>(*ambience);
        pRallySound->m_fMinTreesReverb = 0.2f;
        pRallySound->m_fMaxTreesReverb = 0.9f;
        m_pSnd->m_reverbHistory.assign(5, 0.f);
        EXPECT_NEAR(QorTreeReverb::Sample(*m_pSnd), 0.9f / 5.f, 1e-5f) << "held at the maximum";
        NewSpawner();
        Trees(2, 10.f);
        m_pSnd->m_reverbHistory.assign(5, 0.f);
        EXPECT_NEAR(QorTreeReverb::Sample(*m_pSnd), 0.2f / 5.f, 1e-5f) << "raised to the minimum";

        // no terrain: the counters keep the last sample's, the ratio is 0, then the minimum
        Trees(5, 10.f, 110.f);
        Trees(5, -10.f, 110.f);
        m_terrain.reset();
        m_pSnd->m_reverbHistory.assign(5, 0.f);
        EXPECT_NEAR(QorTreeReverb::Sample(*m_pSnd), 0.2f / 5.f, 1e-5f);
        EXPECT_EQ(m_pSnd->m_iNearTreeCount, 2);
        EXPECT_EQ(m_pSnd->m_iRightTreeCount, 2);
    }
    m_pSnd->m_reverbHistory.assign(5, 0.f);
    EXPECT_FLOAT_EQ(QorTreeReverb::Sample(*m_pSnd), 0.f);
}

// A sample at once, then at most every 0.2 s of the engine clock; inside a tunnel the value is the
// tunnel's; a forced debug value holds whatever the trees and tunnels say.
TEST_F(QorTreeReverbTest, SampledEveryFifthOfASecondAndTwoInATunnel)
{
    Trees(4, 10.f);
    Trees(5, -10.f);
    const float fFifth = 6.f / 7.f / 5.f;
    m_pSnd->m_reverbHistory.assign(5, 0.f);
    QorTreeReverb::Update(*m_pSnd, 3.f);
    EXPECT_NEAR(m_pSnd->m_fReverb, fFifth, 1e-5f) << "the first frame samples";
    QorTreeReverb::Update(*m_pSnd, 3.15f);
    EXPECT_NEAR(m_pSnd->m_fReverb, fFifth, 1e-5f) << "too soon";
    QorTreeReverb::Update(*m_pSnd, 3.21f);
    EXPECT_NEAR(m_pSnd->m_fReverb, 2.f * fFifth, 1e-5f);

    QorTest::ActorScope tunnelActor("Tunnels");
    QorTunnel* pTunnel = QorTest::AddComponent<QorTunnel>(*tunnelActor);
    m_pSnd->m_pTunnel = pTunnel;
    pTunnel->m_iCurrentTunnel = 0;
    QorTreeReverb::Update(*m_pSnd, 3.25f);
    EXPECT_FLOAT_EQ(m_pSnd->m_fReverb, 2.f) << "inside: the tunnel's echo, between samples too";
    QorTreeReverb::Update(*m_pSnd, 3.45f);
    EXPECT_FLOAT_EQ(m_pSnd->m_fReverb, 2.f);
    pTunnel->m_iCurrentTunnel = -1;
    QorTreeReverb::Update(*m_pSnd, 3.7f);
    EXPECT_NEAR(m_pSnd->m_fReverb, 4.f * fFifth, 1e-5f) << "out again: the trees";

    m_pSnd->m_bForceDebugReverb = true;
    m_pSnd->m_fReverb = 1.f;
    pTunnel->m_iCurrentTunnel = 0;
    QorTreeReverb::Update(*m_pSnd, 9.f);
    EXPECT_FLOAT_EQ(m_pSnd->m_fReverb, 1.f);
    m_pSnd->m_pTunnel = nullptr;
}

} // namespace
