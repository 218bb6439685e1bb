#pragma once
// Shared set-up of the profile tests: a game-engine object that records the achievements
// raised through its hook, the race manager over the sample game data, and a fresh temp
// user folder per test.
#include <gtest/gtest.h>

#include "tests/support/MakeRaceManager.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/app/QorGameEngine.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "platform/audio/AudioDriver.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/input/InputManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/lua/LuaScript.h"

namespace ProfileTest {

// Records every achievement raised through the game-engine object's hook and forwards it
// to the profile, as the game's own hook does.
class RecordingEngine : public QorGameEngine {
public:
    void UnlockAchievement(int iUser, int iId) override
    {
        aRaised.push_back(iId);
        if (QorProfile* pProfile = QorProfile::Get())
            pProfile->UnlockAchievement(iUser, iId);
    }
    std::vector<int> aRaised;
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Brenmor::Core::LuaScript::ResetInstance();
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(std::string(QOR_SOURCE_DIR) + "/data");
        Brenmor::Input::InputManager::ResetInstance();
        Brenmor::Audio::AudioDriver::ResetInstance(true);
        Brenmor::Game::MessageBoxManager::ResetInstance();
        Brenmor::Core::LocaleManager::ResetInstance();
        const auto* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::filesystem::temp_directory_path() /
                   ("qor_qorprofile_" + std::to_string(::getpid()) + "_" + pInfo->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        m_pRaceManager.Reset();
        QorRaceManager::s_pSingletonInstance = nullptr;
        std::filesystem::remove_all(m_folder);
    }

    // The race manager over the sample game data.
    QorRaceManager* MakeRaceManager()
    {
        m_pRaceManager = TestSupport::MakeRaceManager();
        return m_pRaceManager.Get();
    }

    // A profile in the test's user folder, handed to the engine when there is one.
    QorProfile* MakeProfile(QorGameEngine* pEngine)
    {
        auto pProfile = std::make_unique<QorProfile>();
        pProfile->SetUserFolder(m_folder.string());
        QorProfile* pRaw = pProfile.get();
        pEngine->SetProfile(std::move(pProfile));
        return pRaw;
    }

    std::filesystem::path m_folder;
    Brenmor::StrongPtr<QorRaceManager> m_pRaceManager;
};

inline std::vector<uint8_t> SavedBytes(QorProfile& profile)
{
    const auto* pData = static_cast<const uint8_t*>(profile.GetGameData());
    return std::vector<uint8_t>(pData, pData + profile.GetGameDataSize());
}

inline uint32_t U32At(const std::vector<uint8_t>& a, size_t uOffset)
{
    return a[uOffset] | a[uOffset + 1] << 8 | a[uOffset + 2] << 16 | static_cast<uint32_t>(a[uOffset + 3]) << 24;
}

} // namespace ProfileTest
