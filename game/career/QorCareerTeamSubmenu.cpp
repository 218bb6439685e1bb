/*
 * Shows the active career contract on a flash panel of its own beside the paged submenu. Create
 * loads the panel once, sets its fixed titles and hangs it on the GUI root; each Open fills it
 * again from the record before the panel slides in, and Close slides it out. The static lookups
 * turn stored numbers into skin names and text keys, with null for a mentality or skill out of
 * range. A missing text or picture is logged and the rest is still filled. The morale gauge
 * finishes later through a timed event, so that step looks up the panel again.
 */
#include "game/career/QorCareerTeamSubmenu.h"

#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorNationality.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/race/data/TeamData.h"
#include "platform/core/Log.h"
#include "platform/core/WString.h"
#include "platform/engine/QMUScriptEventManager.h"
#include "platform/gui/QMUGuiManager.h"

#include <algorithm>
#include <string>

using namespace Brenmor;
using Graphics::FlashRenderer;
using Graphics::HudNode;

namespace {

struct Titled {
    const char* pPath;
    const char* pKey;
};
// Titles that do not depend on the record; Create sets them once and FillPanel leaves them alone.
constexpr Titled kTitles[] = {{"TXT_CoDriver_Titre", "QOR_CODRIVER"},
                              {"TXT_Effectiveness_Titre", "REPAIR_EFFICIENCY"},
                              {"TXT_Mechanic_Titre", "QOR_MECHANIC"},
                              {"TXT_Mentality_Titre", "MENTALITY"},
                              {"TXT_TeamMentality_Titre", "TEAM_MENTALITY"},
                              {"TXT_TeamSOM_Titre", "TEAM_MORALE"}};

// Both mentality tables are indexed by the same stored value, so their entries must stay in the
// same order and number; the lookups accept 0 to 2.
constexpr const char* kMentalityIcons[] = {"Speed", "Balanced", "Reliable"};
constexpr const char* kMentalityKeys[] = {"MENTALITY_SPEED", "MENTALITY_BALANCED", "MENTALITY_RELIABILITY"};
constexpr const char* kSkillKeys[] = {"REPAIR_ABILITY_AVERAGE", "REPAIR_ABILITY_GOOD", "REPAIR_ABILITY_EXCELLENT"};

// Gauge colours (red, green, blue) of the medium and the large circle, by the gain's sign.
struct GaugeColours {
    int aiMedium[3];
    int aiLarge[3];
};
constexpr GaugeColours kGain = {{141, 199, 45}, {212, 244, 160}};
constexpr GaugeColours kSame = {{199, 199, 199}, {245, 245, 245}};
constexpr GaugeColours kLoss = {{199, 46, 46}, {199, 162, 162}};

void Text(HudNode* pPanel, const char* pPath, const std::u16string& sText)
{
    if (pPanel->FillSublabel(pPath, sText.c_str()) != 0)
        QMU_LOG(Core::LOG_WARNING, 0, "QorCareerTeamSubmenu: no text \"%s\" in the panel", pPath);
}

void Play(HudNode* pPanel, const char* pPath, const char* pLabel)
{
    if (pPanel->SubAutoplay(pPath, pLabel) != 0)
        QMU_LOG(Core::LOG_WARNING, 0, "QorCareerTeamSubmenu: cannot play \"%s\" on \"%s\"", pLabel, pPath);
}

// The place is cleared before the new skin goes in, because every Open fills the same panel again.
void Skin(HudNode* pPanel, const char* pPath, const char* pSkinset, const char* pSkin)
{
    if (!pPanel->GetChild(pPath)) {
        QMU_LOG(Core::LOG_WARNING, 0, "QorCareerTeamSubmenu: no picture place \"%s\"", pPath);
        return;
    }
    pPanel->ClearDummy(pPath);
    pPanel->AddSkin(pPath, pSkinset, pSkin, Graphics::HC_HUDCOORDS_1, Graphics::PIVOT_TOP_LEFT, Graphics::PIVOT_TOP_LEFT);
}

Math::Color Colour(const int (&aiRgb)[3])
{
    return Graphics::ToColor(Graphics::MakeColor32(aiRgb[0], aiRgb[1], aiRgb[2], 255));
}

void Mentality(HudNode* pPanel, const QorCareerPerson& person, const char* pIconPath, const char* pInfoPath)
{
    // The icon and the text key accept the same range, so this one null check covers both. A bad
    // value returns before either place is touched.
    const char* pIcon = QorCareerTeamSubmenu::GetMentalityIcon(person.m_uMentality);
    if (!pIcon) {
        // an unset or damaged person shows no mentality rather than a wrong one
        QMU_LOG(Core::LOG_ERROR, 0, "QorCareerTeamSubmenu: mentality %d out of range", person.m_uMentality);
        return;
    }
    Text(pPanel, pInfoPath, QorMenuText(QorCareerTeamSubmenu::GetMentalityTextKey(person.m_uMentality)));
    Skin(pPanel, pIconPath, QorCareerTeamSubmenu::kIcons, pIcon);
}

} // namespace

QorCareerTeamSubmenu::QorCareerTeamSubmenu() = default;

QorCareerTeamSubmenu::~QorCareerTeamSubmenu()
{
    // Create hung the panel on the GUI root, not under this submenu, so it must be taken out there
    // before the reference is dropped.
    if (m_pInfoPanel)
        m_pInfoPanel->Unlink();
    m_pInfoPanel.Reset();
}

const char* QorCareerTeamSubmenu::GetMentalityIcon(int eMentality)
{
    return eMentality >= 0 && eMentality < 3 ? kMentalityIcons[eMentality] : nullptr;
}

const char* QorCareerTeamSubmenu::GetMentalityTextKey(int eMentality)
{
    return eMentality >= 0 && eMentality < 3 ? kMentalityKeys[eMentality] : nullptr;
}

const char* QorCareerTeamSubmenu::GetSkillTextKey(int eSkill)
{
    return eSkill >= 0 && eSkill < 3 ? kSkillKeys[eSkill] : nullptr;
}

// Each limit belongs to the upper band: 24 is VeryBad, 25 is Bad, 64 is Average, 65 is Good and 85
// is VeryGood. GetMoraleTextKey repeats the same limits, and both must change together or the icon
// and the text disagree.
const char* QorCareerTeamSubmenu::GetMoraleIcon(int iMorale)
{
    if (iMorale < 25)
        return "VeryBad";
    if (iMorale < 50)
        return "Bad";
    if (iMorale < 65)
        return "Average";
    if (iMorale < 85)
        return "Good";
    return "VeryGood";
}

const char* QorCareerTeamSubmenu::GetMoraleTextKey(int iMorale)
{
    if (iMorale < 25)
        return "TEAM_MORALE_AWFUL";
    if (iMorale < 50)
        return "TEAM_MORALE_BAD";
    if (iMorale < 65)
        return "TEAM_MORALE_AVERAGE";
    if (iMorale < 85)
        return "TEAM_MORALE_GOOD";
    return "TEAM_MORALE_EXCELLENT";
}

const char* QorCareerTeamSubmenu::GetGainState(int iGain)
{
    return iGain >= 1 ? "status_good" : iGain == 0 ? "status_neutral" : "status_bad";
}

int QorCareerTeamSubmenu::Create(QorNavigationMenu* pOwner, HudNode* pRoot)
{
    // The base comes first, and a status other than 0 ends the creation at once.
    if (const int iStatus = QorPagedSubmenu::Create(pOwner, pRoot))
        return iStatus;
    if (pOwner)
        for (const char* pSkinset : {kIcons, kFlags, kCars})
            if (const int iStatus = pOwner->PreloadSkinset(pSkinset))
                return iStatus;

    QorFlashNodeDesc desc;
    desc.sName = kInfoPanelName;
    if (const int iStatus = Graphics::GetFlashResourceManager()->Load(kInfoPanelScene, desc.pResource))
        return iStatus;
    // The panel stays in a local pointer until its creation succeeds. After a failure m_pInfoPanel
    // is still null, which Open, Close and the destructor check for.
    Graphics::FlashRendererPtr pPanel(new FlashRenderer());
    if (const int iStatus = pPanel->Create(desc))
        return iStatus;
    m_pInfoPanel = pPanel;
    // Each doubled percent sign prints as one, so the legend text keeps %%Cancel%% in front of the
    // translated word.
    SetButtonLegend(WSprintf(u"%%%%Cancel%%%% %ls", QorMenuText("GUI_BACK").c_str()));
    m_pInfoPanel->SetPivots(Graphics::PIVOT_CENTER, Graphics::PIVOT_CENTER);
    for (const Titled& title : kTitles)
        Text(m_pInfoPanel.Get(), title.pPath, QorMenuText(title.pKey));
    // Without a GUI manager or root node the panel is created but not attached, and Create still
    // reports success.
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        if (HudNode* pGuiRoot = pGui->GetRootNode())
            pGuiRoot->AddNode(m_pInfoPanel.Get());
    m_pInfoPanel->Stop();
    return 0;
}

void QorCareerTeamSubmenu::Open()
{
    // The panel is filled before anything moves, so it does not slide in with the values of the
    // last visit. Without a record FillPanel only logs, and the submenu opens all the same.
    FillPanel();
    QorPagedSubmenu::Open();
    if (m_pInfoPanel)
        m_pInfoPanel->SmoothGoto("idle_end");
}

void QorCareerTeamSubmenu::FillPanel()
{
    HudNode* pPanel = m_pInfoPanel.Get();
    const QorCareerData* pRecord = g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
    if (!pPanel || !pRecord) {
        QMU_LOG(Core::LOG_ERROR, 0, "QorCareerTeamSubmenu::Open: no career record to show");
        return;
    }
    const QorContractTeam& contract = pRecord->m_Contract;
    const QorCareerPerson& coDriver = contract.m_CoDriver;
    const QorCareerPerson& mechanic = contract.m_ChiefMechanic;

    Text(pPanel, "TXT_CoDriver_Name", coDriver.GetFullName());
    Skin(pPanel, "CoPilote_Drapeau", kFlags, QorNationality(coDriver.m_uNationality).GetName());
    // The team's mentality is that of the chief mechanic, the same field that
    // GenerateContractOffers varies from offer to offer; the co-driver's has its own place.
    Mentality(pPanel, mechanic, "TeamMentality_Icon.Team_Moral_Icon", "TXT_TeamMentality_Info");
    Mentality(pPanel, coDriver, "Mentality_Icon.Team_Moral_Icon", "TXT_Mentality_Info");

    if (const char* pSkillKey = GetSkillTextKey(mechanic.m_uSkill)) {
        Text(pPanel, "TXT_Effectiveness_Info", QorMenuText(pSkillKey));
        // The skill lights one gauge more than its value: 0 lights the first, 1 the first two, 2
        // all three. The unlit ones are set to "void" explicitly, since the panel may still show a
        // better mechanic from an earlier Open.
        Play(pPanel, "Mecha_Gauge.Gauge_1", "fill_first");
        Play(pPanel, "Mecha_Gauge.Gauge_2", mechanic.m_uSkill >= 1 ? "fill_others" : "void");
        Play(pPanel, "Mecha_Gauge.Gauge_3", mechanic.m_uSkill >= 2 ? "fill_others" : "void");
    } else {
        QMU_LOG(Core::LOG_ERROR, 0, "QorCareerTeamSubmenu: skill %d out of range", mechanic.m_uSkill);
    }

    Text(pPanel, "TXT_Mechanic_Name", mechanic.GetFullName());
    Skin(pPanel, "Mecha_Drapeau", kFlags, QorNationality(mechanic.m_uNationality).GetName());
    // A record was found above, so the manager exists and needs no second check. The name is
    // filled by its text id, which is why the Text helper is not used.
    if (const TeamData* pTeam = g_pQorCareerManager->GetPlayerTeam())
        if (pPanel->FillSublabel("TXT_TeamName", pTeam->m_iTeamNameId) != 0)
            QMU_LOG(Core::LOG_WARNING, 0, "QorCareerTeamSubmenu: no text \"TXT_TeamName\" in the panel");

    const int iMorale = contract.m_uMorale;
    Skin(pPanel, "Moral_Icon.Team_Moral_Icon", kIcons, GetMoraleIcon(iMorale));
    Text(pPanel, "TXT_TeamSOM_Info", QorMenuText(GetMoraleTextKey(iMorale)));

    const int iGain = contract.m_iLastMoraleGain;
    Play(pPanel, "SOM", GetGainState(iGain));
    // A gain gets its plus sign from the format, a loss brings its own minus, and no change leaves
    // the text empty.
    Text(pPanel, "SOM.TXT_CoDriver_Titre",
         iGain >= 1 ? WSprintf(u"+%d", iGain) : iGain == 0 ? std::u16string() : WSprintf(u"%d", iGain));
    const GaugeColours& colours = iGain >= 1 ? kGain : iGain == 0 ? kSame : kLoss;
    FlashRenderer* pMedium = m_pInfoPanel->GetSymbol("SOM.Jauge_Circ_M");
    FlashRenderer* pLarge = m_pInfoPanel->GetSymbol("SOM.Jauge_Circ_L");
    // If either gauge is missing, neither is coloured or moved and no event is scheduled; all
    // texts and pictures are already in place by then.
    if (!pMedium || !pLarge) {
        QMU_LOG(Core::LOG_WARNING, 0, "QorCareerTeamSubmenu: the morale gauges are missing");
        return;
    }
    pMedium->SetColor(Colour(colours.aiMedium));
    pLarge->SetColor(Colour(colours.aiLarge));
    // Both start at the morale before the last stage; the large one then shows today's.
    const int iBefore = std::clamp(iMorale - iGain, 0, 100) + 1;
    // Frames count from 1, so a morale of 0 to 100 becomes frame 1 to 101. With morale 70 after a
    // gain of 5 both gauges start at frame 66; the large one later moves to 71 while the medium
    // one stays and marks the old value.
    pMedium->GotoFrame(iBefore);
    pLarge->GotoFrame(iBefore);
    // The event fires after this method has returned, so the callback is tied to m_pLife in case
    // the submenu is gone by then.
    QMUScriptEventManager::AddTimedEvent(
        kGaugeDelay,
        QorMakeGuardedCallback(m_pLife, &QorCareerTeamSubmenu::MoveLargeGauge, this, std::min(iMorale, 100) + 1));
}

void QorCareerTeamSubmenu::MoveLargeGauge(int iFrame)
{
    // Panel and gauge are looked up again here instead of being carried over from FillPanel, since
    // this runs later; if either is missing, nothing moves.
    if (FlashRenderer* pLarge = m_pInfoPanel ? m_pInfoPanel->GetSymbol("SOM.Jauge_Circ_L") : nullptr)
        pLarge->SmoothGotoTime(static_cast<float>(iFrame));
}

void QorCareerTeamSubmenu::Close(CallbackPtr pCallback)
{
    // The panel is not part of the base submenu's flash and has to be sent out separately. The
    // callback goes to the base close alone, so nothing here waits for the panel's own animation.
    if (m_pInfoPanel)
        m_pInfoPanel->SmoothStop("idle_start");
    QorPagedSubmenu::Close(pCallback);
}
