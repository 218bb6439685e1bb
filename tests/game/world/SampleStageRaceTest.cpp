// The sample stage as a race level, read back from its level file: the race names its path,
// the path its portals in driving order, each standing at its mark of the centre line and
// crossed by a car driving down the road; the grid behind the start line (two columns of
// four) with the car on its first position; the route along the whole centre line.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/QorComponentRegistration.h"
#include "game/race/QorRace.h"
#include "platform/audio/BankSound.h"
#include "platform/audio/SoundListener3D.h"
#include "platform/camera/CameraComponents.h"
#include "platform/core/Log.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/HeightmapComponent.h"
#include "platform/render/MeshComponent.h"
#include "platform/world/GenericInstanceComponent.h"
#include "runtime/racing/paths/Va2CentreLine.h"
#include "runtime/racing/paths/Va2MultiPath.h"
#include "runtime/racing/race/Va2PortalAction.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/race/Va2PortalTrigger.h"
#include "runtime/racing/race/Va2RacePath.h"
#include "runtime/racing/race/Va2StartPos.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "tests/components/ComponentTestFixture.h"
#include "tests/support/ComponentLuaState.h"
#include "support/RunGame.h"

using namespace Brenmor;
using Brenmor::Math::Vector3;

namespace {

const std::string kStageDir = std::string(QOR_SOURCE_DIR) + "/data/levels/fi_stage01/";

// Where a point lies against the centre line's polyline, found by brute force: the plan
// distance along it (as the line file measures), the 3D length along it, the signed plan
// offset (+ left) and the segment's plan direction.
struct LineHit {
    double fPlanAlong = 0.0, f3dAlong = 0.0, fLateral = 0.0;
    double dx = 0.0, dy = 0.0;
};

LineHit OnLine(const std::vector<Va2CentreLine::Point>& points, const Vector3& p)
{
    LineHit best;
    double dBest = 1e300, d3d = 0.0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector3 a = points[i].m_vPosition, b = points[i + 1].m_vPosition;
        const double ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
        const double plan2 = ex * ex + ey * ey, plan = std::sqrt(plan2);
        const double len3 = std::sqrt(plan2 + ez * ez);
        double u = ((p.x - a.x) * ex + (p.y - a.y) * ey) / plan2;
        u = u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
        const double qx = a.x + ex * u, qy = a.y + ey * u;
        const double d2 = (p.x - qx) * (p.x - qx) + (p.y - qy) * (p.y - qy);
        if (d2 < dBest) {
            dBest = d2;
            best.fPlanAlong = points[i].m_fDistance + (points[i + 1].m_fDistance - points[i].m_fDistance) * u;
            best.f3dAlong = d3d + len3 * u;
            best.dx = ex / plan;
            best.dy = ey / plan;
            const double side = ex * (p.y - a.y) - ey * (p.x - a.x);
            best.fLateral = side >= 0.0 ? std::sqrt(d2) : -std::sqrt(d2);
        }
        d3d += len3;
    }
    return best;
}

class SampleStageRace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_line.Read(TestSupport::ReadWholeFile(kStageDir + "fi_stage01.qline"), "fi_stage01.qline"), 0);
        ASSERT_TRUE(m_line.HasStart());
        ASSERT_TRUE(m_line.HasFinish());
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        m_lua.emplace();
        GameServices::ObjectFactory::ResetInstance();
        Va2SettingMgr::Create();
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        GameServices::RegisterPhysicsComponents(pFactory);
        GameServices::RegisterComponent<GameServices::Mesh>(pFactory);
        GameServices::RegisterComponent<GameServices::SoundListener3D>(pFactory);
        GameServices::RegisterComponent<GameServices::BankSound>(pFactory);
        RegisterCameraComponents(pFactory);
        GameServices::RegisterComponent<GameServices::GenericInstanceComponent>(pFactory);
        GameServices::RegisterRenderComponents(pFactory); // the ground's terrain
        QorRegisterComponents(pFactory);
        std::vector<GameServices::ActorDesc> level;
        Core::LogCapture log;
        ASSERT_EQ(Game::LevelFile::ParseLevelText(TestSupport::ReadWholeFile(kStageDir + "fi_stage01.plm"), "fi_stage01.plm", level), 0);
        for (const GameServices::ActorDesc& desc : level)
            ASSERT_NE(pFactory->CreateActorFromDesc(desc, nullptr), nullptr);
        EXPECT_EQ(log.Count(Core::LOG_ERROR), 0u);
        EXPECT_EQ(log.Count(Core::LOG_WARNING), 0u);
    }
    void TearDown() override
    {
        GameServices::ObjectFactory::ResetInstance();
        Va2SettingMgr::Destroy();
        m_lua.reset();
    }

    static GameServices::Actor* Find(const char* pName)
    {
        const GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        for (size_t i = 0; i < pFactory->GetActorCount(); ++i)
            if (GameServices::Actor* pActor = pFactory->GetActorAt(i); pActor && pActor->GetName() == StringId(pName))
                return pActor;
        return nullptr;
    }
    // The race's path: through the race when the level has one, else the actor the race names.
    static Va2RacePath* RacePath()
    {
        if (const QorRace* pRace = GameServices::GetComponent<QorRace>(Find("Race")))
            return GameServices::GetComponent<Va2RacePath>(pRace->m_path.GetEntity());
        return GameServices::GetComponent<Va2RacePath>(Find("RacePath"));
    }
    // The marks in race order: start, checkpoints, finish.
    std::vector<Va2CentreLine::Point> Marks() const
    {
        std::vector<Va2CentreLine::Point> marks = {m_line.GetStart()};
        marks.insert(marks.end(), m_line.GetCheckpoints().begin(), m_line.GetCheckpoints().end());
        marks.push_back(m_line.GetFinish());
        return marks;
    }

    Va2CentreLine m_line;
    std::optional<TestSupport::ComponentLuaStateScope> m_lua;
};

} // namespace

TEST_F(SampleStageRace, ThePortalsStandAtTheLinesMarksInDrivingOrderAndCarsDrivingDownTheRoadCrossThem)
{
    const Va2RacePath* pPath = RacePath();
    ASSERT_NE(pPath, nullptr);
    const std::vector<Va2CentreLine::Point> marks = Marks();
    ASSERT_EQ(marks.size(), 12u) << "a start, ten checkpoints and a finish";
    ASSERT_EQ(pPath->m_checkPoints.size(), marks.size());
    // moves of a car's origin (0.75 m over the road) through the mark: m along the road
    // from, m along the road to, m to the left of the centre line; whether the gate counts it
    struct Move {
        const char* pWhat;
        double fFrom, fTo, fLeft;
        bool bCrosses;
    };
    const Move kMoves[] = {
        {"down the middle of the road", -0.5, 0.5, 0.0, true},
        {"down the left shoulder", -0.5, 0.5, 4.0, true},
        {"down the right shoulder", -0.5, 0.5, -4.0, true},
        {"up the road, the wrong way", 0.5, -0.5, 0.0, false},
        {"short of the mark", -1.5, -0.5, 0.0, false},
        {"through the field beside the road", -0.5, 0.5, 15.0, false},
    };
    for (size_t i = 0; i < marks.size(); ++i) {
        const Va2CentreLine::Point& mark = marks[i];
        SCOPED_TRACE("mark at " + std::to_string(mark.m_fDistance) + " m");
        GameServices::Actor* pPortal = pPath->m_checkPoints[i].GetEntity();
        ASSERT_NE(pPortal, nullptr);
        const Va2PortalAction* pAction = GameServices::GetComponent<Va2PortalAction>(pPortal);
        ASSERT_NE(pAction, nullptr);
        const int iExpected = i == 0 ? Va2PortalType::StartLine
                                     : (i + 1 == marks.size() ? Va2PortalType::EndLine : Va2PortalType::CheckPoint);
        EXPECT_EQ(pAction->GetPortalType(), iExpected);
        EXPECT_EQ(std::string(pAction->m_race.GetEntityName().c_str()), "Race");
        const GameServices::RigidBody* pBody = GameServices::GetComponent<GameServices::RigidBody>(pPortal);
        ASSERT_NE(pBody, nullptr) << "the box that reports the cars to test";

        const Vector3 at = pPortal->GetPos();
        EXPECT_NEAR(at.x, mark.m_vPosition.x, 0.05f);
        EXPECT_NEAR(at.y, mark.m_vPosition.y, 0.05f);
        Va2PortalTrigger* pGate = GameServices::GetComponent<Va2PortalTrigger>(pPortal);
        ASSERT_NE(pGate, nullptr);
        pGate->ComputeGeometry();
        const LineHit road = OnLine(m_line.GetPoints(), mark.m_vPosition);
        for (const Move& move : kMoves) {
            auto point = [&](double fAlong) {
                return Vector3(float(mark.m_vPosition.x + road.dx * fAlong - road.dy * move.fLeft),
                               float(mark.m_vPosition.y + road.dy * fAlong + road.dx * move.fLeft),
                               mark.m_vPosition.z + 0.75f);
            };
            EXPECT_EQ(pGate->Crosses(point(move.fFrom), point(move.fTo)), move.bCrosses) << move.pWhat;
        }
    }
}

TEST_F(SampleStageRace, TheGridStandsOnTheRoadBehindTheStartLineAndTheLevelPlacesNoCar)
{
    const Va2RacePath* pPath = RacePath();
    ASSERT_NE(pPath, nullptr);
    const Va2StartRace* pGrid = pPath->GetStartRace();
    ASSERT_NE(pGrid, nullptr);
    std::vector<const GameServices::Actor*> byId(9, nullptr);
    for (const GameServices::Actor* pChild : pGrid->GetOwner()->GetChildren())
        if (const Va2StartPos* pPos = GameServices::GetComponent<Va2StartPos>(pChild)) {
            ASSERT_GE(pPos->GetId(), 1);
            ASSERT_LE(pPos->GetId(), 8);
            EXPECT_EQ(byId[static_cast<size_t>(pPos->GetId())], nullptr) << "Id " << pPos->GetId() << " twice";
            byId[static_cast<size_t>(pPos->GetId())] = pChild;
        }
    double fAhead = m_line.GetStart().m_fDistance;
    for (int iId = 1; iId <= 4; ++iId) {
        SCOPED_TRACE("start position " + std::to_string(iId));
        const GameServices::Actor* pPos = byId[static_cast<size_t>(iId)];
        ASSERT_NE(pPos, nullptr);
        const LineHit hit = OnLine(m_line.GetPoints(), pPos->GetPos());
        EXPECT_LT(std::fabs(hit.fLateral), 0.1);
        // each behind the one before it, a car's length and more apart, the first behind the line
        EXPECT_LE(hit.fPlanAlong, fAhead - 4.0);
        EXPECT_GE(hit.fPlanAlong, 0.0) << "on the road";
        fAhead = hit.fPlanAlong;
        // facing down the road: a car's forward axis is its local -Y
        const Math::Matrix34 pose = pPos->GetWorldTransform();
        EXPECT_NEAR(-pose.yAxis.x * hit.dx - pose.yAxis.y * hit.dy, 1.0, 0.01);
    }
    // positions 5 to 8 beside 1 to 4, all on the same side, 2.4 m across the road: a car there
    // (1.7 m wide) stays on the 7 m road and inside the 16 m start gate
    double fSide = 0.0;
    for (int iId = 5; iId <= 8; ++iId) {
        SCOPED_TRACE("start position " + std::to_string(iId));
        const GameServices::Actor* pPos = byId[static_cast<size_t>(iId)];
        const GameServices::Actor* pBeside = byId[static_cast<size_t>(iId - 4)];
        ASSERT_NE(pPos, nullptr);
        const LineHit hit = OnLine(m_line.GetPoints(), pPos->GetPos());
        const LineHit beside = OnLine(m_line.GetPoints(), pBeside->GetPos());
        EXPECT_NEAR(hit.fPlanAlong, beside.fPlanAlong, 0.1);
        EXPECT_NEAR(std::fabs(hit.fLateral), 2.4, 0.05);
        EXPECT_LE(std::fabs(hit.fLateral) + 0.85, 3.5) << "on the road";
        if (fSide != 0.0) {
            EXPECT_GT(hit.fLateral * fSide, 0.0) << "one column";
        }
        fSide = hit.fLateral;
        EXPECT_NEAR(pPos->GetPos().z, pBeside->GetPos().z, 0.05) << "the road is flat across";
        const Math::Matrix34 pose = pPos->GetWorldTransform();
        EXPECT_NEAR(-pose.yAxis.x * hit.dx - pose.yAxis.y * hit.dy, 1.0, 0.01);
    }
    // no car of the level's own: the race manager spawns the player's on the first position
    for (const GameServices::Actor* pActor : GameServices::Actor::GetActorList())
        EXPECT_EQ(GameServices::GetComponent<Va2Vehicle>(pActor), nullptr) << pActor->GetName().c_str();
}

TEST_F(SampleStageRace, TheRouteRunsTheWholeLineAndMeasuresTheStageFromStartToFinish)
{
    const Va2RacePath* pPath = RacePath();
    ASSERT_NE(pPath, nullptr);
    Va2MultiPath* pRoute = GameServices::GetComponent<Va2MultiPath>(pPath->m_paths.GetEntity());
    ASSERT_NE(pRoute, nullptr);
    QorTest::EditModeScope scope;
    ASSERT_EQ(pRoute->Start(QorTest::EditModeScope::Context()), 0);
    ASSERT_EQ(pRoute->GetSectionCount(), 1);
    const std::vector<Va2CentreLine::Point>& points = m_line.GetPoints();
    const LineHit end = OnLine(points, points.back().m_vPosition);
    EXPECT_NEAR(pRoute->GetLapLength(), end.f3dAlong, 1.0) << "the whole road";

    Va2PathProjection start, finish;
    pRoute->Project(start, m_line.GetStart().m_vPosition);
    pRoute->Project(finish, m_line.GetFinish().m_vPosition);
    ASSERT_TRUE(start.IsValid());
    ASSERT_TRUE(finish.IsValid());
    const double fStage3d = OnLine(points, m_line.GetFinish().m_vPosition).f3dAlong -
                            OnLine(points, m_line.GetStart().m_vPosition).f3dAlong;
    EXPECT_NEAR(finish.m_fDistanceAlong - start.m_fDistanceAlong, fStage3d, 1.0);
    // over the land's rises and falls the road is a little longer than in plan
    const double fStagePlan = m_line.GetFinish().m_fDistance - m_line.GetStart().m_fDistance;
    EXPECT_GE(finish.m_fDistanceAlong - start.m_fDistanceAlong, fStagePlan);
    EXPECT_LT(finish.m_fDistanceAlong - start.m_fDistanceAlong, fStagePlan * 1.01);
    pRoute->Stop(QorTest::EditModeScope::Context());

    // the fences the race keeps standing are the stage's fence panels, all of them
    size_t uFences = 0;
    const GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    for (size_t i = 0; i < pFactory->GetActorCount(); ++i)
        if (const GameServices::Actor* pActor = pFactory->GetActorAt(i);
            pActor && std::string(pActor->GetName().c_str()).rfind("Fence", 0) == 0)
            ++uFences;
    EXPECT_GE(uFences, 10u);
    ASSERT_EQ(pPath->m_fences.size(), uFences);
    for (size_t i = 0; i < pPath->m_fences.size(); ++i)
        EXPECT_NE(GameServices::GetComponent<Va2ActorPath>(pPath->m_fences[i].GetEntity()), nullptr)
            << pPath->m_fences[i].GetEntityName().c_str();
}
