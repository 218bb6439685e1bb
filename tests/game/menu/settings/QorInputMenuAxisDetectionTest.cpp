// The controls screen's steering-wheel calibration, step by step as a player goes through
// it: the device moved to be found, prompts answered (yes validates, no skips), a wheel
// button validating, pedals pressed; the configuration kept and written to the user's device
// file, or discarded; an existing configuration overwritten and restored; a full list.
#include "tests/game/menu/settings/QorInputMenuTestFixture.h"

#include "platform/core/Log.h"
#include "platform/engine/UserInputDeviceFile.h"
#include "platform/locale/LocaleManager.h"

using namespace Brenmor;
using namespace InputMenuTesting;
using Step = QorAxisDetectionStep;

namespace {

constexpr int kSteeringControl = 128;
constexpr int kAcceleratorControl = 130;
constexpr int kFullPress = 32767; // the device's 16-bit maximum

class AxisDetectionTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // the English texts: the labels are read as the player sees them
        ASSERT_EQ(Core::LocaleManager::GetInstance()->LoadText("DATA:/LOCALISATION/LOCALISATION_%LOCALE%.PLOC", "EN"), 0);
        // the engine's user folder, where the device file goes
        Game::GameEngine::CoreInitDesc desc;
        m_sUserFolder = m_folder.string();
        desc.pUserFolder = m_sUserFolder.c_str();
        ASSERT_EQ(m_pEngine->Game::GameEngine::CreateCoreManagers(desc), 0);
    }

    // The detection screen, its first prompt shown.
    void StartDetection()
    {
        OpenMenu();
        ASSERT_TRUE(SelectItem(QorInputMenu::eItemAxisDetection));
        m_pMenu->Validate();
        Frames(1);
        ASSERT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeAxisDetection);
        ASSERT_EQ(m_pMenu->GetAxisDetectionStep(), Step::E_AXIS_DETECTION_START);
        ASSERT_EQ(TopBox(), "StartAxisDetection");
    }
    // Runs frames until the box is shown (at most two seconds).
    void WaitForBox(const char* pBox)
    {
        for (int i = 0; i < 20 && TopBox() != pBox; ++i)
            Frame();
        ASSERT_EQ(TopBox(), pBox);
    }
    void Answer(bool bYes)
    {
        ASSERT_EQ(Boxes().AnswerTopMessageBox(bYes), 0);
        Frames(1);
    }
    std::string Label(int iIndex) const
    {
        Graphics::HudTextLabel* pLabel = m_pMenu->GetAxisLabel(iIndex);
        return pLabel ? pLabel->GetTextUtf8() : "<none>";
    }
    std::string DeviceFile() const { return (m_folder / Game::UserInputDeviceFile::kFileName).string(); }

    std::string m_sUserFolder;
};

} // namespace

TEST_F(AxisDetectionTest, AWheelInAHighSlotIsCalibratedKeptWrittenAndReadBack)
{
    for (int iSlot : {9, 10}) {
        SCOPED_TRACE(iSlot);
        QMUGuiManager::GetInstance()->CloseAllMenus();
        Driver().RemoveAllControllers();
        Driver().Clear();
        std::filesystem::remove(DeviceFile());
        ASSERT_EQ(Driver().AddController(kWheel, "Main wheel", 7), 7); // its buttons validate
        ASSERT_EQ(Driver().AddController(kWheel, "Pedal set", iSlot), iSlot);
        const uint32_t uGuid = Driver().GetControllerInfo(iSlot)->uGuid;
        StartDetection();

        // the device to calibrate is the one that moves
        Driver().SetControlValue(iSlot, kSteeringControl, 20000);
        Frames(1);
        EXPECT_EQ(m_pMenu->GetDetectionSlot(), iSlot);
        EXPECT_EQ(m_pMenu->GetDetectionGuid(), uGuid);
        EXPECT_EQ(Label(0), "Device: Pedal set");
        Driver().SetControlValue(iSlot, kSteeringControl, 0);
        WaitForBox("SteeringDetectionLeft");

        // no: the steering is skipped, straight on to the accelerator
        Answer(false);
        WaitForBox("AcceleratorDetection");
        EXPECT_EQ(m_pMenu->GetAxisDetectionStep(), Step::E_AXIS_DETECTION_ACCELERATION);
        EXPECT_EQ(Label(1), "Steering: skipped");

        // yes without a move: the step stays and says so
        {
            Core::LogCapture log;
            Answer(true);
            EXPECT_TRUE(log.Contains("AXIS DETECTION : No changes detected for axis E_AXIS_ACCELERATOR"));
        }
        EXPECT_EQ(m_pMenu->GetAxisDetectionStep(), Step::E_AXIS_DETECTION_ACCELERATION);
        EXPECT_EQ(TopBox(), "AcceleratorDetection"); // asked again

        // the pedal fully pressed, then a wheel button instead of yes
        Driver().SetControlValue(iSlot, kAcceleratorControl, kFullPress);
        Frames(1);
        EXPECT_EQ(Label(2), "Accelerator: 100%");
        Press(kWheel, 3, 7);
        EXPECT_EQ(m_pMenu->GetAxisDetectionStep(), Step::E_AXIS_DETECTION_BRAKE);
        Driver().SetControlValue(iSlot, kAcceleratorControl, 0);
        WaitForBox("BrakeDetection");
        Answer(false);
        WaitForBox("ClutchDetection");
        Answer(false);
        WaitForBox("AxisDetectionFinished");

        // kept: written to the device file, the menu back on the device list
        Answer(true);
        EXPECT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeDeviceList);
        EXPECT_EQ(m_pProfile->GetRecord().m_uInputFamily, kWheel);
        ASSERT_TRUE(std::filesystem::exists(DeviceFile()));
        Input::UserInputDeviceConfigs reloaded;
        ASSERT_EQ(reloaded.LoadFromFile(DeviceFile()), 0);
        ASSERT_EQ(reloaded.GetUserDefinedInputDeviceConfigCount(), 1);
        const Input::InputDeviceConfig* pConfig = reloaded.FindUserDefinedInputDeviceConfigForGUID(uGuid);
        ASSERT_NE(pConfig, nullptr);
        ASSERT_EQ(pConfig->GetAxes().size(), 1u);
        EXPECT_EQ(pConfig->GetAxes()[0].iControlId, kAcceleratorControl);
        EXPECT_EQ(pConfig->GetAxes()[0].iDIAxis, Input::DI_AXIS_Z); // control 130 is the joystick's third axis
    }
}

TEST_F(AxisDetectionTest, AWheelInTheFirstFreeSlotIsFoundCalibratedAndItsFileReadBack)
{
    // the input layer puts a wheel in the first free slot: calibration finds it there
    const int iSlot = Driver().AddController(kWheel, "Wheel");
    ASSERT_GE(iSlot, 0);
    ASSERT_NE(iSlot, 7);
    const uint32_t uGuid = Driver().GetControllerInfo(iSlot)->uGuid;
    StartDetection();
    Driver().SetControlValue(iSlot, kSteeringControl, 20000);
    Frames(1);
    EXPECT_EQ(m_pMenu->GetDetectionSlot(), iSlot);
    Driver().SetControlValue(iSlot, kSteeringControl, 0);
    WaitForBox("SteeringDetectionLeft");
    Answer(false);
    WaitForBox("AcceleratorDetection");
    Driver().SetControlValue(iSlot, kAcceleratorControl, kFullPress);
    Frames(1);
    EXPECT_EQ(Label(2), "Accelerator: 100%");
    Press(kWheel, 3, iSlot); // the wheel's own button answers
    Driver().SetControlValue(iSlot, kAcceleratorControl, 0);
    for (const char* pBox : {"BrakeDetection", "ClutchDetection"}) {
        WaitForBox(pBox);
        Answer(false);
    }
    WaitForBox("AxisDetectionFinished");
    Answer(true);

    // written, and what the next start reads back
    ASSERT_TRUE(std::filesystem::exists(DeviceFile()));
    Input::UserInputDeviceConfigs reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(DeviceFile()), 0);
    const Input::InputDeviceConfig* pConfig = reloaded.FindUserDefinedInputDeviceConfigForGUID(uGuid);
    ASSERT_NE(pConfig, nullptr);
    ASSERT_EQ(pConfig->GetAxes().size(), 1u);
    EXPECT_EQ(pConfig->GetAxes()[0].iControlId, kAcceleratorControl);
}

TEST_F(AxisDetectionTest, AnExistingConfigurationAsksAndADiscardRestoresItsAxes)
{
    ASSERT_EQ(Driver().AddController(kWheel, "Wheel", 9), 9);
    const uint32_t uGuid = Driver().GetControllerInfo(9)->uGuid;
    Input::InputDeviceConfig* pExisting = Driver().CreateUserDefinedInputDeviceConfig();
    ASSERT_NE(pExisting, nullptr);
    pExisting->AddGuid(uGuid);
    pExisting->CreateAxis(kSteeringControl, Input::DI_AXIS_X, Input::FILTER_CENTERED);
    pExisting->CreateAxis(131, Input::DI_AXIS_RZ, Input::FILTER_INVERTED);
    const std::vector<Input::InputDeviceAxis> aOldAxes = pExisting->GetAxes();

    for (bool bOverwrite : {false, true}) {
        SCOPED_TRACE(bOverwrite ? "overwritten then discarded" : "not overwritten");
        QMUGuiManager::GetInstance()->CloseAllMenus();
        StartDetection();
        Driver().SetControlValue(9, kSteeringControl, 20000);
        Frames(1);
        Driver().SetControlValue(9, kSteeringControl, 0);
        ASSERT_EQ(TopBox(), "AxisDetectionOverwrite");
        Answer(bOverwrite);
        if (bOverwrite) {
            // a new calibration where every axis is skipped, then discarded
            EXPECT_TRUE(pExisting->GetAxes().empty());
            for (const char* pBox : {"SteeringDetectionLeft", "AcceleratorDetection", "BrakeDetection", "ClutchDetection"}) {
                WaitForBox(pBox);
                Answer(false);
            }
            WaitForBox("AxisDetectionFinished");
            Answer(false);
        }
        EXPECT_EQ(m_pMenu->GetAxisDetectionStep(), Step::E_AXIS_DETECTION_NONE);
        EXPECT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeAxisDetection);
        ASSERT_EQ(Driver().GetUserDefinedInputDeviceConfigCount(), 1);
        ASSERT_EQ(Driver().GetUserDefinedInputDeviceConfigByIndex(0), pExisting);
        ASSERT_EQ(pExisting->GetAxes().size(), aOldAxes.size());
        for (size_t i = 0; i < aOldAxes.size(); ++i) {
            EXPECT_EQ(pExisting->GetAxes()[i].iControlId, aOldAxes[i].iControlId);
            EXPECT_EQ(pExisting->GetAxes()[i].iDIAxis, aOldAxes[i].iDIAxis);
            EXPECT_EQ(pExisting->GetAxes()[i].iFilter, aOldAxes[i].iFilter);
        }
        EXPECT_TRUE(pExisting->HasGuid(uGuid));
        m_pMenu->Cancel(); // leaves the detection
        EXPECT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeDeviceList);
    }
}

TEST_F(AxisDetectionTest, AFullConfigurationListRefusesANewWheelCleanly)
{
    ASSERT_EQ(Driver().AddController(kWheel, "Wheel", 10), 10);
    for (size_t i = 0; i < Input::UserInputDeviceConfigs::kMaxConfigs; ++i) {
        Input::InputDeviceConfig* pConfig = Driver().CreateUserDefinedInputDeviceConfig();
        ASSERT_NE(pConfig, nullptr);
        pConfig->AddGuid(0xF0000000u + static_cast<uint32_t>(i)); // other devices
    }
    StartDetection();
    Core::LogCapture log;
    Driver().SetControlValue(10, kSteeringControl, 20000);
    Frames(12);
    EXPECT_EQ(TopBox(), "AxisDetectionNoConfiguration");
    EXPECT_TRUE(log.Contains("detection abandoned", Core::LOG_ERROR));
    EXPECT_EQ(m_pMenu->GetAxisDetectionStep(), Step::E_AXIS_DETECTION_NONE);
    EXPECT_EQ(Driver().GetUserDefinedInputDeviceConfigCount(),
              static_cast<int>(Input::UserInputDeviceConfigs::kMaxConfigs));
    EXPECT_EQ(Driver().FindUserDefinedInputDeviceConfigForGUID(Driver().GetControllerInfo(10)->uGuid), nullptr);
    // the screen still works: the box answered, the detection left
    Answer(true);
    m_pMenu->Cancel();
    EXPECT_EQ(m_pMenu->GetMode(), QorInputMenu::eModeDeviceList);
}
