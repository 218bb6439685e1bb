/*
 * Builds a strip of two items: one hands over to an owned driving-aids menu, the other opens a
 * single difficulty line held in m_Options. The highlighted item decides who fills the options
 * panel, the child menu with its aids or this menu with the stored par level. Validating the line
 * writes the level to the profile and saves it, and each value change is compared with the stored
 * level to keep the submenu's change flag current. Create makes the child menu last, so both are
 * ready only once it returns 0.
 */
#include "game/menu/settings/QorGameplayMenu.h"

#include "game/common/QorMemberCallback.h"
#include "game/enums/QorGameEnums.h"
#include "game/menu/settings/QorDrivingAidsMenu.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorPopBackCallback.h"
#include "game/profile/QorProfile.h"
#include "game/race/data/OpponentStageTimes.h"
#include "platform/core/Log.h"
#include "platform/gui/QMUGuiManager.h"

namespace {

// The par level as races read it: MEDIUM without a profile, and a damaged byte as the
// hardest level, so the line never counts the stored value as an edit of its own.
int StoredParLevel() { return GetProfileParLevel(); }

// Without a line the stored level stands in, so the change test finds no edit and a store writes
// back the level in use.
int DifficultyValue(const QorOptionsSubmenu& options)
{
    const QorOptionsSubmenu::Line* pLine = options.GetLine(0);
    return pLine ? pLine->m_iValue : StoredParLevel();
}

} // namespace

// The child menu exists from construction on, which is why the other methods use it without a null
// check; its content comes later, in Create.
QorGameplayMenu::QorGameplayMenu() : m_pDrivingAidsMenu(std::make_unique<QorDrivingAidsMenu>())
{
    m_iTitle = QorMenuTextId(kTitle);
    SetDepthLevel(2); // a second-level menu of the front end
}

QorGameplayMenu::~QorGameplayMenu()
{
    m_pDrivingAidsMenu.reset();
    m_Options.SetValueChangedCallback(nullptr);
    m_Options.SetCallbacks(nullptr, nullptr, nullptr, nullptr);
}

int QorGameplayMenu::Create(const char*, const char*)
{
    m_iTitle = QorMenuTextId(kTitle);
    m_pCancelCallback = Brenmor::CallbackPtr(new QorPopBackCallback());

    struct Entry {
        const char* pTitle;
        const char* pTip;
        void (QorGameplayMenu::*pAction)();
    };
    // The order must match the Item enum, because OnSelectionChanged switches on the item's index.
    static const Entry kEntries[] = {
        {"MENU_GPSETTINGS_DRIVINGSTYLE", "MENU_GPSETTINGS_DRIVINGSTYLE_TIPS", &QorGameplayMenu::OpenDrivingAidsMenu},
        {"INFO_DIFFICULTY", "MENU_SOLOQUICKSTAGE_DIFFICULTY_TIPS", &QorGameplayMenu::OpenDifficulty},
    };
    m_aItems.clear();
    for (const Entry& entry : kEntries) {
        QorNavigationMenuItem item;
        item.m_iTitle = QorMenuTextId(entry.pTitle);
        item.m_iInformation = QorMenuTextId(entry.pTip);
        item.m_pCallback = QorMakeMemberCallback(this, entry.pAction);
        // the lock id stays eMenuEntryUndef and the item wants no camera of its own
        m_aItems.push_back(std::move(item));
    }

    if (const int iStatus = m_Options.Create(this, QorNavigationMenu::GetOptionsInfoFlash()))
        return iStatus;
    QorOptionsSubmenu::Line line;
    line.m_sTitle = QorMenuText("INFO_DIFFICULTY");
    line.m_iKind = QorOptionsSubmenu::LINE_CHOICES;
    // The last of the four choices, held only until highlighting the difficulty item puts the
    // stored level here.
    line.m_iValue = 3;
    for (const char* pChoice : kDifficulties)
        line.m_aChoices.push_back({QorMenuTextId(pChoice), std::u16string()});
    m_Options.SetLines({line});
    m_Options.SetCallbacks(QorMakeMemberCallback(this, &QorGameplayMenu::StoreDifficulty), nullptr, nullptr, nullptr);
    m_Options.SetValueChangedCallback(QorMakeMemberCallback(this, &QorGameplayMenu::TestDifficultyChange));

    return m_pDrivingAidsMenu->Create("", "");
}

void QorGameplayMenu::Close()
{
    if (Brenmor::Graphics::FlashRenderer* pPanel = QorNavigationMenu::GetOptionsInfoFlash())
        pPanel->Unlink();
    QorNavigationMenu::Close();
}

Brenmor::StringId QorGameplayMenu::GetWantedCamera() const { return Brenmor::StringId(kWantedCamera); }

void QorGameplayMenu::OnSelectionChanged()
{
    switch (m_iSelected) {
    case eItemDrivingStyle:
        m_pDrivingAidsMenu->ShowCurrentSettings();
        break;
    case eItemDifficulty:
        // Read from the profile on every highlight, so the line starts from the stored level and
        // not from an earlier edit.
        QorOptionsSubmenu::SetLineValue(0, StoredParLevel(), &m_Options);
        m_Options.ShowLines();
        break;
    default:
        break;
    }
}

void QorGameplayMenu::OpenDrivingAidsMenu()
{
    // The GUI manager gets a plain pointer; ownership stays with this menu.
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->OpenMenu(m_pDrivingAidsMenu.get());
}

void QorGameplayMenu::OpenDifficulty() { PlayOpenAnimation(&m_Options); }

void QorGameplayMenu::StoreDifficulty()
{
    QorProfile* pProfile = QorProfile::Get();
    if (!pProfile) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorGameplayMenu::StoreDifficulty", "No profile to store the difficulty in");
        return;
    }
    // The choice index is the par level itself, so choosing the third entry, hard, stores 2. It
    // has to be in the record before the save below.
    pProfile->GetRecord().m_uParLevel = static_cast<uint8_t>(DifficultyValue(m_Options));
    pProfile->AutoSave(0, true);
    m_Options.m_bChanges = 0;
}

void QorGameplayMenu::TestDifficultyChange()
{
    // With a stored level of 1, moving the line to 3 sets the flag and moving it back to 1 clears
    // it.
    m_Options.m_bChanges = DifficultyValue(m_Options) != StoredParLevel() ? 1 : 0;
}
