// Every text id the game can show has an English text: the ids the code asks for by name
// (a literal key, or a key it builds from a format such as "RALLY_SS%02d_LONG"), and the
// numeric ids of the menu declarations and the data factories. A screen showing a key in
// place of its text is what this guards against.
#include "game/locale/QorLocalisationIds.h"
#include "platform/locale/LocaleManager.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Key -> where it was asked for (the first place found).
using Asked = std::map<std::string, std::string>;

std::map<std::string, int> IdTable()
{
    std::map<std::string, int> ids;
    for (int i = 0; i < static_cast<int>(kQorLocalisationIdCount); ++i)
        if (const char* pName = QorGetLocalisationIdName(i))
            ids.emplace(pName, i);
    return ids;
}

// Keys the numbers 1..8 make of a format with one %d (%02d...), and every id of the table a
// format with %s can name.
void AskFormat(const std::string& sFormat, const std::map<std::string, int>& ids, const std::string& sWhere,
               Asked& asked)
{
    static const std::regex kNumber("%(0?[0-9]*)d");
    std::smatch number;
    if (std::regex_search(sFormat, number, kNumber)) {
        for (int n = 1; n <= 8; ++n) {
            char acNumber[16];
            std::snprintf(acNumber, sizeof(acNumber), ("%" + number[1].str() + "d").c_str(), n);
            const std::string sKey = number.prefix().str() + acNumber + number.suffix().str();
            if (ids.count(sKey))
                asked.emplace(sKey, sWhere + " (" + sFormat + ")");
        }
        return;
    }
    const size_t uAt = sFormat.find("%s");
    if (uAt == std::string::npos)
        return;
    const std::string sBefore = sFormat.substr(0, uAt), sAfter = sFormat.substr(uAt + 2);
    static const std::regex kCode("[A-Z0-9]+");
    for (const auto& [sKey, iId] : ids)
        if (sKey.size() > sBefore.size() + sAfter.size() && sKey.compare(0, sBefore.size(), sBefore) == 0 &&
            sKey.compare(sKey.size() - sAfter.size(), sAfter.size(), sAfter) == 0 &&
            std::regex_match(sKey.substr(sBefore.size(), sKey.size() - sBefore.size() - sAfter.size()), kCode))
            asked.emplace(sKey, sWhere + " (" + sFormat + ")");
}

Asked AskedByTheCode(const std::map<std::string, int>& ids)
{
    Asked asked;
    static const std::regex kLiteral("\"([A-Z][A-Z0-9_]*)\"");
    static const std::regex kFormat("\"([A-Z][A-Z0-9_]*%[0-9]*[ds][A-Z0-9_]*)\"");
    for (const auto& entry : fs::recursive_directory_iterator(QorTestSourcePath("/game"))) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h") ||
            path.filename().string().rfind("QorLocalisationIds", 0) == 0)
            continue;
        const std::string sText = ReadAll(path);
        const std::string sWhere = fs::relative(path, QOR_SOURCE_DIR).string();
        for (std::sregex_iterator it(sText.begin(), sText.end(), kLiteral), end; it != end; ++it)
            if (ids.count((*it)[1]))
                asked.emplace((*it)[1], sWhere);
        for (std::sregex_iterator it(sText.begin(), sText.end(), kFormat), end; it != end; ++it)
            AskFormat((*it)[1], ids, sWhere, asked);
    }
    // A run of ids asked for as the first one plus an offset: the eight hot-seat seats.
    for (int n = 1; n <= 8; ++n)
        asked.emplace("STD_PLAYER_" + std::to_string(n), "game/menu/frontend/QorHotSeatMenu.h (seat names)");
    return asked;
}

// Numeric ids of the menu declarations and the data factories, by the fields that hold one.
Asked AskedByTheData(const std::map<std::string, int>& ids, std::vector<std::string>& unknown)
{
    Asked asked;
    static const std::regex kField(
        "\\b(Loca|Info|Description|Title|Name|ShortName|Date|LowerLoca|UpperLoca|TeamName|Desc)\\s*=\\s*([0-9]+)");
    std::vector<std::string> names(kQorLocalisationIdCount);
    for (const auto& [sKey, iId] : ids)
        names[static_cast<size_t>(iId)] = sKey;
    std::vector<fs::path> files;
    for (const char* pFolder : {"/data/tuning", "/data/tuning/factories"})
        for (const auto& entry : fs::directory_iterator(std::string(QOR_SOURCE_DIR) + pFolder)) {
            std::string sExtension = entry.path().extension().string();
            for (char& c : sExtension)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (entry.is_regular_file() && (sExtension == ".LUA" || sExtension == ".CFG"))
                files.push_back(entry.path());
        }
    for (const fs::path& path : files) {
        const std::string sText = ReadAll(path);
        const std::string sWhere = fs::relative(path, QOR_SOURCE_DIR).string();
        for (std::sregex_iterator it(sText.begin(), sText.end(), kField), end; it != end; ++it) {
            const unsigned long uId = std::stoul((*it)[2]);
            if (uId < names.size() && !names[uId].empty())
                asked.emplace(names[uId], sWhere);
            else
                unknown.push_back(sWhere + ": " + (*it)[0].str());
        }
    }
    return asked;
}

class EnglishTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        Brenmor::Core::LocaleManager::ResetInstance();
        m_pLocale = Brenmor::Core::LocaleManager::GetInstance();
        const std::string sText = ReadAll(QorTestSourcePath("/data/localisation/LOCALISATION_EN.PLOC"));
        ASSERT_FALSE(sText.empty());
        EXPECT_EQ(m_pLocale->ParseText(sText, "LOCALISATION_EN.PLOC"), 0) << "damaged lines in the English texts";
    }
    void TearDown() override { Brenmor::Core::LocaleManager::ResetInstance(); }

    std::vector<std::string> Missing(const Asked& asked) const
    {
        std::vector<std::string> missing;
        for (const auto& [sKey, sWhere] : asked)
            if (!m_pLocale->HasText(sKey.c_str()))
                missing.push_back(sKey + " <- " + sWhere);
        return missing;
    }

    Brenmor::Core::LocaleManager* m_pLocale = nullptr;
};

std::string Lines(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& line : lines)
        s += "\n  " + line;
    return s;
}

} // namespace

TEST_F(EnglishTexts, EveryIdTheCodeAsksForHasAText)
{
    const Asked asked = AskedByTheCode(IdTable());
    // the scan finds what it is meant to: a plain key, a key of a numbered format, a seat name
    for (const char* pKey : {"GUI_BACK", "RALLY_SS02_LONG", "STD_PLAYER_8_SHORT", "STD_PLAYER_3", "NATIONALITY_FI"})
        EXPECT_TRUE(asked.count(pKey)) << pKey;
    const std::vector<std::string> missing = Missing(asked);
    EXPECT_TRUE(missing.empty()) << missing.size() << " ids without an English text:" << Lines(missing);
}

TEST_F(EnglishTexts, EveryIdOfTheDeclarationsAndFactoriesHasAText)
{
    std::vector<std::string> unknown;
    const Asked asked = AskedByTheData(IdTable(), unknown);
    EXPECT_TRUE(asked.count("RALLY_DATE_FI"));    // a rally's date, from the rallies' factory
    EXPECT_TRUE(asked.count("MENU_GARAGE_SAVE")); // a garage item
    EXPECT_TRUE(unknown.empty()) << "ids outside the id table:" << Lines(unknown);
    const std::vector<std::string> missing = Missing(asked);
    EXPECT_TRUE(missing.empty()) << missing.size() << " ids without an English text:" << Lines(missing);
}

TEST_F(EnglishTexts, AKeyWithoutATextIsReportedMissing)
{
    // the check itself can fail: a table without one of the asked keys is caught
    Brenmor::Core::LocaleManager::ResetInstance();
    m_pLocale = Brenmor::Core::LocaleManager::GetInstance();
    m_pLocale->ParseText("GUI_BACK = Back\n", "small");
    const std::vector<std::string> missing = Missing({{"GUI_BACK", "here"}, {"RALLY_DATE_FI", "there"}});
    EXPECT_EQ(missing, std::vector<std::string>{"RALLY_DATE_FI <- there"});
}
