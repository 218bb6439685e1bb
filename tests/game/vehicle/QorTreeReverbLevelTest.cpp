// A small level read from its text, as the level loader reads it: a terrain, a row of pines on
// each side of a straight road (their model height and scale from the level), bushes without a
// model and a stand of saplings too small to echo. The followed car's reverberation rises with
// the pines over five samples, and the saplings alone give none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ComponentTestFixture.h"
#include "game/vehicle/QorTreeReverb.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleSnd.h"
#include "platform/engine/LevelFile.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/ComponentCreator.h"
#include "platform/render/HeightmapComponent.h"
#include "platform/world/GenericInstanceComponent.h"
#include "platform/world/GenericInstanceSpawner.h"

using namespace Brenmor;

namespace {

// Plants every 6 m along the road from y = 102, at x, on the ground of the level (z = 30).
std::string Row(float x, int iCount)
{
    std::string sPositions;
    for (int i = 0; i < iCount; ++i)
        sPositions += std::to_string(x) + " " + std::to_string(102.f + 6.f * static_cast<float>(i)) + " 0  ";
    return sPositions;
}

std::string Plants(const char* pName, const char* pHeight, const char* pScale, const std::string& sPositions)
{
    return std::string("<actor name=\"") + pName + "\"><transform position=\"0 0 30\"/>"
           "<component type=\"GenericInstanceComponent\"><property name=\"Model Height\" value=\"" + pHeight +
           "\"/><property name=\"Scale\" value=\"" + pScale + "\"/><property name=\"Positions\" value=\"" +
           sPositions + "\"/></component></actor>";
}

class QorTreeReverbLevelTest : public ::testing::Test {
protected:
    QorTreeReverbLevelTest() : m_car("LevelCar")
    {
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        GameServices::RegisterComponent<GameServices::GenericInstanceComponent>(pFactory);
        GameServices::RegisterRenderComponents(pFactory);
        for (int i = 0; i <= 8; ++i)
            m_line.AddCp({0.f, 50.f * static_cast<float>(i), 30.f});
        m_line.Rebuild();
        QorVehicle* pCar = QorTest::AddComponent<QorVehicle>(*m_car);
        pCar->m_pRacingLine = &m_line;
        m_pSnd = QorTest::AddComponent<QorVehicleSnd>(*m_car);
        m_car.Get()->SetPos({0.f, 100.f, 31.f});
        m_pSnd->m_reverbHistory.assign(5, 0.f);
    }
    ~QorTreeReverbLevelTest() override
    {
        for (GameServices::Actor* pActor : m_level) {
            for (const auto& pComponent : pActor->GetComponents())
                pComponent->Stop(QorTest::EditModeScope::Context());
            GameServices::ObjectFactory::GetInstance()->DestroyActor(pActor);
        }
        if (QorVehicle* pCar = GameServices::GetComponent<QorVehicle>(m_car.Get()))
            pCar->m_pRacingLine = nullptr;
    }
    void Load(const std::string& sActors)
    {
        std::vector<GameServices::ActorDesc> descs;
        ASSERT_EQ(Game::LevelFile::ParseLevelText("<level name=\"Forest\">" + sActors + "</level>",
                                                  "DATA:/LEVELS/FOREST.PLM", descs),
                  0);
        for (const GameServices::ActorDesc& desc : descs)
            m_level.push_back(GameServices::ObjectFactory::GetInstance()->CreateActorFromDesc(desc));
        for (GameServices::Actor* pActor : m_level) {
            ASSERT_NE(pActor, nullptr);
            for (const auto& pComponent : pActor->GetComponents())
                ASSERT_EQ(pComponent->Start(QorTest::EditModeScope::Context()), 0);
        }
    }

    QorTest::EditModeScope m_edit;
    QorTest::ActorScope m_car;
    GameServices::CatmullSpline m_line;
    QorVehicleSnd* m_pSnd = nullptr;
    std::vector<GameServices::Actor*> m_level;
};

TEST_F(QorTreeReverbLevelTest, PinesFromTheLevelEchoSaplingsDoNot)
{
    // pines: a 9 m model at scale 2 stands 18 m, over the 14 m threshold; 5 right, 6 left
    Load("<actor name=\"Terrain\"><component type=\"HeightmapComponent\"/></actor>" +
         Plants("Pines", "9", "2", Row(12.f, 5) + Row(-12.f, 6)) + Plants("Bushes", "0", "1", Row(4.f, 8)) +
         Plants("Saplings", "9", "1", Row(20.f, 4)));
    const float fRatio = (11.f - 3.f) / (10.f - 3.f);
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(QorTreeReverb::Sample(*m_pSnd), fRatio * static_cast<float>(i) / 5.f, 1e-5f);
    }
    EXPECT_EQ(m_pSnd->m_iTreeCount, 15) << "pines and saplings; bushes have no model";
    EXPECT_EQ(m_pSnd->m_iNearTreeCount, 11);
    EXPECT_EQ(m_pSnd->m_iRightTreeCount, 5);
    EXPECT_EQ(m_pSnd->m_iLeftTreeCount, 6);
}

TEST_F(QorTreeReverbLevelTest, SaplingsAloneGiveNoEcho)
{
    Load("<actor name=\"Terrain\"><component type=\"HeightmapComponent\"/></actor>" +
         Plants("Saplings", "9", "1", Row(12.f, 6) + Row(-12.f, 6)));
    EXPECT_FLOAT_EQ(QorTreeReverb::Sample(*m_pSnd), 0.f);
    EXPECT_EQ(m_pSnd->m_iTreeCount, 12);
    EXPECT_EQ(m_pSnd->m_iNearTreeCount, 0);
}

} // namespace
