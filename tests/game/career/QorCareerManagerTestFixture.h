#pragma once
// A career manager over the sample game data with a profile of its own: a game engine that
// records the achievements it is asked for, the race manager, and records in any state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "game/race/data/TeamData.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/FileSystemController.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/MessageBoxManager.h"
#include "platform/lua/LuaScript.h"
#include "platform/math/Random.h"
#include "support/MakeRaceManager.h"

namespace CareerTest {

constexpr const char* kMainLevel = "DATA:/LEVELS/MAIN/MAIN.PLM";

class RecordingEngine : public Brenmor::Game::GameEngine {
public:
    void UnlockAchievement(int iUser, int iAchievement) override { m_aiAchievements.push_back(iAchievement); }
    std::vector<int> m_aiAchievements;
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ResetOnSampleData();
        Brenmor::Game::MessageBoxManager::ResetInstance();
        Brenmor::Math::SeedEngineRandom(20261214); // the rivals' times and breakdowns alike on every run
        m_pRaceManager = TestSupport::MakeRaceManager();
        m_pRaceManager->m_GameMode = QorGameMode::MODE_CAREER;
        m_engine.SetProfile(std::make_unique<QorProfile>());
        m_engine.SetMainLevelPath(kMainLevel);
        Brenmor::Game::BaseObject::Desc desc;
        desc.name = Brenmor::StringId("QorCareerManager");
        ASSERT_EQ(m_career.Create(nullptr, &desc), 0);
    }
    void TearDown() override
    {
        m_career.Destroy();
        m_engine.SetProfile(nullptr);
        m_pRaceManager.Reset();
        Brenmor::Game::MessageBoxManager::ResetInstance();
        Brenmor::Graphics::ResetResourceManagers();
        Brenmor::Core::FileSystemController::ResetInstance();
        Brenmor::Core::LuaScript::ResetInstance();
    }

    QorSaveRecord& Save() { return QorProfile::Get()->GetRecord(); }
    QorCareerData& Career() { return Save().m_Career; }
    // The first team of a championship in list order, among the teams that race in seasons.
    int FirstTeamOf(int eChampionship) const
    {
        for (int i = 0; i < static_cast<int>(m_pRaceManager->GetTeamCount()) - 4; ++i)
            if (m_pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(i))->m_eCategory == eChampionship)
                return i;
        ADD_FAILURE() << "no team of championship " << eChampionship;
        return 0;
    }
    const TeamData& Team(int iTeam) const { return *m_pRaceManager->GetTeamDataByIndex(static_cast<uint32_t>(iTeam)); }
    const RallyData& Rally(int iRally) const { return *m_pRaceManager->GetRallyDataByIndex(iRally); }
    // A record of a player driving for the team, at a rally and special.
    QorCareerData& Record(QorCareerData& record, int iTeam, uint8_t uState, uint8_t uRally = 0, uint8_t uSpecial = 0)
    {
        record.m_uState = uState;
        record.m_PlayerInfo.m_uNationality = 23;
        record.m_PlayerInfo.m_uReservedSelector = 0;
        record.m_uCurrentRally = uRally;
        record.m_uCurrentSpecial = uSpecial;
        record.m_uWeather = 0;
        record.m_uRestartsUsed = 0;
        record.m_Contract.m_uTeamIndex = static_cast<uint8_t>(iTeam);
        record.m_Contract.m_uMorale = 70;
        record.m_Contract.m_CarState.m_uCarIndex = static_cast<uint8_t>(m_pRaceManager->GetCarIndex(Team(iTeam).m_pCar));
        for (QorCareerPerson* pPerson : {&record.m_Contract.m_CoDriver, &record.m_Contract.m_ChiefMechanic})
            *pPerson = QorCareerPerson{1, 1, 23, 0, 1, 1};
        return record; // valid for states 5..12 at a rally and special of the record's range
    }
    QorCareerData& CareerRecord(int iTeam, uint8_t uState, uint8_t uRally = 0, uint8_t uSpecial = 0)
    {
        return Record(Career(), iTeam, uState, uRally, uSpecial);
    }
    // The level the engine was last asked to load, then forgets it.
    std::string TakeRequestedLevel()
    {
        std::string sLevel = m_engine.GetNextLevelPath();
        m_engine.SetNextLevel("");
        return sLevel;
    }
    // The end-of-stage screen's part of a stage: the player's time, the rivals' times.
    void DriveStage(bool bRetired, int iTime)
    {
        QorCareerData& record = *m_career.GetActiveRecord();
        m_career.OnStageEnded(bRetired, iTime, 0);
        if (!bRetired)
            QorCareerData::GenerateRivalTimes(record, record.m_uCurrentRally, record.m_uCurrentSpecial);
    }

    RecordingEngine m_engine;
    Brenmor::StrongPtr<QorRaceManager> m_pRaceManager;
    QorCareerManager m_career;
};

} // namespace CareerTest
