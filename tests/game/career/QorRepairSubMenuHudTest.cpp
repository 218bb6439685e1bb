// What the service park's repair screen shows: the damage colour scale, each part's gauge
// in its row and on the selection, the timeline's blocks with the selected one lit, the
// total and its icon, the part icons of the rows, the repair car of the service park's level
// (its meshes' colours, the lit body, the mechanics' animation), a park without that car,
// and declarations or list scenes the screen cannot show.
#include "tests/game/career/QorRepairSubMenuTestFixture.h"

#include "platform/anim/AnimAutomate.h"
#include "platform/core/Log.h"
#include "platform/engine/LevelFile.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "platform/render/Material.h"
#include "platform/render/MeshComponent.h"
#include "platform/render/SceneGraph.h"

#include <vector>

using namespace Brenmor;
using RepairTest::Declaration;
using RepairTest::kTimes;

namespace {

// Read twice: SetUp takes the repair car's description from it, and the camera test goes through
// its actors again.
constexpr const char* kServiceParkLevel = "DATA:/LEVELS/MOTORHOMES/MOTORHOMES.PLM";
// A HUD colour is kept in 8 bits a channel.
constexpr float kHudColorTolerance = 0.5f / 255.f + 1e-4f;

// The damage scale's stops: intact, half, wrecked.
const Math::Color kDamage0(0.0196f, 0.4f, 0.0f, 1.0f);
const Math::Color kDamageHalf(0.9922f, 0.2353f, 0.0f, 1.0f);
const Math::Color kDamage1(0.5333f, 0.0f, 0.0f, 1.0f);
// The fall-off colour has a scale of its own with the same three stops, so one damage value gives
// a pair of colours. The selection's gauge and the car's meshes are checked against these
// constants too.
const Math::Color kFalloff0(0.2471f, 0.8745f, 0.0f, 1.0f);
const Math::Color kFalloffHalf(0.9804f, 0.4392f, 0.0f, 1.0f);
const Math::Color kFalloff1(1.0f, 0.0f, 0.0f, 1.0f);

// Compares channel by channel so that a failure names the channel that is off. The caller picks
// the tolerance: 1e-5 for colours computed in floats, kHudColorTolerance for colours read back
// from a HUD node.
void ExpectColor(const Math::Color& actual, const Math::Color& expected, float fTolerance, const char* pWhat)
{
    EXPECT_NEAR(actual.r, expected.r, fTolerance) << pWhat;
    EXPECT_NEAR(actual.g, expected.g, fTolerance) << pWhat;
    EXPECT_NEAR(actual.b, expected.b, fTolerance) << pWhat;
    EXPECT_NEAR(actual.a, expected.a, fTolerance) << pWhat;
}

// A bar of a gauge: the share of the gauge it spans and where it starts.
struct Span {
    // The node's name in the HUD tree. ExpectSpans compares it, so a bar of the right size in the
    // wrong role still fails.
    const char* pName;
    // Both numbers are fractions of the parent's width, 0 to 1, not pixels.
    float fFrom;
    float fLength;
};

// Expects exactly these bars in exactly this order, first child first. The count is asserted
// before the loop because the loop indexes the children by the expected list. That assertion ends
// only this helper, and the calling test goes on.
void ExpectSpans(const Graphics::HudNode& stack, const std::vector<Span>& expected)
{
    ASSERT_EQ(stack.GetChildren().size(), expected.size()) << stack.GetName();
    for (size_t i = 0; i < expected.size(); ++i) {
        const Graphics::HudNode& bar = *stack.GetChildren()[i];
        SCOPED_TRACE(expected[i].pName);
        EXPECT_EQ(bar.GetName(), expected[i].pName);
        EXPECT_NEAR(bar.GetPosition().vFraction.x, expected[i].fFrom, 1e-5f);
        EXPECT_NEAR(bar.GetSize().vFraction.x, expected[i].fLength, 1e-5f);
        EXPECT_FLOAT_EQ(bar.GetSize().vFraction.y, 1.f) << "over the gauge's height";
    }
}

TEST(RepairDamageColours, FollowTheScaleFromIntactToWrecked)
{
    struct Case {
        float x;
        Math::Color damage;
        Math::Color falloff;
    };
    // The quarter points pin a straight blend between neighbouring stops. At 0.25 the damage red
    // is (0.0196 + 0.9922) / 2 = 0.5059; at 0.75 it is (0.9922 + 0.5333) / 2 = 0.76275. A blend
    // from intact straight to wrecked would miss the middle stop.
    const Case cases[] = {
        {0.f, kDamage0, kFalloff0},
        {0.25f, {0.5059f, 0.31765f, 0.f, 1.f}, {0.61375f, 0.65685f, 0.f, 1.f}},
        {0.5f, kDamageHalf, kFalloffHalf},
        {0.75f, {0.76275f, 0.11765f, 0.f, 1.f}, {0.9902f, 0.2196f, 0.f, 1.f}},
        {1.f, kDamage1, kFalloff1},
        {-0.5f, kDamage0, kFalloff0}, // outside the scale: its ends
        {2.f, kDamage1, kFalloff1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ExpectColor(RepairData::GetDamageColor(c.x), c.damage, 1e-5f, "damage");
        ExpectColor(RepairData::GetFalloffColor(c.x), c.falloff, 1e-5f, "falloff");
    }
}

class RepairScreenHudTest : public RepairTest::Fixture {
protected:
    // The gauge is the only child of its place in the row. A second one would mean that a refresh
    // added a gauge instead of reusing or replacing the old one.
    Graphics::HudNode& RowGauge(int iPart) const
    {
        Graphics::HudNode* pPlace = GetCellGaugePlace(iPart);
        EXPECT_NE(pPlace, nullptr);
        EXPECT_EQ(pPlace->GetChildren().size(), 1u) << "one gauge per row";
        return *pPlace->GetChildren().front();
    }
    // Parts count from 0 and cells from 1, so part 3 is shown by cell 4. Gives null when the cell
    // or its gauge place is missing.
    Graphics::HudNode* GetCellGaugePlace(int iPart) const
    {
        Graphics::HudNode* pCell = m_pRepairs->GetCell(iPart + 1);
        return pCell ? pCell->GetChild(QorRepairSubMenu::kGaugeNode) : nullptr;
    }
    // Refreshes after moving the selection, so that the colours, the camera and the car's
    // materials are read for the new part and not for the one before.
    void Select(int iPart)
    {
        m_pRepairs->SetSelection(iPart);
        m_pRepairs->Refresh();
    }
};

// Runs one half-damaged part through no repair and the three repair levels, then compares the bars
// in its row with those of the selection. An untouched part serves as the intact reference.
TEST_F(RepairScreenHudTest, GaugesSpanTheDamageLeftAndWhatTheRepairRemoves)
{
    ASSERT_EQ(Declare(Declaration(kTimes)), 0);
    m_pRepairs->SetDamage(3, 0.5f);
    struct Case {
        int iLevel;
        float fRemoved; // below 0: no repair bar
        Math::Color selection; // the fall-off colour of the damage left
    };
    // The state bar spans 1 - 0.5 = 0.5 and the repair bar starts where it ends. Level 0 removes
    // 0.3 and leaves 0.2, which lies 0.4 of the way from intact to half: red is 0.2471 + 0.4 *
    // (0.9804 - 0.2471) = 0.54042. Levels 1 and 2 both stop at 0.5, since a repair cannot remove
    // more damage than there is.
    const Case cases[] = {
        {-1, -1.f, kFalloffHalf},
        {0, 0.3f, {0.54042f, 0.70038f, 0.f, 1.f}}, // 0.2 left
        {1, 0.5f, kFalloff0},
        {2, 0.5f, kFalloff0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iLevel);
        Choose(3, c.iLevel);
        m_pRepairs->Refresh();
        // The first bar is the part's state before the repair, so it keeps its length whatever
        // level is chosen. Only the second bar changes with the level.
        std::vector<Span> row = {{"StateBar", 0.f, 0.5f}};
        std::vector<Span> selection = {{"StateBar", 0.f, 0.5f}};
        if (c.fRemoved >= 0.f) {
            row.push_back({"RepairBar", 0.5f, c.fRemoved});
            // On the selection the glow takes the place of the row's repair bar, with the same
            // start and length.
            selection.push_back({"Glow", 0.5f, c.fRemoved});
        }
        ExpectSpans(RowGauge(3), row);
        ASSERT_NE(m_pRepairs->GetSelectionGauge(), nullptr);
        ExpectSpans(*m_pRepairs->GetSelectionGauge(), selection);
        // State bar and glow share one colour, taken from the damage left after the repair and not
        // from the current damage. Without a repair the two are equal, hence kFalloffHalf in the
        // first case.
        ExpectColor(m_pRepairs->GetSelectionStateBar()->GetColor(), c.selection, kHudColorTolerance, "state bar");
        ExpectColor(m_pRepairs->GetGlowPanel()->GetColor(), c.selection, kHudColorTolerance, "glow");
    }
    ExpectSpans(RowGauge(0), {{"StateBar", 0.f, 1.f}}); // intact, no repair
    EXPECT_EQ(m_pRepairs->GetSelectionGauge()->GetParent(),
              m_pRepairs->GetSelectionNode()->GetChild("Contenu.Jauge_Reparation.EtatPiece"));
    // The tint is carried by the panel's colour checked above; the material's own glow colour is
    // still white after all the cases.
    Math::Vector4 vGlow;
    ASSERT_TRUE(m_pRepairs->GetGlowMaterial()->GetDefinition().GetVector(StringId("g_vGlowColor"), vGlow));
    EXPECT_EQ(vGlow, Math::Vector4(1.f, 1.f, 1.f, 1.f));
    const Graphics::MaterialTextureSlot* pDiffuse = m_pRepairs->GetGlowMaterial()->FindTextureSlot(StringId("DiffuseMap"));
    ASSERT_NE(pDiffuse, nullptr);
    EXPECT_NE(pDiffuse->pTexture, nullptr) << "the white texture is in the slot";
}

TEST_F(RepairScreenHudTest, TheTimelineLinesUpTheRepairsAndLightsTheSelectedOne)
{
    ASSERT_EQ(Declare(Declaration(kTimes)), 0);
    m_pRepairs->SetDamage(0, 1.f);
    m_pRepairs->SetDamage(2, 1.f);
    Choose(0, 2); // 45 minutes
    Choose(2, 1); // 7.5 minutes: 52.5 in all
    Graphics::HudStack* pTimeline = m_pRepairs->GetTimelineStack();
    ASSERT_NE(pTimeline, nullptr);
    EXPECT_EQ(pTimeline->GetName(), "RepairHudStack");
    EXPECT_EQ(pTimeline->GetParent(), m_pRepairs->GetTimeline()->GetChild("Jauges"));
    // The gauge's full width stands for 60 minutes: 45 / 60 = 0.75 and 7.5 / 60 = 0.125. The
    // gearbox block starts where the engine block ends, and parts without a repair get no block.
    ExpectSpans(*pTimeline, {{"Engine", 0.f, 0.75f}, {"Gearbox", 0.75f, 0.125f}});
    const Math::Color kGrey(0.0667f, 0.0667f, 0.0667f, 1.f);
    const Math::Color kGreen(141.f / 255.f, 199.f / 255.f, 45.f / 255.f, 1.f);
    struct Case {
        int iSelected;
        Math::Color engine, gearbox;
    };
    // The selection goes to one block and then to the other, which shows that the block left
    // behind turns grey again and that the light is not merely added to the new one.
    for (const Case& c : {Case{2, kGrey, kGreen}, Case{0, kGreen, kGrey}}) {
        SCOPED_TRACE(c.iSelected);
        Select(c.iSelected);
        ExpectColor(pTimeline->GetChildren()[0]->GetColor(), c.engine, kHudColorTolerance, "engine block");
        ExpectColor(pTimeline->GetChildren()[1]->GetColor(), c.gearbox, kHudColorTolerance, "gearbox block");
    }

    // the total: the warning icon in red beyond the free time, the repair icon in blue within it
    struct Total {
        int iGearboxLevel;
        const char* pIcon;
        Math::Color color;
        const char* pMinutes;
    };
    // The two cases lie on either side of the limit. 45 + 7.5 = 52.5 is shown as 52, the half
    // minute dropped, and counts as beyond. Exactly 45 of 45 still counts as within the free time.
    const Total totals[] = {{1, "Icone_Attention", {1.f, 0.f, 0.f, 1.f}, " 52/45'"},
                            {-1, "Icone_Reparation", {13.f / 255.f, 42.f / 255.f, 109.f / 255.f, 1.f}, " 45/45'"}};
    for (const Total& t : totals) {
        SCOPED_TRACE(t.pIcon);
        // Level -1 takes the gearbox repair back, so the second case also shows that the total and
        // its icon return from the warning state.
        Choose(2, t.iGearboxLevel);
        Graphics::HudStack* pTotal = m_pRepairs->GetTotalStack();
        ASSERT_NE(pTotal, nullptr);
        EXPECT_EQ(pTotal->GetName(), "TotalTimeStack");
        EXPECT_EQ(pTotal->GetParent(), m_pRepairs->GetTimeline()->GetChild("Total"));
        ASSERT_EQ(pTotal->GetChildren().size(), 3u);
        EXPECT_EQ(pTotal->GetChildren()[0]->GetName(), "Background");
        EXPECT_EQ(pTotal->GetChildren()[1]->GetName(), t.pIcon);
        // Compares the node itself and not its name: the label the screen hands out has to be the
        // one placed in the stack.
        EXPECT_EQ(pTotal->GetChildren()[2].Get(), m_pRepairs->GetTotalLabel());
        ExpectColor(pTotal->GetColor(), t.color, kHudColorTolerance, "total");
        const std::string sTotal = m_pRepairs->GetTotalLabel()->GetTextUtf8();
        // Searches within the label, which may hold more text. The leading space in the expected
        // text keeps a longer number, such as 145/45', from matching 45/45'.
        EXPECT_NE(sTotal.find(t.pMinutes), std::string::npos) << sTotal;
        EXPECT_EQ(pTotal->GetChild("Background.BackgroundLeft")->GetBlendMode(), 2);
    }
}

TEST_F(RepairScreenHudTest, EachRowShowsItsPartsIconAndTheSelectionItsDescription)
{
    Select(4);
    // One name from kParts identifies both the icon's skin and the part's car segment, so this
    // also holds the rows to the order of that table.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        Graphics::HudNode* pPiece = m_pRepairs->GetCell(i + 1)->GetChild("Contenu.Piece");
        ASSERT_NE(pPiece, nullptr);
        ASSERT_EQ(pPiece->GetChildren().size(), 1u);
        // The skin name is read through HudPanel, so a child of another node type fails here
        // instead of being compared.
        const auto* pIcon = dynamic_cast<const Graphics::HudPanel*>(pPiece->GetChildren().front().Get());
        ASSERT_NE(pIcon, nullptr);
        EXPECT_EQ(pIcon->GetSkinName(), RepairTest::kParts[i]);
        EXPECT_EQ(m_pRepairs->GetEntries()[static_cast<size_t>(i)].m_pSegment->GetName(), RepairTest::kParts[i]);
    }
    ASSERT_NE(m_pRepairs->GetDescriptionLabel(), nullptr);
    EXPECT_EQ(m_pRepairs->GetDescriptionLabel()->GetName(), "RepairDesc");
    EXPECT_EQ(m_pRepairs->GetDescriptionLabel()->GetText(),
              Core::LocaleManager::GetInstance()->GetString16(m_pRepairs->GetEntries()[4].m_iDesc));
    // The comparison above would also hold if both texts were empty, so an entry without a
    // description has to be caught separately.
    EXPECT_FALSE(m_pRepairs->GetDescriptionLabel()->GetText().empty());
}

// Sets up a valid declaration with a chosen repair, then feeds in declarations with one flaw each.
// Every one has to fail with its own message and leave the earlier state as it was.
TEST_F(RepairScreenHudTest, WhatTheScreenCannotShowIsRefusedWithItsReason)
{
    ASSERT_EQ(Declare(Declaration(kTimes)), 0);
    m_pRepairs->SetDamage(0, 1.f);
    Choose(0, 1);
    // Replaces the first occurrence only. The text searched for must occur in the declaration:
    // otherwise find gives npos and replace throws std::out_of_range.
    auto with = [](const char* pFrom, const char* pTo) {
        std::string s = Declaration(kTimes);
        s.replace(s.find(pFrom), std::string(pFrom).size(), pTo);
        return s;
    };
    struct Case {
        const char* pWhat;
        std::string sText;
        const char* pMessage;
    };
    // In floating point 1/0 is infinity and 0/0 is not a number. A test for negative values alone
    // lets both through, since every ordered comparison with a NaN is false.
    const Case cases[] = {
        {"a mesh the car does not show", with("{ \"MESH_Tyres\" }", "{ \"MESH_Tyres\", \"MESH_Exhaust\" }"),
         "names the mesh 'MESH_Exhaust'"},
        {"a negative time", with("{ 10.000000, 20.000000", "{ -10.000000, 20.000000"), "no valid 'RepairTimes'"},
        {"an endless time", with("{ 10.000000, 20.000000", "{ 1/0, 20.000000"), "no valid 'RepairTimes'"},
        {"an undefined skill ratio", with("{ 1.0, 1.0, 1.0 }", "{ 0/0, 1.0, 1.0 }"), "no valid 'SkillRatios'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pWhat);
        // A fresh capture for each case, so a message logged for an earlier one cannot satisfy
        // this check.
        Core::LogCapture log;
        EXPECT_EQ(Declare(c.sText), QorRepairSubMenu::kFailure);
        EXPECT_TRUE(log.Contains(c.pMessage, Core::LOG_ERROR));
        EXPECT_EQ(m_pRepairs->GetRepairLevel(0), 1) << "the screen keeps what it had";
        EXPECT_FLOAT_EQ(m_pRepairs->GetRepairTime(0, 1), 30.f);
        // The engine is still wrecked with its level 1 repair: a state bar of length 0 and a
        // repair bar of 0.6 from the left edge. The empty state bar stays in the stack as its
        // first child.
        ExpectSpans(RowGauge(0), {{"StateBar", 0.f, 0.f}, {"RepairBar", 0.f, 0.6f}});
    }

    // a list whose rows have no place for the gauges
    Graphics::FlashRendererPtr pPlainList(new Graphics::FlashRenderer());
    // The scene has to load correctly, so that the refusal below comes from the missing gauge
    // place and not from a missing file.
    ASSERT_EQ(pPlainList->CreateFromFile("DATA:/GUI_QOR5/FLASH/MENUS/NAVIGATION_LISTE.FLS"), 0);
    Core::LogCapture log;
    // A second screen is created here, which leaves the fixture's own screen out of the failed
    // creation.
    QorRepairSubMenu other;
    EXPECT_EQ(other.Create(m_pOwner.get(), pPlainList.Get()), QorRepairSubMenu::kFailure);
    EXPECT_TRUE(log.Contains("has no 'Contenu.Jauge_Reparation.EtatPiece'", Core::LOG_ERROR));
}

// The repair car of the service park's level, built from the level file.
class RepairCarTest : public RepairScreenHudTest {
protected:
    // The base fixture comes first because it provides the screen. The component types must be
    // registered before BuildCar creates an actor that uses them. Only the car's description is
    // kept; each test builds the actor itself, under a name of its choice.
    void SetUp() override
    {
        RepairScreenHudTest::SetUp();
        GameServices::ObjectFactory::ResetInstance();
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        GameServices::RegisterComponent<GameServices::Mesh>(pFactory);
        GameServices::RegisterComponent<GameServices::AnimAutomate>(pFactory);
        std::vector<GameServices::ActorDesc> level;
        ASSERT_EQ(Game::LevelFile::ReadLevel(kServiceParkLevel, level), 0);
        for (const GameServices::ActorDesc& desc : level)
            if (desc.name == StringId(QorRepairSubMenu::kRepairCarActor))
                m_carDesc = desc;
        // Without a match the description keeps its default name, so comparing the name is enough
        // to tell whether the loop found the car.
        ASSERT_EQ(m_carDesc.name, StringId(QorRepairSubMenu::kRepairCarActor)) << "the level has the repair car";
    }
    // The factory, the shared materials and the scene outlive a single test, so they are emptied
    // here or the next test would find this car's state. The base fixture is torn down last, the
    // reverse of SetUp.
    void TearDown() override
    {
        GameServices::ObjectFactory::ResetInstance();
        Graphics::ClearSharedMaterials();
        Graphics::Scene::GetInstance().Reset();
        RepairScreenHudTest::TearDown();
    }
    // Works on a copy of the description, so the renaming does not reach m_carDesc. The name
    // decides whether the screen takes the actor for its repair car. Also sets m_pCar, and gives
    // null when the actor has no mesh component.
    Graphics::GraphNode* BuildCar(const char* pName)
    {
        GameServices::ActorDesc desc = m_carDesc;
        desc.name = StringId(pName);
        GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
        m_pCar = pFactory->CreateActorFromDesc(desc);
        GameServices::CreationDesc creation;
        EXPECT_EQ(pFactory->PostObjectInitActor(*m_pCar, creation), 0);
        GameServices::Mesh* pMesh = GameServices::GetComponent<GameServices::Mesh>(m_pCar);
        return pMesh ? pMesh->GetModelNodes() : nullptr;
    }
    // Looks below m_pModel, so a test must store BuildCar's result there first. Gives null for an
    // unknown name and for a node that is not a mesh.
    Graphics::Mesh* Mesh(const char* pName) const
    {
        return dynamic_cast<Graphics::Mesh*>(m_pModel->FindChildNode(StringId(pName)));
    }
    // Starts from -1 in every component, a value no case expects, so a parameter missing from the
    // material cannot pass for a real colour. Reads the mesh's first material only.
    Math::Vector4 Vector(const char* pMesh, const char* pParam) const
    {
        Math::Vector4 v(-1.f, -1.f, -1.f, -1.f);
        EXPECT_TRUE(Mesh(pMesh)->GetMaterial(0)->GetDefinition().GetVector(StringId(pParam), v)) << pParam;
        return v;
    }
    float Float(const char* pMesh, const char* pParam) const
    {
        float f = -1.f;
        EXPECT_TRUE(Mesh(pMesh)->GetMaterial(0)->GetDefinition().GetFloat(StringId(pParam), f)) << pParam;
        return f;
    }

    GameServices::ActorDesc m_carDesc;
    GameServices::Actor* m_pCar = nullptr;
    Graphics::GraphNode* m_pModel = nullptr;
};

// Takes red, green and blue from a scale stop and replaces its alpha. The stops are opaque, while
// the selected body is expected at 0.6.
Math::Vector4 V(const Math::Color& c, float fAlpha) { return Math::Vector4(c.r, c.g, c.b, fAlpha); }

// Material vectors are compared to 1e-5, closer than the HUD colours, whose 8-bit channels need
// about 0.002.
void ExpectVector(const Math::Vector4& actual, const Math::Vector4& expected, const char* pWhat)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << pWhat;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << pWhat;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << pWhat;
    EXPECT_NEAR(actual.w, expected.w, 1e-5f) << pWhat;
}

// Follows damage and selection through to the materials of the car's meshes and the mechanics'
// animation. The car is built before Start, which is when the screen gives the meshes materials of
// their own.
TEST_F(RepairCarTest, PartsShowTheirDamageAndTheSelectedPartIsLit)
{
    m_pModel = BuildCar(QorRepairSubMenu::kRepairCarActor);
    ASSERT_NE(m_pModel, nullptr);
    for (const StringId& mesh : m_pRepairs->GetMenuMeshes().m_aMeshes)
        ASSERT_NE(Mesh(mesh.c_str()), nullptr) << "the car has every mesh the screen names: " << mesh.c_str();
    ASSERT_EQ(m_pRepairs->Start(), 0);
    // In the level's model the meshes share one material. Without separate copies, colouring the
    // engine would colour the radiator and the body as well.
    EXPECT_NE(Mesh("ENGINE")->GetMaterial(0), Mesh("RADIATOR")->GetMaterial(0)) << "each part mesh its own";

    m_pRepairs->SetDamage(0, 0.5f); // the engine, fully mended by the medium repair
    m_pRepairs->SetDamage(7, 0.8f); // the bodywork, half left after the fast one
    Choose(0, 1);
    Choose(7, 0);
    struct Case {
        int iSelected;
        const char* pMesh;
        Math::Vector4 color, falloff;
        // Set to 1 only on the body's meshes while the bodywork is selected. For the engine mesh
        // the selection shows in IsSubSelected, and this value stays 0.
        float fSelected;
        float fSubSelected; // below 0: not set on this mesh
        Math::Vector4 color3, falloff3;
        const char* pAnimation;
    };
    const Math::Vector4 kUnset(0.f, 0.f, 0.f, 1.f); // as the material file declares them
    // Level 1 can remove 0.6, so the engine goes from 0.5 to 0: Color is the intact stop and
    // Color3 the half one. Level 0 removes 0.3, so the bodywork goes from 0.8 to 0.5, the half
    // stop. RADIATOR carries the engine's colours even while part 7 is selected, because it
    // belongs to that part. TYRE_FL is undamaged, so both its pairs are intact.
    const Case cases[] = {
        // the selected body: the colours of its damage left, seen through
        {7, "BODY", V(kDamageHalf, 0.6f), V(kFalloffHalf, 0.6f), 1.f, -1.f, kUnset, kUnset, "Idle"},
        {7, "BONNET", V(kDamageHalf, 0.6f), V(kFalloffHalf, 0.6f), 1.f, -1.f, kUnset, kUnset, "Idle"},
        // another part selected: the body is a faint shell
        {0, "BODY", {0.f, 0.f, 0.f, 0.1f}, {0.f, 0.f, 0.f, 2.f}, 0.f, -1.f, kUnset, kUnset, "Repair_Engine"},
        // a part: its damage after the repair, and before it
        {0, "ENGINE", V(kDamage0, 1.f), V(kFalloff0, 1.f), 0.f, 1.f, V(kDamageHalf, 1.f), V(kFalloffHalf, 1.f),
         "Repair_Engine"},
        {7, "RADIATOR", V(kDamage0, 1.f), V(kFalloff0, 1.f), 0.f, 0.f, V(kDamageHalf, 1.f), V(kFalloffHalf, 1.f),
         "Idle"},
        {0, "TYRE_FL", V(kDamage0, 1.f), V(kFalloff0, 1.f), 0.f, 0.f, V(kDamage0, 1.f), V(kFalloff0, 1.f),
         "Repair_Engine"},
    };
    // All cases share one car, and the selection goes from 7 to 0, back to 7 and to 0 again. A
    // value that is set on selection but not taken back afterwards fails in a later case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pMesh) + " with part " + std::to_string(c.iSelected) + " selected");
        Select(c.iSelected);
        ExpectVector(Vector(c.pMesh, "Color"), c.color, "Color");
        ExpectVector(Vector(c.pMesh, "ColorFalloff"), c.falloff, "ColorFalloff");
        EXPECT_FLOAT_EQ(Float(c.pMesh, "IsSelected"), c.fSelected);
        if (c.fSubSelected >= 0.f) {
            EXPECT_FLOAT_EQ(Float(c.pMesh, "IsSubSelected"), c.fSubSelected);
        }
        ExpectVector(Vector(c.pMesh, "Color3"), c.color3, "Color3");
        ExpectVector(Vector(c.pMesh, "ColorFalloff3"), c.falloff3, "ColorFalloff3");
        EXPECT_TRUE(Mesh(c.pMesh)->IsVisible());
        EXPECT_FALSE(Mesh("WINDOWS")->IsVisible()) << "no part shows the windows";
        const auto* pAutomate = GameServices::GetComponent<GameServices::AnimAutomate>(m_pCar);
        ASSERT_NE(pAutomate, nullptr);
        ASSERT_NE(pAutomate->GetAutomate()->GetCurrentOrder(0), nullptr);
        EXPECT_EQ(pAutomate->GetAutomate()->GetCurrentOrder(0)->GetState(), StringId(c.pAnimation));
        // The state's name alone would match even if the level had no animation for it. A last
        // frame above 0 shows that there are frames to play.
        EXPECT_GT(pAutomate->GetAutomate()->GetStateLastFrame(StringId(c.pAnimation)), 0) << "the level animates it";
    }
}

TEST_F(RepairCarTest, WithoutTheRepairCarNothingIsTouched)
{
    m_pModel = BuildCar("Car_Parked"); // a car of the same model that is not the repair car
    ASSERT_NE(m_pModel, nullptr);
    // Taken before Start, so that the comparisons below can tell whether the screen has swapped
    // the material.
    const Graphics::Material* pShared = Mesh("ENGINE")->GetMaterial(0);
    // A level without the repair car is no error: Start still succeeds.
    EXPECT_EQ(m_pRepairs->Start(), 0);
    m_pRepairs->SetDamage(7, 1.f);
    Choose(7, 2);
    Select(7);
    EXPECT_EQ(Mesh("ENGINE")->GetMaterial(0), pShared) << "no copies made";
    // The same pointer as for the engine, which also shows that the model's meshes share a
    // material until the screen makes copies.
    EXPECT_EQ(Mesh("BODY")->GetMaterial(0), pShared);
    EXPECT_FLOAT_EQ(Float("BODY", "IsSelected"), 0.f);
    ExpectVector(Vector("BODY", "Color"), {0.f, 0.f, 0.f, 1.f}, "Color");
    EXPECT_TRUE(Mesh("WINDOWS")->IsVisible());
    EXPECT_EQ(GameServices::GetComponent<GameServices::AnimAutomate>(m_pCar)->GetAutomate()->GetCurrentOrder(0),
              nullptr);
    EXPECT_EQ(m_pRepairs->GetRepairLevel(7), 2) << "the screen itself still works";
}

// The service park's level has a camera for the screen and for every part the screen shows:
// the view follows the selection from one part of the repair car to the next.
TEST_F(RepairCarTest, TheLevelHasACameraForTheScreenAndEveryPart)
{
    // SetUp kept only the car's description, so the level is read again for its other actors.
    std::vector<GameServices::ActorDesc> level;
    ASSERT_EQ(Game::LevelFile::ReadLevel(kServiceParkLevel, level), 0);
    // The name alone is not enough: the actor must also carry a fixed camera component. An actor
    // of that name without one does not end the search.
    auto cameraNamed = [&level](StringId name) {
        for (const GameServices::ActorDesc& desc : level)
            if (desc.name == name)
                for (const auto& component : desc.components)
                    if (component.typeName == StringId("QMUCameraFixed"))
                        return true;
        return false;
    };
    // The qualified call runs the base class's version and bypasses any override in
    // QorRepairSubMenu. The plain call in the loop below gives the camera for the selected part.
    const StringId screenCamera = m_pRepairs->QorNavigationSubmenu::GetWantedCamera(); // the declaration's own
    EXPECT_TRUE(cameraNamed(screenCamera)) << screenCamera.c_str();
    for (int i = 0; i < QorRepairSubMenu::kPartCount; ++i) {
        Select(i);
        EXPECT_TRUE(cameraNamed(m_pRepairs->GetWantedCamera())) << m_pRepairs->GetWantedCamera().c_str();
    }
}

} // namespace
