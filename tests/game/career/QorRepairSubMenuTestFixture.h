/*
 * Builds repair declarations as Lua text and sets up a live repair screen to try them on. Entry
 * writes one part and Declaration joins the parts into the RepairMenu table, optionally with one
 * part spoiled. Fixture starts the menu services, creates the screen, and its Declare runs such a
 * text and has the screen read it. Tests then act through Choose, let the GUI advance with Settle
 * and look for message boxes with Popped.
 */
#pragma once
// The repair screen over the sample data: created as the service park creates it, on the
// shared navigation scene's list, with the game's declaration; declarations of the tests'
// own times replace it where a test needs round numbers.
#include "game/career/QorRepairSubMenu.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/sound/QorMenuSoundPlayer.h"
#include "platform/audio/AudioDriver.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/lua/LuaScript.h"
#include "support/CountingCallback.h"
#include "support/MenuServices.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace RepairTest {

using namespace Brenmor;

// Minutes of a fast, medium and full repair for each part, in part order.
using Times = std::array<std::array<float, 3>, 8>;

// Part 0 fills the free time with its full repair, part 1 adds whole minutes, part 2 a
// second (1/60 minute), a half quarter-hour or a quarter-hour.
const Times kTimes = {{{15.f, 30.f, 45.f},
                       {1.f, 2.f, 3.f},
                       {1.f / 60.f, 7.5f, 15.f},
                       {10.f, 20.f, 30.f},
                       {10.f, 20.f, 30.f},
                       {10.f, 20.f, 30.f},
                       {10.f, 20.f, 30.f},
                       {10.f, 20.f, 30.f}}};

// Indexed by part number, so the order must match the values of QorRepairType. The same names also
// form the mesh and camera names.
const char* const kParts[] = {"Engine", "Steering", "Gearbox", "Brakes", "Tyres", "Suspension", "Electronics", "Bodywork"};

// A key equal to sOmit is left out. A given pType replaces the repair type only, so the meshes and
// the camera still belong to iPart and just the type is wrong.
inline std::string Entry(int iPart, const std::array<float, 3>& times, const std::string& sOmit = "",
                         const char* pType = nullptr)
{
    std::string s = "{ ";
    auto add = [&](const std::string& sKey, const std::string& sValue) {
        if (sKey != sOmit)
            s += sKey + " = " + sValue + ", ";
    };
    add("Name", std::to_string(291 + iPart));
    add("Desc", std::to_string(324 + iPart));
    add("RepairType", std::string("QorRepairType.") + (pType ? pType : kParts[iPart]));
    add("RepairTimes", "{ " + std::to_string(times[0]) + ", " + std::to_string(times[1]) + ", " +
                           std::to_string(times[2]) + " }");
    add("SkillRatios", "{ 1.0, 1.0, 1.0 }");
    add("Meshes", std::string("{ \"MESH_") + kParts[iPart] + "\" }");
    add("Camera", std::string("\"CAM_") + kParts[iPart] + "\"");
    // The last field leaves a comma before the brace, which Lua allows in a table.
    return s + "}";
}

// A declaration of the given entries (all eight by default).
inline std::string Declaration(const Times& times, int iBrokenPart = -1, const std::string& sOmit = "",
                               const char* pType = nullptr, int iParts = 8)
{
    // Omissions and a replaced type apply to iBrokenPart alone; the default -1 matches no part.
    // iParts may not exceed 8, the size of times and kParts. The menu's own mesh list keeps all
    // eight names even when fewer entries follow.
    std::string s = "RepairMenu = { Camera = \"CAM_REPAIR\", Meshes = { ";
    for (const char* pPart : kParts)
        s += std::string("\"MESH_") + pPart + "\", ";
    s += "}, RepairData = { ";
    for (int i = 0; i < iParts; ++i)
        s += (i == iBrokenPart ? Entry(i, times[static_cast<size_t>(i)], sOmit, pType)
                               : Entry(i, times[static_cast<size_t>(i)])) + ", ";
    return s + "} }";
}

class Fixture : public ::testing::Test {
public:
    void SetUp() override
    {
        m_pRaces = TestSupport::MakeMenuServicesOnSampleData();
        // The declarations name their types through QorRepairType, so the enumerations must be in
        // Lua before any such text runs.
        QorPublishLuaEnumerations();
        Audio::AudioDriver::ResetInstance(true);
        QorMenuSoundPlayer::s_pInstance = &m_sounds;
        // The list node comes from these resources, so they are loaded before GetListNode. If an
        // assertion fails here, googletest skips the test body but still calls TearDown.
        ASSERT_EQ(QorNavigationMenu::InitFlashResources(), 0);
        m_pOwner = std::make_unique<QorNavigationMenu>();
        m_pList = QorNavigationMenu::GetListNode();
        ASSERT_NE(m_pList, nullptr);
        m_pRepairs = std::make_unique<QorRepairSubMenu>();
        ASSERT_EQ(m_pRepairs->Create(m_pOwner.get(), m_pList), 0) << "the game's own declaration";
        // The counters are fixture members held by reference, so the screen must not outlive the
        // fixture.
        m_pRepairs->SetCallbacks(TestCounter(m_iValidated), nullptr, TestCounter(m_iCancelled), nullptr);
        m_pRepairs->SetMechanic(0, 1.f);
    }
    void TearDown() override
    {
        Game::MessageBoxManager::GetInstance()->HideMessageBox();
        // Taken down in reverse order: the screen was created on the owner and the list, so it
        // goes before the owner and the shared scene.
        m_pRepairs.reset();
        m_pOwner.reset();
        QorNavigationMenu::ReleaseFlashResources();
        // The static pointer refers to a member of this fixture, which is destroyed after each
        // test.
        QorMenuSoundPlayer::s_pInstance = nullptr;
        Audio::AudioDriver::ResetInstance(true);
        TestSupport::ReleaseMenuServices(m_pRaces);
    }
    static CallbackPtr TestCounter(int& iCount) { return CallbackPtr(new TestSupport::CountingCallback(iCount)); }
    // Returns the result of ReadDeclaration, so a test can expect a refusal; a Lua error is
    // reported separately.
    int Declare(const std::string& sText)
    {
        EXPECT_EQ(Core::LuaScript::GetInstance()->DoString(sText.c_str()), 0);
        return m_pRepairs->ReadDeclaration();
    }
    static void Settle()
    {
        // Ten updates of 0.5 let openings, closings and answers run their course before a test
        // checks them.
        for (int i = 0; i < 10; ++i)
            QMUGuiManager::GetInstance()->Update(0.5f);
    }
    void Choose(int iPart, int iLevel)
    {
        // SetRepairLevel acts on the selected part, so the selection comes first, and it stays on
        // iPart afterwards.
        m_pRepairs->SetSelection(iPart);
        m_pRepairs->SetRepairLevel(iLevel);
    }
    static bool Popped(const char* pBox)
    {
        return Game::MessageBoxManager::GetInstance()->IsMessagePoped(StringId(pBox));
    }

    StrongPtr<QorRaceManager> m_pRaces;
    QorMenuSoundPlayer m_sounds;
    std::unique_ptr<QorNavigationMenu> m_pOwner;
    Graphics::HudNode* m_pList = nullptr; // the shared navigation scene's "Liste"
    std::unique_ptr<QorRepairSubMenu> m_pRepairs;
    int m_iValidated = 0;
    int m_iCancelled = 0;
};

} // namespace RepairTest
