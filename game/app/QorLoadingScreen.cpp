#include "game/app/QorLoadingScreen.h"

#include <cstdio>

#include "game/app/QorGameEngine.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorGameEnums.h"
#include "game/enums/QorNationality.h"
#include "game/hud/QorMultiTalkOverlay.h"
#include "game/race/QorRaceManager.h"
#include "platform/gui/QMUGuiManager.h"
#include "platform/locale/LocaleManager.h"
#include "platform/math/Random.h"

using namespace Brenmor;
using namespace Brenmor::Graphics;

namespace {

// The engine's colour mode of the screen's panels and blend mode of its black screen.
constexpr HudColorMode kScreenColorMode = 3;
constexpr HudBlendMode kBlackScreenBlendMode = 14;
constexpr float kTitleFontSize = 30.f; // HUD units

constexpr int kGeneralTipCount = 20; // tips run from 0 to this number

// Rallies with loading tips of their own: country and the highest tip number.
struct CountryTips {
    int eCountry;
    const char* pCode;
    int iMaxTip;
};
constexpr CountryTips kCountryTips[] = {
    {QorNationality::AR, "AR", 6}, {QorNationality::AU, "AU", 6}, {QorNationality::GB, "GB", 7},
    {QorNationality::FI, "FI", 8}, {QorNationality::FR, "FR", 6}, {QorNationality::DE, "DE", 6},
    {QorNationality::IT, "IT", 7}, {QorNationality::MX, "MX", 7}, {QorNationality::MC, "MC", 7},
    {QorNationality::PL, "PL", 6}, {QorNationality::PT, "PT", 6}, {QorNationality::ES, "ES", 8},
    {QorNationality::SE, "SE", 7},
};

constexpr const char* kDayTitles[3] = {"DAY_ONE", "DAY_TWO", "DAY_THREE"};

int LocaId(const char* pKey) { return Core::LocaleManager::GetInstance()->GetLocaId(pKey); }

// A tip number n = u x iMax rounded half up, u uniform in [0, 1) from the engine's source.
int DrawTip(int iMax) { return Math::RandomIntInRange(iMax, 0); }

// The description every node of the screen starts from.
void Place(HudNode::Desc& desc, const char* pName, const HudCoords& position, const HudCoords& size, Pivot ePivots)
{
    desc.sName = pName ? pName : "";
    desc.position = position;
    desc.size = size;
    desc.eAnchor = ePivots;
    desc.ePivot = ePivots;
}

HudCoords Box(float fX, float fY) { return HudCoords(fX, fY, 0.f, 0.f); }

// Keeps the new node, creates it from its description and hangs it under the parent (when
// given) at a depth; the creation's code.
template <class T, class U>
int Build(StrongPtr<T>& pKeep, U* pNew, const HudNode::Desc& desc, HudNode* pParent, int iDepth = 0)
{
    pKeep = pNew;
    const int iResult = pNew->Create(desc);
    if (iResult != 0)
        return iResult;
    pNew->SetDepth(iDepth);
    if (pParent)
        pParent->AddNode(pNew);
    return 0;
}

} // namespace

// The screen as seen by a loader callback: cleared when the screen goes.
class QorLoadingScreen::WeakLink : public Core::Intrusive {
public:
    QorLoadingScreen* m_pScreen = nullptr;
};

// Loads the picture of a mounted loading-screen archive and hands it to the screen.
class QorLoadingScreen::BackgroundLoadedCallback : public CallbackBase {
public:
    BackgroundLoadedCallback(StrongPtr<WeakLink> pLink, std::string sTexturePath)
        : m_pLink(std::move(pLink)), m_sTexturePath(std::move(sTexturePath))
    {
    }
    int Invoke() override
    {
        if (!m_pLink->m_pScreen)
            return 0;
        TexturePtr pTexture;
        const bool bLoaded = GetTextureManager()->Load(m_sTexturePath.c_str(), pTexture) == 0 && pTexture;
        OnBackgroundLoaded(pTexture, bLoaded, m_pLink->m_pScreen);
        return 0;
    }

private:
    StrongPtr<WeakLink> m_pLink;
    std::string m_sTexturePath;
};

std::string QorLoadingScreen::GetBackgroundTexturePath(const std::string& sPacPath)
{
    const size_t uSlash = sPacPath.find_last_of("/\\");
    std::string sName = uSlash == std::string::npos ? sPacPath : sPacPath.substr(uSlash + 1);
    const size_t uDot = sName.find_last_of('.');
    if (uDot != std::string::npos)
        sName.resize(uDot);
    return sPacPath + "/" + sName + ".PTX";
}

QorLoadingScreen::QorLoadingScreen() : m_pLink(new WeakLink())
{
    m_pLink->m_pScreen = this;
}

QorLoadingScreen::~QorLoadingScreen()
{
    m_pLink->m_pScreen = nullptr;
    if (m_pLoadingScene)
        m_pLoadingScene->Unlink();
    if (m_pRecapFrame)
        m_pRecapFrame->Unlink();
    if (m_pPermanentDummy)
        m_pPermanentDummy->Unlink();
}

Brenmor::CallbackPtr QorLoadingScreen::CreateBackgroundLoadedCallback(const std::string& sPacPath)
{
    return CallbackPtr(new BackgroundLoadedCallback(m_pLink, GetBackgroundTexturePath(sPacPath)));
}

void QorLoadingScreen::OnBackgroundLoaded(const TexturePtr& pTexture, bool bLoaded, QorLoadingScreen* pScreen)
{
    if (!bLoaded || !pScreen || !pScreen->m_pBackground)
        return;
    pScreen->m_pBackground->SetTexture(pTexture);
    pScreen->m_pBackground->SetColor(O_WHITE);
}

int QorLoadingScreen::Create(Game::GameEngine* pEngine)
{
    const int iResult = LoadingScreen::Create(pEngine);
    if (iResult != 0)
        return iResult;
    return CreateNodes();
}

int QorLoadingScreen::CreateNodes()
{
    HudNode* pRoot = GetRootNode();
    int iResult = 0;

    // Holds the voice-chat indicator over the load.
    HudNode::Desc dummy;
    Place(dummy, "PERMANENT_DUMMY", HC_HUDCOORDS_0, HC_HUDCOORDS_1, PIVOT_TOP_LEFT);
    if ((iResult = Build(m_pPermanentDummy, new HudDummy(), dummy, pRoot)) != 0)
        return iResult;

    m_pLoadingScene = new FlashRenderer();
    if ((iResult = m_pLoadingScene->CreateFromFile(kLoadingScenePath, "LoadingScene")) != 0)
        return iResult;
    m_pLoadingScene->SetPivots(0, 0);
    m_pLoadingScene->SetDepth(3);
    pRoot->AddNode(m_pLoadingScene.Get());

    // The rally's picture; the default texture until the archive brings it. (The engine
    // crops the padded picture to 0.9375 x 0.8125 of its texture; our panels keep no
    // texture factors.)
    HudPanel::Desc background;
    Place(background, "Loading background", HC_HUDCOORDS_0, HC_HUDCOORDS_1, PIVOT_TOP_LEFT);
    background.uColor = O_BLACK32;
    background.eColorMode = kScreenColorMode;
    if ((iResult = Build(m_pBackground, new HudPanel(), background, nullptr)) != 0 ||
        (iResult = m_pLoadingScene->AddSubNode("Image", m_pBackground.Get())) != 0)
        return iResult;

    HudPanel::Desc black;
    Place(black, "BlackScreen", HC_HUDCOORDS_0, HC_HUDCOORDS_1, PIVOT_TOP_LEFT);
    black.uColor = O_BLACK32;
    black.eColorMode = kScreenColorMode;
    black.eBlendMode = kBlackScreenBlendMode;
    if ((iResult = Build(m_pBlackScreen, new HudPanel(), black, m_pLoadingScene.Get())) != 0)
        return iResult;
    SetBlackScreenPanel(m_pBlackScreen.Get());

    // Day recap of career and season: a frame with a title bar over the day's calendar.
    HudPanel::Desc frame;
    Place(frame, "", Box(160.f, 180.f), Box(360.f, 170.f), 1);
    frame.sTexturePath = kWhiteTexturePath;
    frame.uColor = O_BLACK32;
    if ((iResult = Build(m_pRecapFrame, new HudPanel(), frame, pRoot, 2)) != 0)
        return iResult;
    m_pRecapFrame->SetVisible(false);

    HudPanel::Desc body;
    Place(body, "", Box(0.f, 20.f), Box(360.f, 130.f), 0);
    body.uColor = MakeColor32(99, 140, 30, 51);
    if ((iResult = Build(m_pRecapBody, new HudPanel(), body, m_pRecapFrame.Get(), 1)) != 0)
        return iResult;

    HudPanel::Desc bar;
    Place(bar, "", Box(0.f, -65.f), Box(360.f, 40.f), PIVOT_TOP_LEFT);
    bar.uColor = MakeColor32(140, 199, 45, 128);
    if ((iResult = Build(m_pRecapTitleBar, new HudPanel(), bar, m_pRecapFrame.Get())) != 0)
        return iResult;

    HudTextLabel::Desc title;
    Place(title, "DayRecapTitle", HC_HUDCOORDS_0, HC_HUDCOORDS_0, PIVOT_TOP_LEFT);
    title.sFontPath = kTitleFontPath;
    title.fFontSize = kTitleFontSize;
    title.uColor = O_WHITE32;
    title.eColorMode = kScreenColorMode;
    if ((iResult = Build(m_pRecapTitle, new HudTextLabel(), title, m_pRecapTitleBar.Get())) != 0)
        return iResult;

    HudTextLabel::Desc level;
    Place(level, "LevelTitle", Box(99.f, 207.f), Box(392.f, 40.f), 5);
    level.sFontPath = kTitleFontPath;
    level.fFontSize = kTitleFontSize;
    if ((iResult = Build(m_pLevelTitle, new HudTextLabel(), level, m_pBackground.Get())) != 0)
        return iResult;

    m_pDayCalendar = new FlashRenderer();
    if ((iResult = m_pDayCalendar->CreateFromFile(kCalendarScenePath, "DayCalendar")) != 0)
        return iResult;
    m_pDayCalendar->SetPivots(0, 0);
    m_pDayCalendar->SetColorMode(kScreenColorMode);
    m_pDayCalendar->SetDepth(0);
    m_pRecapBody->AddNode(m_pDayCalendar.Get());
    return 0;
}

const RallyData* QorLoadingScreen::FindRally(const std::string& sLevelPath) const
{
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    return pRaceManager ? pRaceManager->GetRallyDataByName(sLevelPath) : nullptr;
}

int QorLoadingScreen::GetCareerCurrentSpecial() const
{
    const QorCareerData* pRecord = g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
    return pRecord ? pRecord->GetCurrentSpecial() : QorCareerData::kNone;
}

HudNode* QorLoadingScreen::GetVoiceChatNode() const
{
    const QorMultiTalkOverlay* pOverlay = g_pQorGameEngine ? g_pQorGameEngine->GetMultiTalkOverlay() : nullptr;
    return pOverlay ? pOverlay->GetNode() : nullptr;
}

void QorLoadingScreen::Begin(Game::GameEngine* pEngine)
{
    LoadingScreen::Begin(pEngine);
    m_bShown = false;
    if (!m_pDayCalendar)
        return; // not (fully) created: nothing to show
    const std::string sLevelPath = pEngine ? pEngine->GetLevelPath() : std::string();
    m_bShown = sLevelPath.find("INTROMOVIE") == std::string::npos;
    m_pLoadingScene->SetVisible(m_bShown);
    m_pDayCalendar->SetVisible(m_bShown);
    m_pRecapFrame->SetVisible(false);

    const auto* pQorEngine = dynamic_cast<const QorGameEngine*>(pEngine);
    m_pLevelTitle->SetTextId(pQorEngine ? pQorEngine->GetLoadingScreenTitleId() : LocaId("EMPTY"));
    if (!m_bShown)
        return;

    // The rally's picture replaces the default one once its archive is read.
    m_pBackground->SetTexture(nullptr);
    m_pBackground->SetColor(O_BLACK);

    if (QorCareerManager::IsCareerOrSeasonMode())
        ShowDayRecap(sLevelPath);
    ChooseTip(FindRally(sLevelPath));
    AttachVoiceChat();
}

void QorLoadingScreen::ShowDayRecap(const std::string& sLevelPath)
{
    const RallyData* pRally = FindRally(sLevelPath);
    if (!pRally) {
        m_pDayCalendar->Stop();
        return;
    }
    m_pRecapFrame->SetVisible(true);

    // The day is the first whose specials, added to those of the days before, pass the
    // current special.
    const int iCurrent = GetCareerCurrentSpecial();
    int iDay = -1;
    size_t uCumulated = 0;
    for (int d = 0; d < 3 && iCurrent >= 0; ++d) {
        uCumulated += pRally->m_aSpecialsByDay[d].size();
        if (static_cast<size_t>(iCurrent) < uCumulated) {
            iDay = d;
            break;
        }
    }
    if (iDay < 0) {
        // Past the calendar (or no current special): no day to show.
        m_pRecapTitle->SetTextId(LocaId("EMPTY"));
        m_pDayCalendar->Stop();
        return;
    }

    const std::vector<int>& specials = pRally->m_aSpecialsByDay[iDay];
    char acText[48];
    std::snprintf(acText, sizeof(acText), "SS_%d_end", static_cast<int>(specials.size()));
    m_pDayCalendar->GotoLabel(acText);
    m_pRecapTitle->SetTextId(LocaId(kDayTitles[iDay]));

    const int iLastSpecial = static_cast<int>(pRally->m_aSpecials.size()) - 1;
    for (size_t k = 0; k < specials.size(); ++k) {
        const int iSpecial = specials[k];
        char acNode[32];
        std::snprintf(acNode, sizeof(acNode), "SS_%d", static_cast<int>(k + 1));
        if (iSpecial == iLastSpecial)
            std::snprintf(acText, sizeof(acText), "RALLY_PW_SHORT"); // the power stage
        else
            std::snprintf(acText, sizeof(acText), "RALLY_SS%02d_SHORT", iSpecial + 1);
        m_pDayCalendar->FillSublabel((std::string(acNode) + ".TXT_SS").c_str(), LocaId(acText));

        const char* pState = iSpecial < iCurrent ? "done%s" : (iSpecial == iCurrent ? "next%s" : "normal%s");
        std::snprintf(acText, sizeof(acText), pState, iSpecial == iCurrent ? "_selected" : "");
        m_pDayCalendar->SubAutoplay(acNode, acText);
    }
}

void QorLoadingScreen::ChooseTip(const RallyData* pRally)
{
    // A tip is drawn only among those the texts hold: a language file with fewer tips than
    // a country's table names would otherwise put the tip's id on the screen.
    const Core::LocaleManager* pLocale = Core::LocaleManager::GetInstance();
    char acId[32];
    std::snprintf(acId, sizeof(acId), "LOADINGTIPS_%02d", DrawTip(kGeneralTipCount));
    if (pRally) {
        for (const CountryTips& tips : kCountryTips) {
            if (tips.eCountry != pRally->m_eCountry)
                continue;
            char acCountry[32];
            std::snprintf(acCountry, sizeof(acCountry), "LOADINGTIPS_%02d_%s", DrawTip(tips.iMaxTip), tips.pCode);
            if (pLocale->HasText(acCountry))
                std::snprintf(acId, sizeof(acId), "%s", acCountry);
            break;
        }
    }
    if (!pLocale->HasText(acId))
        std::snprintf(acId, sizeof(acId), "EMPTY");
    m_pLoadingScene->FillSublabel("TXT_Aide", LocaId(acId));
}

void QorLoadingScreen::AttachVoiceChat()
{
    if (HudNode* pVoiceChat = GetVoiceChatNode())
        m_pPermanentDummy->AddNode(pVoiceChat);
}

void QorLoadingScreen::End()
{
    LoadingScreen::End();
    if (!m_bShown)
        return;
    // back under the overlay root, where the indicator stands outside loads
    if (HudNode* pVoiceChat = GetVoiceChatNode())
        QMUGuiManager::GetInstance()->GetOverlayRootNode()->AddNode(pVoiceChat);
}
