// The garage's blueprint car and part bubbles over the sample data: the sample blueprint car
// on "Car_VW" (one mesh per tunable part and a body shell), the lit parts and the car's
// animation each frame, the bubbles half a second after the selection rests, their tails
// (one per brake mesh under the brake item), the tyre bubble, a part without a usable
// corner, and the conversion of screen pixels to the GUI's 1920 x 1080.
#include <gtest/gtest.h>

#include "game/menu/garage/QorCarSetupChart.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "platform/anim/AnimAutomate.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/gui/HudWidgets.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/Material.h"
#include "platform/render/MeshComponent.h"
#include "platform/render/SceneGraph.h"
#include "platform/render/ViewContext.h"
#include "tests/game/menu/garage/QorGarageMenuTestFixture.h"

using namespace Brenmor;

namespace {

class GarageHighlightingTest : public TestSupport::GarageMenuFixture {
protected:
    void SetUp() override
    {
        GarageMenuFixture::SetUp();
        m_pPreviousContext = Game::GameContext::s_pInstance;
        Game::GameContext::s_pInstance = &m_context;
        Graphics::ResetViewContexts();
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        m_pCar = pFactory->CreateActor(StringId("Car_VW"));
        auto* pMesh = new GameServices::Mesh(*m_pCar, m_desc);
        pMesh->SetModelPath("models/garage/blueprint_car.mdl");
        m_pCar->AddComponent(pMesh);
        ASSERT_EQ(pMesh->PostObjectInit(m_desc), 0);
        m_pModel = pMesh->GetModelNodes();
        ASSERT_NE(m_pModel, nullptr);
        m_pAutomate = new GameServices::AnimAutomate(*m_pCar, m_desc);
        m_pCar->AddComponent(m_pAutomate);
    }
    void TearDown() override
    {
        GameServices::ObjectFactory::GetInstance()->DestroyAllActors();
        Graphics::ClearSharedMaterials();
        Graphics::Scene::GetInstance().Reset();
        Graphics::ResetViewContexts();
        Game::GameContext::s_pInstance = m_pPreviousContext;
        GarageMenuFixture::TearDown();
    }
    // Frames of the given length through the GUI manager, which runs the garage's Manage.
    void Frames(int iCount, float fSeconds)
    {
        for (int i = 0; i < iCount; ++i) {
            m_context.BeginFrame(fSeconds);
            QMUGuiManager::GetInstance()->Update(fSeconds);
        }
    }
    Graphics::Mesh* Mesh(const char* pName) const
    {
        return dynamic_cast<Graphics::Mesh*>(m_pModel->FindChildNode(StringId(pName)));
    }
    float Param(const char* pMesh, const char* pParam) const
    {
        float f = -1.f;
        Mesh(pMesh)->GetMaterial(0)->GetDefinition().GetFloat(StringId(pParam), f);
        return f;
    }
    Graphics::FlashRenderer* Bubble(const char* pPath) const
    {
        return dynamic_cast<Graphics::FlashRenderer*>(m_pGarage->GetPartsFlash()->GetChild(pPath));
    }
    std::vector<QorCarSetupChart*> Tails() const
    {
        std::vector<QorCarSetupChart*> tails;
        for (const auto& pChild : m_pGarage->GetPartsFlash()->GetChild("BubbleTails")->GetChildren())
            tails.push_back(dynamic_cast<QorCarSetupChart*>(pChild.Get()));
        return tails;
    }
    void OpenOn(int iItem)
    {
        m_pGarage->OnStart();
        OpenGarage(QorCarSetup::Neutral(1));
        m_pGarage->ChangeSelection(iItem);
    }

    Game::GameContext m_context;
    Game::GameContext* m_pPreviousContext = nullptr;
    GameServices::CreationDesc m_desc;
    GameServices::Actor* m_pCar = nullptr;
    GameServices::AnimAutomate* m_pAutomate = nullptr;
    Graphics::GraphNode* m_pModel = nullptr;
};

TEST_F(GarageHighlightingTest, StartGivesEachListedPartItsOwnMaterialAndNeedsTheBlueprintCar)
{
    const Graphics::Material* pShared = Mesh("SPRING_FL")->GetMaterial(0);
    ASSERT_EQ(pShared, Mesh("SPRING_FR")->GetMaterial(0)) << "the model shares one material file";
    EXPECT_EQ(m_pGarage->PrepareBlueprintMaterials(), 0);
    EXPECT_NE(Mesh("SPRING_FL")->GetMaterial(0), pShared);
    EXPECT_NE(Mesh("SPRING_FL")->GetMaterial(0), Mesh("SPRING_FR")->GetMaterial(0));
    EXPECT_EQ(Mesh("BODY_SHELL")->GetMaterial(0), pShared) << "a mesh the garage never lists keeps the shared one";

    GameServices::ObjectFactory::GetInstance()->DestroyAllActors();
    EXPECT_EQ(m_pGarage->PrepareBlueprintMaterials(), 0x10000);
}

TEST_F(GarageHighlightingTest, TheSelectedItemAndPartLightUpAndTheCarPlaysThePartsAnimation)
{
    OpenOn(1); // front suspension
    Frames(1, 0.02f);
    EXPECT_FALSE(Mesh("BODY_SHELL")->IsVisible()) << "the blueprint view draws the tunable parts alone";
    EXPECT_TRUE(Mesh("TYRE_FL")->IsVisible());
    EXPECT_EQ(Param("SPRING_FL", "IsSelected"), 1.f);
    EXPECT_EQ(Param("ANTIROLL_FRONT", "IsSelected"), 1.f);
    EXPECT_EQ(Param("TYRE_FL", "IsSelected"), 0.f);
    EXPECT_EQ(Param("SPRING_FL", "IsSubSelected"), 0.f);
    ASSERT_NE(m_pAutomate->GetAutomate()->GetCurrentOrder(0), nullptr);
    EXPECT_EQ(m_pAutomate->GetAutomate()->GetCurrentOrder(0)->GetState(), StringId("Idle"));

    m_pGarage->EditFrontSuspension();
    m_pGarage->GetPage(0).MoveDown(); // the front dampers
    Frames(1, 0.02f);
    EXPECT_EQ(Param("DAMPER_FL", "IsSubSelected"), 1.f);
    EXPECT_EQ(Param("DAMPER_FR", "IsSubSelected"), 1.f);
    EXPECT_EQ(Param("SPRING_FL", "IsSubSelected"), 0.f);
    EXPECT_EQ(Param("SPRING_FL", "IsSelected"), 1.f);
    EXPECT_EQ(m_pAutomate->GetAutomate()->GetCurrentOrder(0)->GetState(), StringId("FrontDampers"));

    m_pGarage->GetPage(0).Cancel();
    Frames(30, 0.02f); // the page's closing and the strip's animations play out
    EXPECT_EQ(Param("DAMPER_FL", "IsSubSelected"), 0.f);
    EXPECT_EQ(m_pAutomate->GetAutomate()->GetCurrentOrder(0)->GetState(), StringId("Idle"));
}

TEST_F(GarageHighlightingTest, BubblesShowOnlyOnceTheSelectionRestsHalfASecond)
{
    OpenOn(3); // transmission: differential front (top-left), gearbox (top-right), rear (bottom-left)
    Frames(4, 0.1f);
    EXPECT_FALSE(Bubble("Piece1")->IsPlaying());
    m_pGarage->ChangeSelection(2);
    m_pGarage->ChangeSelection(3); // moving on restarts the wait
    Frames(4, 0.1f);
    EXPECT_FALSE(Bubble("Piece1")->IsPlaying());
    EXPECT_TRUE(Tails().empty());
    Frames(1, 0.1f);
    EXPECT_EQ(Bubble("Piece1")->GetCurrentLabel(), "standard_bas");
    EXPECT_EQ(Bubble("Piece3")->GetCurrentLabel(), "standard_bas");
    EXPECT_EQ(Bubble("Piece2")->GetCurrentLabel(), "standard_haut");
    EXPECT_FALSE(Bubble("Piece4")->IsPlaying());
    EXPECT_EQ(Bubble("Piece1.Piece")->GetCurrentLabel(), "Setup_Differential");
    EXPECT_EQ(Bubble("Piece3.Piece_Ombes")->GetCurrentLabel(), "Setup_Gearbox");
    EXPECT_EQ(Bubble("Piece1.Jauge")->GetCurrentLabel(), "standard_4");
    auto* pName = dynamic_cast<Graphics::HudTextLabel*>(m_pGarage->GetPartsFlash()->GetChild("Piece3.TXT_Nom"));
    ASSERT_NE(pName, nullptr);
    EXPECT_EQ(pName->GetTextId(), m_pRaces->GetCarParameterFactory().GetElementAt(11)->m_iNameId); // the gearbox
    EXPECT_EQ(Tails().size(), 3u);

    // While a page is open the bubbles stay as they were; its levels show at the next rest.
    m_pGarage->EditTransmission();
    m_pGarage->GetPage(2).MoveRight();
    m_pGarage->GetPage(2).Validate();
    Frames(30, 0.1f);
    EXPECT_EQ(Bubble("Piece1.Jauge")->GetCurrentLabel(), "standard_5");
}

TEST_F(GarageHighlightingTest, TheBrakeItemDrawsATailToEveryMeshOfItsBottomLeftPart)
{
    struct Case {
        int iItem;
        size_t uTails;
    };
    // Brake: the handbrake (bottom-right, one mesh) and the brakes (bottom-left, two front
    // brakes). Rear suspension: four corner parts, the rear dampers (bottom-left, two meshes)
    // with one tail, and the ride height in the centre without one.
    const Case kCases[] = {{4, 3}, {2, 4}, {5, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.iItem);
        m_pGarage->ChangeSelection(c.iItem);
        m_pGarage->RefreshPartsIcons();
        EXPECT_EQ(Tails().size(), c.uTails);
        for (QorCarSetupChart* pTail : Tails())
            ASSERT_NE(pTail, nullptr);
    }
}

TEST_F(GarageHighlightingTest, TheTyreBubbleShowsTheChoiceAmongTheAllowedTypes)
{
    OpenOn(0);
    Frames(6, 0.1f);
    EXPECT_EQ(Bubble("Piece6")->GetCurrentLabel(), "pneu");
    EXPECT_EQ(Bubble("Piece6.Piece")->GetCurrentLabel(), "tyres");
    EXPECT_EQ(Bubble("Piece6.Jauge")->GetCurrentLabel(), "pneu_1-2") << "gravel, first of two";
    auto* pTyre = dynamic_cast<Graphics::HudTextLabel*>(m_pGarage->GetPartsFlash()->GetChild("Piece6.TXT_Pneus"));
    ASSERT_NE(pTyre, nullptr);
    EXPECT_EQ(pTyre->GetText(), QorMenuText("CAR_PARAMETER_TYRE_GRAVEL"));
    EXPECT_EQ(Tails().size(), 4u) << "one tail per tyre";
    EXPECT_FALSE(Bubble("Piece1")->IsPlaying());
}

TEST_F(GarageHighlightingTest, APartWithoutAUsableCornerIsLoggedAndTheOthersStillShow)
{
    CarParameter* pHandbrake = m_pRaces->GetCarParameterFactory().GetElementAt(13);
    pHandbrake->m_iIconAnchor = 11;
    Core::LogCapture log;
    m_pGarage->ChangeSelection(4);
    m_pGarage->RefreshPartsIcons();
    EXPECT_TRUE(log.Contains("has not IconAnchor", 2));
    EXPECT_FALSE(Bubble("Piece4")->IsPlaying());
    EXPECT_EQ(Bubble("Piece2")->GetCurrentLabel(), "standard_haut");
    EXPECT_EQ(Tails().size(), 2u);
}

TEST_F(GarageHighlightingTest, ATailRunsFromTheBubbleToWhereThePartIsOnScreen)
{
    // The camera looks straight at the gearbox from 10 m: it lies at the centre of the screen.
    Graphics::ViewContext* pView = Graphics::GetViewContext(0);
    pView->iWidth = 2560; // wider than the GUI: the side bars are no part of it
    pView->iHeight = 1080;
    const Math::Vector3 vGearbox = Mesh("GEARBOX")->GetWorldMatrix().translation;
    pView->camera.translation = vGearbox - Math::Vector3(0.f, 0.f, 10.f);
    struct Case {
        float fStartY;
        int iAnchor;
        int iCorner, iPivot;
    };
    const Case kCases[] = {
        {378.f, 2, 6, 5},  // part below, bubble on the left
        {378.f, 1, 5, 6},  // part below, bubble on the right
        {634.f, 2, 10, 9}, // part above
        {634.f, 1, 9, 10},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fStartY + c.iAnchor);
        m_pGarage->GetPartsFlash()->ClearDummy("BubbleTails");
        m_pGarage->AddPartTail(StringId("GEARBOX"), Math::Vector2(400.f, c.fStartY), c.iAnchor);
        ASSERT_EQ(Tails().size(), 1u);
        const QorCarSetupChart* pTail = Tails()[0];
        EXPECT_EQ(pTail->GetCorner(), c.iCorner);
        EXPECT_EQ(pTail->GetPivot(), c.iPivot);
        EXPECT_EQ(pTail->GetAnchor(), 5);
        EXPECT_EQ(pTail->GetPosition(), Graphics::HudCoords(400.f, c.fStartY, 0.f, 0.f));
        EXPECT_NEAR(pTail->GetSize().vOffset.x, 560.f, 0.01f);
        EXPECT_NEAR(pTail->GetSize().vOffset.y, std::fabs(540.f - c.fStartY), 0.01f);
    }
    m_pGarage->GetPartsFlash()->ClearDummy("BubbleTails");
    m_pGarage->AddPartTail(StringId("NO_SUCH_MESH"), Math::Vector2(400.f, 378.f), 2);
    pView->camera.translation = vGearbox + Math::Vector3(0.f, 0.f, 10.f); // behind the camera
    m_pGarage->AddPartTail(StringId("GEARBOX"), Math::Vector2(400.f, 378.f), 2);
    EXPECT_TRUE(Tails().empty());
}

TEST(GarageScreenToGuiTest, ScreenPixelsBecomeGuiUnitsWithoutSideBarsAndScale)
{
    struct Case {
        int iWidth, iHeight;
        float fScale;
        float fx, fy;
        float fGuiX, fGuiY;
    };
    const Case kCases[] = {
        {1920, 1080, 1.f, 960.f, 540.f, 960.f, 540.f},
        {1280, 720, 1.f, 320.f, 180.f, 480.f, 270.f},
        // 2560 x 1080: 320 pixels of side bar each side
        {2560, 1080, 1.f, 320.f, 0.f, 0.f, 0.f},
        {2560, 1080, 1.f, 2240.f, 1080.f, 1920.f, 1080.f},
        // a narrower screen has no side bars
        {1440, 1080, 1.f, 0.f, 0.f, 0.f, 0.f},
        // the GUI drawn at twice its size: a screen corner is a quarter of the way in
        {1920, 1080, 2.f, 0.f, 0.f, 480.f, 270.f},
    };
    const float fKeptScale = QMUGuiManager::s_fGuiScaleFactor;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.iWidth) + "x" + std::to_string(c.iHeight));
        QMUGuiManager::s_fGuiScaleFactor = c.fScale;
        const Math::Vector2 v = QorGarageMenu::ScreenToGui(Math::Vector2(c.fx, c.fy), c.iWidth, c.iHeight);
        EXPECT_NEAR(v.x, c.fGuiX, 0.05f);
        EXPECT_NEAR(v.y, c.fGuiY, 0.05f);
    }
    QMUGuiManager::s_fGuiScaleFactor = fKeptScale;
}

} // namespace
