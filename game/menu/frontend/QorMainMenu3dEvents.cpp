// The online event tiles of the home menu's page "Main": slots 8, 12 and 13 show the events
// the event server announces. The menu asks the server through the online services' HTTP
// client, polls the request each frame and reads a finished reply here; each shown event's
// picture comes from the event picture store.
#include <ctime>

#include "game/app/QorContentLockManager.h"
#include "game/app/QorInstallationManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/frontend/QorMainMenu3d.h"
#include "game/online/QorEventPictureFetcher.h"
#include "game/online/QorOnlineServices.h"
#include "game/online/QorWeeklyMenu.h"
#include "game/profile/QorProfile.h"
#include "game/race/QorRaceManager.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/HudWidgets.h"
#include "platform/engine/GameContext.h"
#include "platform/lua/LuaScript.h"

using namespace Brenmor;
using Reply = QorMainMenuEventReply;
using Slot = QorMainMenu3dItemType;

namespace {

// Turns a tile slot number into the 0 to 2 index shared by the per-slot arrays: scenes, remembered
// tiles, descriptions and pictures. A slot that is not in kEventSlots gives -1, so callers must
// test the result before they cast it to size_t.
int EventSlotIndex(int eSlot)
{
    for (int i = 0; i < 3; ++i)
        if (QorMainMenu3d::kEventSlots[i] == eSlot)
            return i;
    return -1;
}

// Fails open: with no lock manager, or with settings that are not valid, the online tiles count as
// allowed. Only valid settings that say no switch them off.
bool OnlineTilesAllowed()
{
    const QorContentLockManager* pLocks = QorContentLockManager::s_pInstance;
    return !pLocks || !pLocks->IsSettingsValid() || pLocks->IsShowMainMenuOnlineTiles();
}

// A missing installation manager counts as a complete installation, so the event list is held back
// only while a manager exists and reports an unfinished download.
bool EverythingInstalled()
{
    const QorInstallationManager* pInstall = QorInstallationManager::s_pInstance;
    return !pInstall || pInstall->IsDownloadComplete();
}

using Graphics::FlashRenderer;
using Graphics::HudNode;

constexpr const char* kLoadingLabel = "Chargement.TXT_Chargement";
constexpr const char* kPictureDummy = "Image";
constexpr const char* kLogoDummy = "Logo";
constexpr const char* kPlaceholderSkinset = "DATA:/GUI_QOR5/Textures/Menus/Defis_Case.psk";
// The %s takes the name of the rally's country, as QorNationality gives it in FillEventScene.
constexpr const char* kRallyStickerPath = "DATA:/GUI_QOR5/TEXTURES/Menus/Rallies/%s.ptx";

// The texts of an event scene that a new list blanks before it fills them again.
constexpr const char* kEventTexts[] = {
    "Chargement.TXT_Chargement",
    "Compteur_Restant.Jours.TXT_Jours_N",
    "Compteur_Restant.Heures.TXT_Heures_N",
    "Compteur_Restant.Minutes.TXT_Minutes_Num",
    "Compteur_Restant.Secondes.TXT_Secondes_Num",
    "Compteur_Restant.Jours.TXT_Jours_T",
    "Compteur_Restant.Heures.TXT_Heures_T",
    "Compteur_Restant.Minutes.TXT_Minutes_T",
    "Compteur_Restant.Secondes.TXT_Secondes_T",
    "Compteur_Restant.Secondes.TXT_Restant",
    "TXT_Debute",
    "TXT_ESport_Titre",
    "TXT_Final_Titre",
    "TXT_Shakedown_Titre",
    "TXT_Voir",
};

// Path and text id pairs of the labels every event tile carries.
struct EventText {
    // Dotted path from the scene's root down to the label.
    const char* pPath;
    // Key into the text tables, resolved by FillText each time a scene is filled.
    const char* pTextId;
};
// BlankEventScenes empties these four labels too, so FillEventScene has to write them again for
// every event, whatever its state.
constexpr EventText kUnitLetters[] = {
    {"Compteur_Restant.Jours.TXT_Jours_T", "DATE_DAY_INITIAL"},
    {"Compteur_Restant.Heures.TXT_Heures_T", "DATE_HOUR_INITIAL"},
    {"Compteur_Restant.Minutes.TXT_Minutes_T", "DATE_MINUTE_INITIAL"},
    {"Compteur_Restant.Secondes.TXT_Secondes_T", "DATE_SECOND_INITIAL"},
};
// TXT_Voir gets its "watch now" text here as the default; FillEventScene overwrites it for an
// event that has not started.
constexpr EventText kUnitNames[] = {
    {"Compteur_Annonce.TXT_Nom_Jours", "EVENT_DATE_DAY"},
    {"Compteur_Annonce.TXT_Nom_Heures", "EVENT_DATE_HOUR"},
    {"Compteur_Annonce.TXT_Nom_Minutes", "EVENT_DATE_MINUTE"},
    {"Compteur_Annonce.TXT_Nom_Secondes", "EVENT_DATE_SECOND"},
    {"Participation.TXT_Participation", "EVENT_PARTICIPATE"},
    {"TXT_Voir", "EVENT_TWITCH_WATCH_NOW"},
};

void FillText(HudNode& scene, const char* pPath, const char* pTextId)
{
    scene.FillSublabel(pPath, QorMenuTextId(pTextId));
}

// The animation of an event tile by the event's kind and time.
std::string EventAnimation(int eKind, bool bUpcoming, bool bEnded)
{
    // Special and DLC events use their announcement animation both before the start and after the
    // end. Twitch does so only before the start, so an ended Twitch event still plays "finale".
    // Any other kind plays "shakedown" whatever its time.
    switch (eKind) {
    case QorOnlineEventType::Special:
        return bUpcoming || bEnded ? "challenges_annonce" : "challenges";
    case QorOnlineEventType::DLC:
        return bUpcoming || bEnded ? "eSport_annonce" : "eSport";
    case QorOnlineEventType::Twitch:
        return bUpcoming ? "finale_annonce_video" : "finale";
    default:
        return "shakedown";
    }
}

} // namespace

// Fills one scene of a tile; FillEventTile calls it for the plain and for the selected scene. The
// common labels come first, then those that depend on the event's state, then the animation and
// the placeholder picture, and last the sticker that only DLC events carry.
void QorMainMenu3d::FillEventScene(FlashRenderer& scene, int eSlot, const QorEvent& event)
{
    const bool bUpcoming = event.IsUpcoming();
    // HasEnded is asked only when the event is not upcoming, so the two flags are never both true
    // and the branches below cover exactly three states: upcoming, ended, running.
    const bool bEnded = !bUpcoming && event.HasEnded();
    for (const EventText& text : kUnitLetters)
        FillText(scene, text.pPath, text.pTextId);
    const std::u16string sTitle = event.GetLocalizedTitle();
    // All three title labels get the same title, so the choice of animation further down does not
    // have to match a particular label.
    for (const char* pTitle : {"TXT_ESport_Titre", "TXT_Final_Titre", "TXT_Shakedown_Titre"})
        scene.FillSublabel(pTitle, sTitle.c_str());
    // Must run before the state branches: it sets TXT_Voir to the "watch now" text, which the
    // upcoming branch then replaces with "watch in". In the other order an upcoming event would
    // invite the player to watch at once.
    for (const EventText& text : kUnitNames)
        FillText(scene, text.pPath, text.pTextId);

    constexpr const char* kLeft = "Compteur_Restant.Secondes.TXT_Restant";
    if (bUpcoming) {
        if (auto* pLeft = dynamic_cast<Graphics::HudTextLabel*>(scene.GetChild(kLeft)))
            pLeft->SetFit(true);
        FillText(scene, kLeft, "TIME_SOON");
        FillText(scene, "TXT_Voir", "EVENT_TWITCH_WATCH_IN");
        FillText(scene, "TXT_Debute", "EVENT_CHALLENGE_START_IN");
    } else if (bEnded) {
        FillText(scene, kLeft, "EVENT_ENDED");
        FillText(scene, "TXT_Debute", "EVENT_ENDED");
    } else {
        FillText(scene, kLeft, "TIME_REMAINING");
        QorWeeklyMenu::FillDayStrip(&scene, event);
    }
    scene.AutoPlay(EventAnimation(event.m_eKind, bUpcoming, bEnded).c_str());

    // the placeholder until the event's own picture arrives
    scene.ClearDummy(kPictureDummy);
    // Slot 8 takes the large skin and the other event slots the medium one, the same split
    // RequestEventPicture makes between the big and the medium image. The dummy is emptied first
    // so that a second filling does not stack skins.
    scene.AddSkin(kPictureDummy, kPlaceholderSkinset, eSlot == QorMainMenu3dItemType::Ev1_Fond_01 ? "Grande" : "Moyenne",
                  Graphics::HC_HUDCOORDS_1, Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);

    if (event.m_eKind != QorOnlineEventType::DLC)
        return;
    // a rally pack wears its rally's sticker
    const QorRaceManager* pRaces = QorRaceManager::s_pSingletonInstance;
    // For a DLC event m_sCountry is used as the id of a rally, not as a country; the country comes
    // from the rally data found with it. An unknown id, or a scene without a logo dummy, leaves
    // the tile without a sticker.
    const RallyData* pRally = pRaces ? pRaces->GetRallyDataById(StringId(event.m_sCountry.c_str())) : nullptr;
    HudNode* pLogo = scene.GetChild(kLogoDummy);
    if (!pRally || !pLogo)
        return;
    char acPath[128];
    std::snprintf(acPath, sizeof(acPath), kRallyStickerPath, QorNationality(pRally->m_eCountry).GetName());
    Graphics::HudPanel::Desc desc;
    desc.sName = "CountrySticker";
    desc.sTexturePath = acPath;
    desc.size = Graphics::HC_HUDCOORDS_1;
    Graphics::HudNodePtr pSticker(new Graphics::HudPanel());
    // Create returns 0 on success. A sticker that fails costs only the sticker: texts, animation
    // and placeholder are already in place.
    if (pSticker->Create(desc) != 0) {
        QMU_LOG_FN(Core::LOG_INFO, 0, "QorMainMenu3d::FillEventTile", "No sticker %s for the rally pack", acPath);
        return;
    }
    pLogo->AddNode(pSticker.Get());
}

// Writes to the plain and the selected scene of every event tile, because the selection can change
// while the list is loading. An empty text clears the label.
void QorMainMenu3d::SetLoadingText(const std::u16string& sText)
{
    for (EventScene& scene : m_aEventScenes)
        for (FlashRenderer* pScene : {scene.pPlain.Get(), scene.pSelected.Get()})
            if (pScene)
                pScene->FillSublabel(kLoadingLabel, sText.c_str());
}

// Takes every event scene back to an empty first frame, so that nothing of the previous list shows
// while a new one loads. It empties the picture and logo dummies as well as the texts, since the
// placeholder, the downloaded picture and the sticker all hang there.
void QorMainMenu3d::BlankEventScenes()
{
    for (EventScene& scene : m_aEventScenes)
        for (FlashRenderer* pScene : {scene.pPlain.Get(), scene.pSelected.Get()}) {
            if (!pScene)
                continue;
            pScene->ClearDummy(kPictureDummy);
            pScene->ClearDummy(kLogoDummy);
            for (const char* pText : kEventTexts)
                pScene->FillSublabel(pText, u"");
            pScene->GotoFrame(0);
        }
    // The countdowns restart from -1, which is no real minute count, so nothing remembered from
    // the previous events carries over.
    m_aiCountdownMinutes.fill(-1);
}

// Runs each frame on "Main". m_aShownEvents and m_aiShownEventSlots are parallel lists, entry n of
// one belonging to entry n of the other; the loop stops at the shorter.
void QorMainMenu3d::ManageEventCountdowns()
{
    for (size_t n = 0; n < m_aShownEvents.size() && n < m_aiShownEventSlots.size(); ++n) {
        const QorEvent& event = m_aShownEvents[n];
        const int i = EventSlotIndex(m_aiShownEventSlots[n]);
        if (!event.IsSet() || i < 0)
            continue;
        const QorEvent::TimeRemaining left = event.GetTimeRemaining();
        const EventScene& scene = m_aEventScenes[static_cast<size_t>(i)];
        // Each tile owns two neighbouring entries of m_aiCountdownMinutes, plain first and
        // selected second: index 1 uses entries 2 and 3, index 2 uses 4 and 5.
        int iScene = 2 * i;
        for (FlashRenderer* pScene : {scene.pPlain.Get(), scene.pSelected.Get()}) {
            // The counter moves on before the null check, so a missing plain scene does not make
            // the selected scene use the wrong entry. The reference lets FillEventCountdown keep
            // its last value for each scene separately.
            int& iLastMinutes = m_aiCountdownMinutes[static_cast<size_t>(iScene++)];
            if (!pScene)
                continue;
            QorWeeklyMenu::FillEventCountdown(pScene->GetChild("Compteur_Restant"), event, iLastMinutes);
            if (auto* pCall = dynamic_cast<FlashRenderer*>(pScene->GetChild("Participation"))) {
                const char* pLabel = left.iDays < kLongCountdownDays ? "idle" : "long";
                // The label is changed only when it differs; going to it every frame would keep
                // sending the clip back to the label's start.
                if (pCall->GetCurrentLabel() != pLabel)
                    pCall->GotoLabel(pLabel);
            }
            // Two digits at least: 5 days read "05", while 123 days keep all three digits.
            pScene->FillSublabel("Compteur_Annonce.TXT_Num_Jours", WSprintf(u"%02d", left.iDays).c_str());
            pScene->FillSublabel("Compteur_Annonce.TXT_Num_Heures", WSprintf(u"%02d", left.iHours).c_str());
            pScene->FillSublabel("Compteur_Annonce.TXT_Num_Minutes", WSprintf(u"%02d", left.iMinutes).c_str());
            pScene->FillSublabel("Compteur_Annonce.TXT_Num_Secondes", WSprintf(u"%02d", left.iSeconds).c_str());
        }
    }
}

void QorMainMenu3d::ManageLoadingDots()
{
    // Only while a list is on its way: a tile filled by the answer shows its event, not a
    // download that is over.
    if (!m_bEventsLoading || !m_pEventsRequest)
        return;
    m_fLoadingDotsTimer += QMUGameContext::GetUnmodifiedTime();
    if (m_fLoadingDotsTimer > kLoadingDotSeconds) {
        // The dots run 0, 1, 2, 3 and back to 0, one step each time the timer passes
        // kLoadingDotSeconds. With m_iLoadingDots at 2 the label ends in "..".
        m_iLoadingDots = m_iLoadingDots >= 3 ? 0 : m_iLoadingDots + 1;
        m_fLoadingDotsTimer = 0.f;
    }
    SetLoadingText(QorMenuText("LEADERBOARD_DOWNLOADING_GHOST_TITLE") + std::u16string(static_cast<size_t>(m_iLoadingDots), u'.'));
}

const std::u16string& QorMainMenu3d::GetEventDescription(int eSlot) const
{
    // The function returns a reference, so the empty answer for a slot that is not an event slot
    // must outlive the call; a local string would leave the caller with a dangling reference.
    // GetEventPicture does the same.
    static const std::u16string kNone;
    const int i = EventSlotIndex(eSlot);
    return i >= 0 ? m_asEventDescriptions[static_cast<size_t>(i)] : kNone;
}

const std::vector<uint8_t>& QorMainMenu3d::GetEventPicture(int eSlot) const
{
    static const std::vector<uint8_t> kNone;
    const int i = EventSlotIndex(eSlot);
    return i >= 0 ? m_aEventPictures[static_cast<size_t>(i)] : kNone;
}

// Keeps the tiles the page has now so that PutEventTilesBack can restore them later. It must run
// before any event tile is taken off the page, or a null pointer is remembered and the tile cannot
// come back.
void QorMainMenu3d::RememberEventTiles()
{
    const MainMenu3dPage* pMain = GetPage(StringId(kMainPage));
    for (int i = 0; i < 3; ++i)
        m_apEventTiles[static_cast<size_t>(i)] = pMain ? pMain->GetTile(kEventSlots[i]) : nullptr;
}

void QorMainMenu3d::PutEventTilesBack()
{
    if (MainMenu3dPage* pMain = GetPage(StringId(kMainPage)))
        for (int i = 0; i < 3; ++i)
            pMain->SetTile(kEventSlots[i], m_apEventTiles[static_cast<size_t>(i)]);
}

void QorMainMenu3d::RemoveEventTiles()
{
    if (MainMenu3dPage* pMain = GetPage(StringId(kMainPage)))
        for (int eSlot : kEventSlots)
            pMain->SetTile(eSlot, nullptr);
}

// Either asks for a new list or, when online tiles are not allowed or the download is unfinished,
// takes the event tiles off the page if m_bRemoveEventTiles is set. OnEnterMainEvents calls it on
// entry and ManageEvents calls it on a timer.
void QorMainMenu3d::SendEventsRequest()
{
    if (m_sCurrentPage != StringId(kMainPage))
        return;
    if (OnlineTilesAllowed() && EverythingInstalled()) {
        // Without an event service (online services not started) nothing is asked and the
        // event slots keep whatever they show: the declared tiles until a reply filled them.
        if (!QorOnline::HasEventService())
            return;
        QorOnline::Cancel(m_pEventsRequest); // one list at a time: the newest
        m_pEventsRequest = QorOnline::Send(QorOnline::MakeEventRequest(0, u"/events/currents", false));
        m_bEventsLoading = true;
        QMU_LOG_FN(Core::LOG_INFO, 0, "QorMainMenu3d::SendEventsRequest", "Asking the event server for the current events");
        // ApplyEventsReply takes away the tiles it has no event for, and hands out slots only
        // where a tile exists. Without this step a list of one event would leave later, longer
        // lists with no tile for the others.
        PutEventTilesBack();
        return;
    }
    if (m_bRemoveEventTiles) {
        RemoveEventTiles();
        // during a page change the page is drawn right after entering; refreshing from
        // here would enter "Main" again and again
        if (m_sPendingPage.IsEmpty())
            RefreshPage();
    }
}

// The pointers are set to null after the cancel because ManageEvents polls every pointer that is
// not null and would otherwise touch a cancelled request.
void QorMainMenu3d::CancelEventRequests()
{
    QorOnline::Cancel(m_pEventsRequest);
    m_pEventsRequest = nullptr;
    for (HttpRequest*& pPicture : m_apPictureRequests) {
        QorOnline::Cancel(pPicture);
        pPicture = nullptr;
    }
}

// Resets the event state for a fresh visit to "Main". The request goes out first, since the later
// steps depend on whether one is pending.
void QorMainMenu3d::OnEnterMainEvents()
{
    SendEventsRequest();
    m_aShownEvents.clear();
    m_aiShownEventSlots.clear();
    m_asEventDescriptions = {u" ", u" ", u" "};
    for (std::vector<uint8_t>& aPicture : m_aEventPictures)
        aPicture.clear();
    BlankEventScenes();
    if (m_pEventsRequest) {
        // a reply is coming: the tiles do nothing until it says what they open
        for (MainMenuItemData* pTile : m_apEventTiles)
            if (pTile)
                pTile->m_sCallback.clear();
    }
    // Cleared last because SendEventsRequest above reads it to decide whether the tiles go.
    m_bRemoveEventTiles = false;
}

// The per-frame step of the event tiles, in the order refresh timer, info text, finished pictures,
// countdowns, finished list, loading dots. It does nothing away from "Main", so requests that
// finish there wait until the page is current again.
void QorMainMenu3d::ManageEvents()
{
    if (m_sCurrentPage != StringId(kMainPage))
        return;
    if (!m_pEventsRequest) {
        // The timer runs only while no list is pending, so a slow answer is never cancelled by the
        // next refresh.
        m_fEventsRefreshTimer -= QMUGameContext::GetUnmodifiedTime();
        if (m_fEventsRefreshTimer < 0.f) {
            SendEventsRequest();
            m_fEventsRefreshTimer = kEventsRefreshSeconds;
        }
    }
    const MainMenu3dPage* pPage = GetCurrentPage();
    // The description replaces the info text only when the selected cell is an event slot that
    // still has a tile and a list has been shown. Before the first reply the label is left alone.
    if (pPage && m_pInfoLabel && EventSlotIndex(pPage->m_eSelection) >= 0 && pPage->GetTile(pPage->m_eSelection) &&
        !m_aShownEvents.empty())
        m_pInfoLabel->SetText(GetEventDescription(pPage->m_eSelection));
    for (int eKind = 0; eKind < QorOnlineEventType::Count; ++eKind) {
        HttpRequest* pPicture = m_apPictureRequests[static_cast<size_t>(eKind)];
        if (pPicture && pPicture->IsFinished()) {
            // ApplyEventPicture reads the request through m_apPictureRequests, so the request may
            // be deleted and the entry cleared only after it returns.
            ApplyEventPicture(eKind);
            delete pPicture;
            m_apPictureRequests[static_cast<size_t>(eKind)] = nullptr;
        }
    }
    ManageEventCountdowns();
    if (m_pEventsRequest && m_pEventsRequest->IsFinished()) {
        HttpRequest* pRequest = m_pEventsRequest;
        // The member is cleared before the reply is applied. ApplyEventsReply can refresh the
        // page, and nothing reached from there may find or cancel the request whose body is still
        // being read. It is deleted once the reply has been used.
        m_pEventsRequest = nullptr;
        if (pRequest->GetCertificateProblem() != HttpRequest::CertificateProblem::None)
            QMU_LOG_FN(Core::LOG_WARNING, 0, "QorMainMenu3d::Manage",
                       "The events request failed: %s; no event is shown",
                       HttpRequest::DescribeCertificateProblem(pRequest->GetCertificateProblem()));
        // A certificate problem only adds a log line; the reply still goes through
        // ApplyEventsReply, so the loading text and the tiles are settled in one place.
        ApplyEventsReply(pRequest->IsFailedFlagSet(), pRequest->GetStatus(),
                         Core::WideToUtf8(pRequest->GetContentType()), pRequest->GetResponseView());
        delete pRequest;
    }
    ManageLoadingDots();
}

// Gives a slot's tile its command and fills both of its scenes. A slot without a tile is left out
// altogether, and then no link is published either.
void QorMainMenu3d::FillEventTile(int eSlot, const QorEvent& event)
{
    MainMenu3dPage* pMain = GetPage(StringId(kMainPage));
    MainMenuItemData* pTile = pMain ? pMain->GetTile(eSlot) : nullptr;
    if (!pTile)
        return;
    // an event that has not started yet shows but opens nothing
    const bool bUpcoming = event.IsUpcoming();
    pTile->m_sCallback = bUpcoming ? std::string() : Reply::GetCommand(event);
    // Lua holds a single Twitch link. An upcoming event publishes an empty one, which also
    // overwrites a link left from an earlier list.
    if (event.m_eKind == QorOnlineEventType::Twitch)
        PublishTwitchLink(bUpcoming ? std::string() : Reply::GetOpenableLink(event));
    const int i = EventSlotIndex(eSlot);
    if (i >= 0)
        for (FlashRenderer* pScene : {m_aEventScenes[static_cast<size_t>(i)].pPlain.Get(),
                                      m_aEventScenes[static_cast<size_t>(i)].pSelected.Get()})
            if (pScene)
                FillEventScene(*pScene, eSlot, event);
    const QorEvent::TimeRemaining remaining = event.GetTimeRemaining();
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorMainMenu3d::FillEventTile", "event tile %d: %s %s (%s %dd %02dh %02dm)", eSlot,
               event.m_eKind.GetName(), Core::WideToUtf8(event.GetLocalizedTitle()).c_str(),
               bUpcoming ? "starts in" : (event.HasEnded() ? "ended" : "ends in"), remaining.iDays, remaining.iHours,
               remaining.iMinutes);
}

// Requests are kept by event kind, not by slot: a second call for the same kind cancels the first
// request and takes over its entry.
void QorMainMenu3d::RequestEventPicture(int eSlot, const QorEvent& event)
{
    const int eKind = event.m_eKind;
    if (eKind < 0 || eKind >= QorOnlineEventType::Count)
        return;
    const std::u16string& sName = eSlot == Slot::Ev1_Fond_01 ? event.m_sImageBig : event.m_sImageMedium;
    HttpRequest*& pSlot = m_apPictureRequests[static_cast<size_t>(eKind)];
    // The old request is cancelled before the checks below, so that even an event without a
    // picture name cannot later receive the picture of the event it replaced.
    QorOnline::Cancel(pSlot);
    pSlot = nullptr;
    if (sName.empty() || !QorOnline::HasEventService())
        return; // the placeholder stays
    // the name was checked as a plain file name when the event was read
    pSlot = QorOnline::Send(QorOnline::MakePictureRequest(Core::WideToUtf8(sName)));
    // ApplyEventPicture gets only the kind, so the slot the picture belongs to is noted here.
    m_aiPictureSlots[static_cast<size_t>(eKind)] = eSlot;
}

// Checks a finished download in two steps, first the reply's status and content type, then whether
// a size can be read from the bytes. If either fails the scenes are left as they are.
void QorMainMenu3d::ApplyEventPicture(int eKind)
{
    const HttpRequest& request = *m_apPictureRequests[static_cast<size_t>(eKind)];
    const int eSlot = m_aiPictureSlots[static_cast<size_t>(eKind)];
    const int i = EventSlotIndex(eSlot);
    if (i < 0 || !Reply::IsPicture(request.IsFailedFlagSet(), request.GetStatus(),
                                   Core::WideToUtf8(request.GetContentType()))) {
        QMU_LOG_FN(Core::LOG_INFO, 0, "QorMainMenu3d::ApplyEventPicture",
                   "event tile %d: no picture (status %d); the placeholder stays", eSlot, request.GetStatus());
        return;
    }
    const std::string_view bytes = request.GetResponseView();
    std::vector<uint8_t> aBytes(bytes.begin(), bytes.end());
    int iWidth = 0, iHeight = 0;
    if (!QorEventPictureFetcher::ReadPictureSize(aBytes, iWidth, iHeight)) {
        QMU_LOG_FN(Core::LOG_INFO, 0, "QorMainMenu3d::ApplyEventPicture",
                   "event tile %d: the picture does not read as one; the placeholder stays", eSlot);
        return;
    }
    // the picture takes the placeholder's place in the tile and in the selection frame
    for (FlashRenderer* pScene : {m_aEventScenes[static_cast<size_t>(i)].pPlain.Get(),
                                  m_aEventScenes[static_cast<size_t>(i)].pSelected.Get()}) {
        HudNode* pDummy = pScene ? pScene->GetChild(kPictureDummy) : nullptr;
        if (!pDummy)
            continue;
        pScene->ClearDummy(kPictureDummy);
        // The texture object is given only the picture's size here; the bytes themselves go to
        // m_aEventPictures and are read through GetEventPicture. Each scene gets its own texture
        // and panel.
        auto* pBase = new Graphics::BaseTexture();
        pBase->m_iWidth = iWidth;
        pBase->m_iHeight = iHeight;
        Graphics::HudPanel::Desc desc;
        desc.sName = "Background";
        desc.size = Graphics::HC_HUDCOORDS_1;
        StrongPtr<Graphics::HudPanel> pPanel(new Graphics::HudPanel());
        pPanel->Create(desc);
        pPanel->SetTexture(Graphics::TexturePtr(new Core::ResourcePtrHolder<Graphics::BaseTexture>(pBase, "Background")));
        pDummy->AddNode(pPanel.Get());
    }
    // The bytes are moved, not copied. The log line after it uses the view into the request, which
    // stays valid because ManageEvents deletes the request only after this returns.
    m_aEventPictures[static_cast<size_t>(i)] = std::move(aBytes);
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorMainMenu3d::ApplyEventPicture", "event tile %d: picture of %zu bytes", eSlot,
               bytes.size());
}

// Turns a reply into tiles. A failed or unusable reply leaves aList empty and then takes the same
// path as a list without events, which clears all three event slots.
void QorMainMenu3d::ApplyEventsReply(bool bError, int iStatus, const std::string& sContentType, std::string_view sBody)
{
    SetLoadingText(u"");
    std::vector<QorEvent> aList;
    if (Reply::IsUsable(bError, iStatus, sContentType, sBody))
        Reply::Read(sBody, aList);
    else
        QMU_LOG_FN(Core::LOG_WARNING, 0, "QorMainMenu3d::ApplyEventsReply",
                   "The events request failed (status %d); no event is shown", iStatus);

    MainMenu3dPage* pMain = GetPage(StringId(kMainPage));
    if (!pMain)
        return;
    // aSlots runs parallel to aList: entry n is the slot for event n, or negative when that event
    // gets none. Only slots that have a tile now are offered.
    const std::vector<int> aSlots =
        Reply::AssignSlots(aList.size(), pMain->GetTile(Slot::Ev1_Fond_01) != nullptr,
                           pMain->GetTile(Slot::Ev2_Fond_03) != nullptr, pMain->GetTile(Slot::Ev2_Fond_04) != nullptr);
    m_aShownEvents.clear();
    m_aiShownEventSlots.clear();
    for (size_t n = 0; n < aSlots.size(); ++n) {
        if (aSlots[n] < 0)
            continue;
        // Relies on AssignSlots giving only event slots when not negative; for another slot
        // EventSlotIndex would return -1 and the cast would index far outside the array.
        m_asEventDescriptions[static_cast<size_t>(EventSlotIndex(aSlots[n]))] = aList[n].GetLocalizedDescription();
        FillEventTile(aSlots[n], aList[n]);
        RequestEventPicture(aSlots[n], aList[n]);
        // Both lists grow together, which keeps them parallel for ManageEventCountdowns. Events
        // without a slot are in neither.
        m_aShownEvents.push_back(aList[n]);
        m_aiShownEventSlots.push_back(aSlots[n]);
    }
    const size_t uWalked = aSlots.size();
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorMainMenu3d::ApplyEventsReply", "event tiles: %zu shown", uWalked);
    const bool bOnMain = m_sCurrentPage == StringId(kMainPage);
    const auto CursorInRows1Or2 = [this] { return m_eCurrentCell >= Slot::Ev3_Fond_01; };
    // The three tests build on each other: a count of 0 passes all of them and clears slots 8, 12
    // and 13, a count of 1 clears 12 and 13, and a count of 2 clears only 13.
    if (uWalked == 0) {
        pMain->SetTile(Slot::Ev1_Fond_01, nullptr);
        if (bOnMain)
            MoveToCell(Slot::St_Fond_01);
    }
    if (uWalked <= 1) {
        pMain->SetTile(Slot::Ev2_Fond_03, nullptr);
        if (bOnMain && CursorInRows1Or2())
            MoveToCell(Slot::St_Fond_01);
    }
    if (uWalked <= 2) {
        pMain->SetTile(Slot::Ev2_Fond_04, nullptr);
        if (bOnMain && CursorInRows1Or2())
            MoveToCell(Slot::St_Fond_01);
    }
    if (bOnMain)
        RefreshPage();
}

// Opens the first shown event of the kind; further events of the same kind are not reached, and
// with no match nothing happens.
void QorMainMenu3d::OpenEventMenu(int eKind)
{
    for (const QorEvent& event : m_aShownEvents)
        if (event.m_eKind == eKind) {
            if (s_fnOpenEventMenu)
                s_fnOpenEventMenu(event);
            else
                QMU_LOG_FN(Core::LOG_WARNING, 0, "QorMainMenu3d::OpenEventMenu",
                           "No weekly menu to open the %s event in", QorOnlineEventType(eKind).GetName());
            return;
        }
}

// Stores the link as the field "TwitchLink" of the menu's global Lua table. If that global is not
// a table nothing is stored.
void QorMainMenu3d::PublishTwitchLink(const std::string& sLink)
{
    lua_State* L = Core::LuaScript::GetInstance()->GetState();
    lua_getglobal(L, kLuaTable);
    if (lua_istable(L, -1)) {
        lua_pushlstring(L, sLink.data(), sLink.size());
        // The string lies on top of the stack, so the table is at -2; lua_setfield takes the
        // string off again. The pop below then removes the table, or whatever value the global
        // had, and leaves the stack as it was.
        lua_setfield(L, -2, "TwitchLink");
    }
    lua_pop(L, 1);
}

void QorMainMenu3d::LuaOpenTwitchLink()
{
    lua_State* L = Core::LuaScript::GetInstance()->GetState();
    // Tests the exact type, because lua_isstring would also accept a number, which lua_tolstring
    // then converts to a string.
    if (lua_type(L, 1) != LUA_TSTRING)
        return; // no link (an empty or refused one): nothing to open
    size_t uLength = 0;
    const char* pLink = lua_tolstring(L, 1, &uLength);
    // Copied because Lua guarantees the pointer only while the value is on the stack.
    const std::string sLink(pLink, uLength);
    if (!Reply::IsWebLink(sLink)) {
        QMU_LOG_FN(Core::LOG_WARNING, 0, "QorMainMenu3d::OpenTwitchLink", "Not an https address; nothing is opened");
        return;
    }
    if (QorProfile* pProfile = QorProfile::Get())
        pProfile->OpenUrl(sLink.c_str());
}
