// An online event's description (the event server's event object), as a weekly stage file
// and as a bare fill over the sample game data's rallies and teams: any text.
#include <string>

#include "FuzzSampleRaces.h"
#include "game/online/QorEvent.h"
#include "game/race/QorWeeklyEvent.h"
#include "platform/core/JsonParser.h"

namespace {
QorRaceManager* s_pRaces = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_pRaces = &FuzzSupport::StartWithSampleRaces();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), uSize);
    QorEvent event;
    event.m_sUid = "kept";
    const int iResult = QorWeeklyEvent::ReadFromJson(sText, event, "fuzz");
    // a refused event is left as it was; an accepted one names an event, a known rally, a
    // stage from 1 to 5, a team of the game and only plain picture names
    if (iResult != 0 && (event.m_sUid != "kept" || event.m_iId != -1))
        __builtin_trap();
    if (iResult == 0) {
        if (event.m_iId <= 0 || event.m_iSS < 1 || event.m_iSS > 5 ||
            !s_pRaces->GetRallyDataById(Brenmor::StringId(event.m_sCountry)))
            __builtin_trap();
        if (event.m_iTeam != -1 && (event.m_iTeam < 0 || static_cast<uint32_t>(event.m_iTeam) >= s_pRaces->GetTeamCount()))
            __builtin_trap();
        for (const QorEventPicture& picture : event.m_aPictures)
            if (!QorEvent::IsPlainPictureName(picture.sName) || picture.aTextureNames.size() > QorEvent::kMaxListEntries)
                __builtin_trap();
        (void)event.GetTimeRemaining();
        (void)event.IsUpcoming();
        (void)event.HasEnded();
    }
    // the same text as the fill of a stream and of a special event
    Brenmor::Core::JsonParser parser;
    if (parser.ReadFromString(sText) == 0) {
        for (int eKind : {QorOnlineEventType::Twitch, QorOnlineEventType::Special}) {
            QorEvent other;
            other.m_eKind = QorOnlineEventType(eKind);
            if (other.FillFromJson(*parser.GetRootObject()) == 0 && other.m_aLocalUrlPC.size() > QorEvent::kMaxListEntries)
                __builtin_trap();
            (void)other.GetLocalizedUrl();
            (void)other.GetLocalizedTitle();
        }
    }
    return 0;
}
