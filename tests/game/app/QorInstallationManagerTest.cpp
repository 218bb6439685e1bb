/*
 * Checks how the installation manager declares its ids, answers whether a rally or car can be
 * used, and reacts to chunks arriving. The fixture builds fresh managers for each test over a
 * temporary data folder with three small level files, and hands rally data to the installer
 * through a lookup function. Tests about offered rallies also create the lock manager from Lua
 * text; the rest use the installer alone. Ids count as installed until marked otherwise, and come
 * back through a delivery and an update, a restriction with a status, or a new look at the folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorLuaEnumerations.h"
#include "game/enums/QorNationality.h"
#include "game/race/data/RallyData.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaScript.h"

using Brenmor::Core::LuaScript;

namespace {

class QorInstallationManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The managers are process-wide. An installer left by an earlier test would make the
        // Create below return 0x10000 instead of 0.
        QorInstallationManager::Destroy();
        QorContentLockManager::Destroy();
        LuaScript::ResetInstance();
        // Has to follow the reset: the lists passed to OfferRallies use names such as
        // QorNationality.FI, which the new script state must know.
        QorPublishLuaEnumerations();
        // a data folder holding the levels of the three rallies below
        m_data = std::filesystem::temp_directory_path() / ("qor_install_" + std::to_string(::getpid()));
        for (const char* pLevel : {"MX_MEXICO", "FI_FINLAND", "SE_SWEDEN"})
            AddLevelFile(pLevel);
        Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(m_data.string());
        AddRally(QorNationality::MX, "DATA:/LEVELS/MX_MEXICO/MX_MEXICO.PLM");
        AddRally(QorNationality::FI, "DATA:/LEVELS/FI_FINLAND/FI_FINLAND.PLM");
        AddRally(QorNationality::SE, "DATA:/LEVELS/SE_SWEDEN/SE_SWEDEN.PLM");
        // The lookup captures the fixture and reads the map at call time, so rallies added in a
        // test body are found too. A country without an entry gives null.
        QorInstallationManager::SetRallyLookupForTests([this](int eCountry) -> const RallyData* {
            auto it = m_rallies.find(eCountry);
            return it == m_rallies.end() ? nullptr : &it->second;
        });
        ASSERT_EQ(QorInstallationManager::Create(), 0);
    }
    void TearDown() override
    {
        QorInstallationManager::Destroy();
        QorContentLockManager::Destroy();
        // The installed lookup points into this fixture, which is destroyed after the test, so an
        // empty function takes its place.
        QorInstallationManager::SetRallyLookupForTests({});
        LuaScript::ResetInstance();
        Brenmor::Core::FileSystemController::ResetInstance();
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(m_data, error);
    }

    // A rally level with its race, or a bare ground without one.
    void AddLevelFile(const char* pLevel, bool bRace = true)
    {
        // "levels" and ".plm" are lower case here while the rally paths say LEVELS and .PLM, so on
        // a case-sensitive disk the level is found only by a lookup that ignores case.
        const std::filesystem::path folder = m_data / "levels" / pLevel;
        std::filesystem::create_directories(folder);
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // when the next check reads it. Opening it truncates: a second call for the same level
        // replaces the first content.
        std::ofstream(folder / (std::string(pLevel) + ".plm"))
            << "<level name=\"" << pLevel << "\">\n  <actor name=\"Race\" uid=\"1\">\n"
            << (bRace ? "    <component type=\"QorRace\"/>\n" : "") << "  </actor>\n</level>\n";
    }

    void AddRally(int eCountry, const char* pLevel)
    {
        // Adding a country twice overwrites its entry. Map entries keep their address, so pointers
        // already handed out by the lookup stay valid when others are added.
        RallyData& rally = m_rallies[eCountry];
        rally.m_eCountry = eCountry;
        rally.m_sLevel = pLevel;
    }

    // Content-availability settings offering these rallies (Lua list text).
    static void OfferRallies(const char* pList)
    {
        // SetUp leaves no lock manager behind, so a test reading its s_pInstance calls this first.
        // A failed ASSERT leaves only this helper, not the calling test.
        LuaScript* pLua = LuaScript::GetInstance();
        ASSERT_EQ(pLua->DoString("declareNamespace( \"ContentLocksManager\" );"), 0);
        // An empty pList still gives valid Lua, a table with no rallies in it.
        ASSERT_EQ(pLua->DoString((std::string("ContentLocks = { AvailableRallies = { ") + pList + " } }").c_str()), 0);
        ASSERT_EQ(QorContentLockManager::Create(), 0);
    }

    // Valid only between Create in SetUp and Destroy in TearDown.
    static QorInstallationManager& Installer() { return *QorInstallationManager::s_pInstance; }

    std::map<int, RallyData> m_rallies;
    // Carries the process id, so test processes running side by side do not share a folder.
    std::filesystem::path m_data;
};

} // namespace

TEST_F(QorInstallationManagerTest, DeclaresTheLevelsThenTheCarsInOrder)
{
    // SetUp already created the manager, so this second call gets 0x10000. The count of 65 below
    // shows that it declared nothing twice.
    EXPECT_EQ(QorInstallationManager::Create(), 0x10000);
    const QorInstallationManager& installer = Installer();
    const std::vector<std::string> levels = {
        "ALL_RALLYSCHOOL", "AR_ARGENTINA", "AU_AUSTRALIA", "DE_DEUTSCHLAND", "ES_ESPANA", "FI_FINLAND",
        "FR_FRANCECORSE", "GB_WALESGB", "IT_ITALIASARDEGNA", "MC_MONTECARLO", "MX_MEXICO", "PL_POLAND",
        "PT_PORTUGAL", "SE_SWEDEN"};
    // The 51 cars are 6 plain model ids and 45 crew ids. ASSERT stops here on a mismatch, before
    // the loops read by index.
    ASSERT_EQ(installer.GetDeclaredCount(), 14u + 51u);
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(installer.GetDeclaredId(i), levels[i]);

    std::vector<std::string> cars;
    for (size_t i = levels.size(); i < installer.GetDeclaredCount(); ++i)
        cars.push_back(installer.GetDeclaredId(i));
    // Name order keeps a model's own id and its crew ids together.
    EXPECT_TRUE(std::is_sorted(cars.begin(), cars.end()));
    // Finds equal neighbours only, which is enough for duplicates because the list was just
    // checked to be sorted.
    EXPECT_EQ(std::adjacent_find(cars.begin(), cars.end()), cars.end());
    EXPECT_EQ(cars.front(), "BMW_MINI_S2K");
    EXPECT_EQ(cars[1], "BMW_MINI_S2K_01");
    EXPECT_EQ(cars.back(), "VOLKSWAGEN_POLO_02");

    // Crew ids per prefix: "<prefix>01" up to the count, nothing beyond.
    const std::map<std::string, int> crews = {
        {"BMW_MINI_S2K_", 1},  {"CITROEN_DS3_", 4},     {"CITROEN_DS3_R3_", 9}, {"CITROEN_DS3_R5_", 2},
        {"EVOX_", 2},          {"FORD_FIESTA_RRC_", 3}, {"FORD_FIESTA_RS_", 7}, {"FORD_FIESTAR5_", 5},
        {"HYUNDAI_I20_", 3},   {"PEUGEOT_208_", 3},     {"SKODAR5_", 2},        {"SUBARU_IMPREZA_", 2},
        {"VOLKSWAGEN_POLO_", 2}};
    const std::vector<std::string> models = {"BMW_MINI_S2K", "CITROEN_DS3", "FORD_FIESTA_RS",
                                             "HYUNDAI_I20",  "RENAULT_CLIOR3", "SUBARU_IMPREZA_WRX"};
    std::vector<std::string> expected = models;
    // "CITROEN_DS3_R3_" with 9 gives CITROEN_DS3_R3_01 to CITROEN_DS3_R3_09.
    for (const auto& [sPrefix, iCount] : crews) {
        for (int i = 1; i <= iCount; ++i)
            expected.push_back(sPrefix + (i < 10 ? "0" : "") + std::to_string(i));
    }
    // Plain byte order, where 'R' comes before '_': FORD_FIESTAR5_01 stands ahead of
    // FORD_FIESTA_RRC_01.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(cars, expected);
    // Equals the level's position in the declared order, counted from 0: ALL_RALLYSCHOOL is 0 and
    // MX_MEXICO is 10.
    EXPECT_EQ(installer.GetChunkId("MX_MEXICO"), 10);
}

TEST_F(QorInstallationManagerTest, EverythingIsInstalledByDefault)
{
    const QorInstallationManager& installer = Installer();
    EXPECT_TRUE(installer.IsDownloadComplete());
    EXPECT_TRUE(installer.IsAccessible("MX_MEXICO"));
    EXPECT_TRUE(installer.IsAccessible("CITROEN_DS3_R3_09"));
    EXPECT_TRUE(installer.IsRallyAccessible(QorNationality::MX));
    // A country without rally data has nothing to launch.
    EXPECT_FALSE(installer.IsRallyAccessible(QorNationality::GB));
}

TEST_F(QorInstallationManagerTest, ARallyWhoseLevelIsNotInTheDataFolderIsNotInstalled)
{
    // GB is listed first, so the first installed rally can only be FI if GB is really skipped.
    OfferRallies("{ Country = QorNationality.GB }, { Country = QorNationality.FI }");
    AddRally(QorNationality::GB, "DATA:/LEVELS/GB_WALESGB/GB_WALESGB.PLM");
    QorInstallationManager& installer = Installer();
    EXPECT_TRUE(installer.IsRallyAccessible(QorNationality::GB)); // nobody looked yet
    installer.LeaveOutMissingLevels();
    EXPECT_TRUE(installer.IsDownloadComplete()); // nothing is being downloaded
    EXPECT_FALSE(installer.IsAccessible("GB_WALESGB"));
    EXPECT_FALSE(installer.IsRallyAccessible(QorNationality::GB));
    EXPECT_EQ(QorContentLockManager::s_pInstance->GetFirstInstalledRally(), QorNationality(QorNationality::FI));
    // ids that are not rally levels do not name a level file
    EXPECT_TRUE(installer.IsAccessible("CITROEN_DS3_R3_09"));

    // a level that holds no race is a ground to look at, not a stage to drive
    AddLevelFile("GB_WALESGB", false);
    installer.LeaveOutMissingLevels();
    EXPECT_FALSE(installer.IsRallyAccessible(QorNationality::GB));

    // a level that arrives later counts from the next look on
    AddLevelFile("GB_WALESGB");
    installer.LeaveOutMissingLevels();
    EXPECT_TRUE(installer.IsRallyAccessible(QorNationality::GB));
}

TEST_F(QorInstallationManagerTest, ARallyIsCheckedUnderItsLevelFolder)
{
    // Replaces the path from SetUp. The id comes from the folder directly above the file, here
    // MX_MEXICO, not from the one after LEVELS.
    AddRally(QorNationality::MX, "DATA:/LEVELS/RALLIES/MX_MEXICO/STAGE_A.PLM");
    Installer().MarkNotInstalled("RALLIES"); // not the folder that holds the level
    EXPECT_TRUE(Installer().IsRallyAccessible(QorNationality::MX));
    Installer().MarkNotInstalled("MX_MEXICO");
    EXPECT_FALSE(Installer().IsRallyAccessible(QorNationality::MX));
    EXPECT_TRUE(Installer().IsRallyAccessible(QorNationality::FI));
}

TEST_F(QorInstallationManagerTest, NoOfferedRallyInstalledMeansNoneIsInstalled)
{
    OfferRallies("{ Country = QorNationality.FI }, { Country = QorNationality.MX }");
    QorInstallationManager& installer = Installer();
    installer.MarkNotInstalled("FI_FINLAND");
    installer.MarkNotInstalled("MX_MEXICO");
    // Only offered rallies count here, so SE does not help although it can be used.
    EXPECT_FALSE(installer.IsAnyRallyInstalled());
    EXPECT_TRUE(installer.IsRallyAccessible(QorNationality::SE)); // installed, but not offered
    // None installed: the first offered rally.
    EXPECT_EQ(QorContentLockManager::s_pInstance->GetFirstInstalledRally(), QorNationality(QorNationality::FI));

    installer.DeliverChunk("MX_MEXICO");
    // The delivery is followed by an update before the answers are read. FI is still marked, so
    // the second offered rally now becomes the first installed one.
    installer.Update();
    EXPECT_TRUE(installer.IsAnyRallyInstalled());
    EXPECT_EQ(QorContentLockManager::s_pInstance->GetFirstInstalledRally(), QorNationality(QorNationality::MX));
}

TEST_F(QorInstallationManagerTest, TheDefaultRalliesAreScannedWithoutARallyList)
{
    OfferRallies("");
    EXPECT_TRUE(Installer().IsAnyRallyInstalled()); // MX, FI and SE of the defaults have data
    EXPECT_EQ(QorContentLockManager::s_pInstance->GetFirstInstalledRally(), QorNationality(QorNationality::SE));
}

TEST_F(QorInstallationManagerTest, AChunkArrivingOutsideTheFrontEndMarksItsIdOnly)
{
    QorInstallationManager& installer = Installer();
    installer.MarkNotInstalled("CITROEN_DS3_R3_01");
    installer.MarkNotInstalled("MX_MEXICO");
    installer.Update(); // both reported restricted: the download is not complete
    EXPECT_FALSE(installer.IsDownloadComplete());
    EXPECT_FALSE(installer.IsAccessible("CITROEN_DS3_R3_01"));
    EXPECT_FALSE(installer.IsMarkedDownloaded("CITROEN_DS3_R3_01"));

    installer.DeliverChunk("CITROEN_DS3_R3_01");
    installer.Update();
    EXPECT_TRUE(installer.IsAccessible("CITROEN_DS3_R3_01"));
    EXPECT_TRUE(installer.IsMarkedDownloaded("CITROEN_DS3_R3_01"));
    EXPECT_FALSE(installer.IsDownloadComplete()); // the rally is still missing

    // A restriction reported with a status means the chunk is there.
    installer.OnRallyRestriction("MX_MEXICO", "installed");
    // Unlike a delivery, the report takes effect without a call to Update.
    EXPECT_TRUE(installer.IsMarkedDownloaded("MX_MEXICO"));
    EXPECT_TRUE(installer.IsDownloadComplete());

    // An id nobody declared changes nothing.
    installer.OnCarDownloadComplete("NOT_A_CAR");
    EXPECT_EQ(installer.GetDeclaredCount(), 65u);
    EXPECT_TRUE(installer.IsDownloadComplete());
    // An empty status is a real restriction, and even an undeclared id then keeps the download
    // from being complete.
    installer.OnCarRestriction("NOT_A_CAR", "");
    EXPECT_FALSE(installer.IsDownloadComplete());
}
