#include "game/race/QorWeeklyEvent.h"

#include "game/leaderboard/QorLeaderboardTable.h"
#include "game/online/QorEvent.h"
#include "platform/core/JsonParser.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/VirtualFile.h"

using Brenmor::Core::JsonParser;

namespace {

constexpr int kFailed = 0x10000;

int Fail(const char* pName, const char* pWhat, const char* pKey)
{
    QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyEvent", "%s: %s \"%s\"", pName, pWhat, pKey);
    return kFailed;
}

} // namespace

int QorWeeklyEvent::ReadFromJson(const std::string& sText, QorEvent& event, const char* pName)
{
    JsonParser parser;
    if (parser.ReadFromString(sText) != 0 || !parser.GetRootObject()->is_object()) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyEvent", "%s: not a JSON object", pName);
        return kFailed;
    }
    const Brenmor::Core::JsonValue* pRoot = parser.GetRootObject();
    QorEvent read; // filled apart: a bad event changes nothing
    if (!JsonParser::KeyValueAsString(pRoot, "Uid", read.m_sUid))
        return Fail(pName, "needs the text", "Uid");
    if (!JsonParser::KeyValueAsInt(pRoot, "Id", read.m_iId))
        return Fail(pName, "needs the integer", "Id");
    if (read.m_iId <= 0)
        return Fail(pName, "names no event with", "Id");
    const struct {
        const char* pKey;
        bool* pValue;
    } flags[] = {{"TimeAttack", &read.m_bTimeAttack},
                 {"LimitedTryPerDay", &read.m_bLimitedTryPerDay},
                 {"HandBreakDisable", &read.m_bHandBreakDisable},
                 {"CoDriverDisable", &read.m_bCoDriverDisable}};
    for (const auto& flag : flags)
        if (!JsonParser::KeyValueAsBool(pRoot, flag.pKey, *flag.pValue))
            return Fail(pName, "needs the true or false", flag.pKey);
    const struct {
        const char* pKey;
        int* pValue;
    } numbers[] = {{"InitialScore", &read.m_iInitialScore},
                   {"MalusPerSeconde", &read.m_iMalusPerSeconde},
                   {"JumpDistancePoints", &read.m_iJumpDistancePoints},
                   {"DriftDistancePoints", &read.m_iDriftDistancePoints},
                   {"OffRoadDistancePoints", &read.m_iOffRoadDistancePoints},
                   {"DamagePoints", &read.m_iDamagePoints}};
    for (const auto& number : numbers)
        if (!JsonParser::KeyValueAsInt(pRoot, number.pKey, *number.pValue))
            return Fail(pName, "needs the integer", number.pKey);
    std::string sTable;
    if (!JsonParser::KeyValueAsString(pRoot, "LeaderboardTableID", sTable))
        return Fail(pName, "needs the table name", "LeaderboardTableID");
    // a table this game does not know is the first weekly table, as the service intends
    QorLeaderboardTable table(QorLeaderboardTable::eWeeklyChallenge01);
    table.FindElement(sTable.c_str());
    read.m_eLeaderboardTable = table.GetIntValue();
    // what the stage does not read of the event stays as it was (titles, pictures)
    read.m_bNoScore = event.m_bNoScore;
    read.m_aTitles = event.m_aTitles;
    event = std::move(read);
    return 0;
}

int QorWeeklyEvent::LoadFile(const std::string& sPath, QorEvent& event)
{
    Brenmor::Core::FileSystemController* pFiles = Brenmor::Core::FileSystemController::GetInstance();
    Brenmor::StrongPtr<Brenmor::Core::VirtualFile> pFile;
    if (pFiles->OpenFile(sPath, pFile) != 0 || !pFile) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyEvent", "%s: cannot be read", sPath.c_str());
        return kFailed;
    }
    const uint64_t uSize = pFile->GetSize();
    if (uSize > kMaxFileBytes) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyEvent", "%s: %llu bytes, more than an event's %llu",
                   sPath.c_str(), static_cast<unsigned long long>(uSize), static_cast<unsigned long long>(kMaxFileBytes));
        return kFailed;
    }
    std::string sText(static_cast<size_t>(uSize), '\0');
    uint32_t uRead = 0;
    if (uSize > 0 && (pFile->Read8(sText.data(), static_cast<uint32_t>(uSize), &uRead) != 0 || uRead != uSize)) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyEvent", "%s: cannot be read", sPath.c_str());
        return kFailed;
    }
    return ReadFromJson(sText, event, sPath.c_str());
}
