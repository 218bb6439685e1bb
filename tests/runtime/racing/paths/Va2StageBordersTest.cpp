// The sample stage's AI racing lines and their borders: the borders the level carries are
// the ones the editor's border generator finds on the stage's own collision mesh. The stage
// is read from its level file in edit mode (the ground, the racing lines with their border
// generators under a stand-in for the level's root); each line's generator is asked to
// regenerate, and what it writes is held against the border actors of the level file.
// The ford is the one stretch where the two part: its bed is the stream's water, which carries
// no road surface, so the generator takes the water's edge for the end of the road there (its
// points run across the road and none lie along the ford), while the level's borders keep the
// road's edges through it, where the cars drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/GameContext.h"
#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "platform/physics/PhysicsManager.h"
#include "platform/physics/RigidBody.h"
#include "runtime/racing/paths/Va2BorderGenerator.h"
#include "runtime/racing/paths/Va2CentreLine.h"
#include "runtime/racing/paths/Va2FastPathComp.h"
#include "tests/components/ComponentTestFixture.h"

using namespace Brenmor;
using Brenmor::Math::Vector3;

namespace {

const std::string kStageDir = std::string(QOR_SOURCE_DIR) + "/data/levels/fi_stage01/";

// A found border point lies on the level's border (the level keeps the rim of the road's
// mesh, leaving out points within 5 cm of the straight between their neighbours; measured:
// 4.8 cm at most).
constexpr float kOnBorder = 0.1f; // m
// Walking along the level's border, the found points are never farther apart than this: the
// generator finds the road's edge over the whole line (its points come every 3 m or closer,
// but on the outside of the tight bends it leaves some out; measured: 12.3 m at most, round
// the 12 m hairpin).
constexpr float kLongestGap = 15.f; // m
// m along the centre line either side of the ford (its ramps included) where the generator's
// points are not compared: its last cross-section of road before the water lies within this.
constexpr float kFordMargin = 3.f;

std::string ReadText(const std::string& sPath)
{
    std::ifstream file(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const GameServices::ActorDesc* FindDesc(const std::vector<GameServices::ActorDesc>& actors, const char* pName)
{
    for (const GameServices::ActorDesc& desc : actors) {
        if (desc.name == StringId(pName))
            return &desc;
        if (const GameServices::ActorDesc* pChild = FindDesc(desc.children, pName))
            return pChild;
    }
    return nullptr;
}

// Distance from p to the nearest segment of the polyline, and where along it (m from its first
// point) that nearest point lies.
struct Nearest {
    float fDistance = std::numeric_limits<float>::max();
    float fAlong = 0.f;
};

Nearest NearestOnPolyline(const std::vector<Vector3>& line, const Vector3& p)
{
    Nearest best;
    float fLength = 0.f;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const Vector3 ab = line[i + 1] - line[i];
        const float fSegment = std::sqrt(ab.LengthSquared());
        float t = fSegment > 0.f ? (p - line[i]).Dot(ab) / (fSegment * fSegment) : 0.f;
        t = std::clamp(t, 0.f, 1.f);
        const float d = std::sqrt((p - (line[i] + ab * t)).LengthSquared());
        if (d < best.fDistance)
            best = {d, fLength + fSegment * t};
        fLength += fSegment;
    }
    return best;
}

float PolylineLength(const std::vector<Vector3>& line)
{
    float fLength = 0.f;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        fLength += std::sqrt((line[i + 1] - line[i]).LengthSquared());
    return fLength;
}

class Va2StageBordersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        GameServices::ObjectFactory::ResetInstance();
        Physics::PhysicsManager::ResetInstance();
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        GameServices::RegisterPhysicsComponents(pFactory);
        GameServices::RegisterComponent<Va2FastPathComp>(pFactory);
        GameServices::RegisterComponent<Va2FastValuePathComp>(pFactory);
        GameServices::RegisterComponent<Va2BorderGenerator>(pFactory);
        ASSERT_EQ(Game::LevelFile::ParseLevelText(ReadText(kStageDir + "fi_stage01.plm"), "fi_stage01.plm", m_level),
                  0);
        QorTest::EditModeScope::Set(true);

        const GameServices::ActorDesc* pGround = FindDesc(m_level, "Ground");
        ASSERT_NE(pGround, nullptr);
        m_pRoot = pFactory->CreateActor(StringId("StageRoot"));
        GameServices::Actor* pGroundActor = pFactory->CreateActorFromDesc(*pGround, m_pRoot);
        ASSERT_NE(pGroundActor, nullptr);
        m_pGround = GameServices::GetComponent<GameServices::RigidBody>(pGroundActor);
        ASSERT_NE(m_pGround, nullptr);
        ASSERT_EQ(m_pGround->Start(QorTest::EditModeScope::Context()), 0) << "the stage's collision mesh";

        const std::string sLine = ReadText(kStageDir + "fi_stage01.qline");
        ASSERT_EQ(m_line.Read(sLine, "fi_stage01.qline"), 0);
        std::istringstream records(sLine);
        std::string sRecord;
        while (std::getline(records, sRecord)) {
            std::istringstream words(sRecord);
            std::string sKind, sWhat;
            float fFrom = 0.f, fTo = 0.f;
            if (words >> sKind >> fFrom >> fTo >> sWhat && sKind == "feature" && sWhat == "ford") {
                m_fFordFrom = fFrom;
                m_fFordTo = fTo;
            }
        }
        ASSERT_LT(m_fFordFrom, m_fFordTo) << "the ford's stretch of the centre line";
    }
    void TearDown() override
    {
        if (m_pGround)
            m_pGround->Stop(QorTest::EditModeScope::Context());
        GameServices::ObjectFactory::ResetInstance();
        Physics::PhysicsManager::ResetInstance();
    }

    // The positions of a path actor's points as the level file has them (the path actor
    // stands at the origin, so they are world positions).
    std::vector<Vector3> LevelPoints(const char* pPath) const
    {
        std::vector<Vector3> points;
        const GameServices::ActorDesc* pDesc = FindDesc(m_level, pPath);
        EXPECT_NE(pDesc, nullptr) << pPath;
        if (!pDesc)
            return points;
        EXPECT_TRUE(pDesc->localTransform.translation.Equals(Vector3(0.f, 0.f, 0.f), 1e-6f)) << pPath;
        for (const GameServices::ActorDesc& child : pDesc->children)
            points.push_back(child.localTransform.translation);
        return points;
    }

    // m along the centre line of its point nearest to p (in plan)
    float CentreLineDistance(const Vector3& p) const
    {
        float fBest = std::numeric_limits<float>::max(), s = 0.f;
        for (const Va2CentreLine::Point& point : m_line.GetPoints()) {
            const float dx = point.m_vPosition.x - p.x, dy = point.m_vPosition.y - p.y;
            if (dx * dx + dy * dy < fBest) {
                fBest = dx * dx + dy * dy;
                s = point.m_fDistance;
            }
        }
        return s;
    }

    QorTest::EditModeScope m_editMode;
    Va2CentreLine m_line;
    float m_fFordFrom = 0.f, m_fFordTo = 0.f; // m along the centre line
    std::vector<GameServices::ActorDesc> m_level;
    GameServices::Actor* m_pRoot = nullptr;
    GameServices::RigidBody* m_pGround = nullptr;
};

} // namespace

// Each racing line's generator, as the level sets it up (the ground's rigid body, the road's
// three surfaces), run once in edit mode: the border actors it writes run along the ones the
// level carries for that line, from end to end, each point on them and no stretch missed
// but the ford's.
TEST_F(Va2StageBordersTest, GeneratedBordersAreTheLevelsBorders)
{
    const float fFordFrom = m_fFordFrom - kFordMargin;
    const float fFordTo = m_fFordTo + kFordMargin;
    const char* const kLines[] = {"AIPath1", "AIPath2", "AIPath3"};
    for (const char* pLine : kLines) {
        SCOPED_TRACE(pLine);
        const GameServices::ActorDesc* pDesc = FindDesc(m_level, pLine);
        ASSERT_NE(pDesc, nullptr);
        GameServices::Actor* pPath = GameServices::ObjectFactory::GetInstance()->CreateActorFromDesc(*pDesc, m_pRoot);
        ASSERT_NE(pPath, nullptr);
        auto* pGenerator = GameServices::GetComponent<Va2BorderGenerator>(pPath);
        ASSERT_NE(pGenerator, nullptr);
        pGenerator->m_bRegenerate = true;
        ASSERT_EQ(pGenerator->Manage(QorTest::EditModeScope::Context()), 0);
        EXPECT_FALSE(pGenerator->m_bRegenerate);

        for (const char* pSide : {"Left", "Right"}) {
            const std::string sBorder = std::string(pLine) + "_" + pSide;
            SCOPED_TRACE(sBorder);
            const std::vector<Vector3> level = LevelPoints(sBorder.c_str());
            ASSERT_GE(level.size(), 2u);
            const GameServices::Actor* pFound = m_pRoot->FindChild(StringId(sBorder.c_str()));
            ASSERT_NE(pFound, nullptr) << "written by the generator";
            ASSERT_GE(pFound->GetChildren().size(), 2u);

            // every point found beside the ford lies on the level's border; note how far along
            // the border each is, and where along the centre line
            float fWorst = 0.f;
            Vector3 worst;
            std::vector<std::pair<float, float>> along; // (m along the border, m along the centre line)
            for (const GameServices::Actor* pPoint : pFound->GetChildren()) {
                const Vector3 p = pPoint->GetPos();
                const float s = CentreLineDistance(p);
                if (s >= fFordFrom && s <= fFordTo) {
                    continue;
                }
                const Nearest hit = NearestOnPolyline(level, p);
                if (hit.fDistance > fWorst) {
                    fWorst = hit.fDistance;
                    worst = p;
                }
                along.push_back({hit.fAlong, s});
            }
            EXPECT_LE(fWorst, kOnBorder) << "a point (" << worst.x << ", " << worst.y << ", " << worst.z
                                         << ") is off the level's border by " << fWorst << " m";
            // and they cover the level's border from end to end (it reaches 5 m past the line's
            // ends, as far as the rim of the road's mesh goes there), the ford alone left open
            ASSERT_FALSE(along.empty());
            std::sort(along.begin(), along.end());
            const float fLength = PolylineLength(level);
            along.insert(along.begin(), {0.f, -1.f});
            along.push_back({fLength, -1.f});
            int iFordGaps = 0;
            for (size_t k = 0; k + 1 < along.size(); ++k) {
                const float fGap = along[k + 1].first - along[k].first;
                const bool bOverTheFord = along[k].second < fFordFrom && along[k + 1].second > fFordTo;
                if (bOverTheFord) {
                    ++iFordGaps;
                    EXPECT_LE(fGap, fFordTo - fFordFrom + kLongestGap) << "round the ford";
                } else {
                    EXPECT_LE(fGap, kLongestGap) << "nothing found over " << fGap << " m from " << along[k].first
                                                 << " m along the " << fLength << " m border";
                }
            }
            EXPECT_EQ(iFordGaps, 1);
        }
    }
}

// Every line's borders and the common ones are the same two edges of the road.
TEST_F(Va2StageBordersTest, EveryLineSharesTheCommonBorders)
{
    for (const char* pSide : {"Left", "Right"}) {
        const std::vector<Vector3> common = LevelPoints((std::string("CommonPathBorder") + pSide).c_str());
        ASSERT_GE(common.size(), 2u);
        for (const char* pLine : {"AIPath1", "AIPath2", "AIPath3"}) {
            const std::vector<Vector3> own = LevelPoints((std::string(pLine) + "_" + pSide).c_str());
            ASSERT_EQ(own.size(), common.size()) << pLine << " " << pSide;
            for (size_t k = 0; k < own.size(); ++k)
                ASSERT_TRUE(own[k].Equals(common[k], 1e-4f)) << pLine << " " << pSide << " point " << k;
        }
    }
}
