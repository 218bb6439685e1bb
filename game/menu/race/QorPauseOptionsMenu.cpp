/*
 * Offers the controller, sound and display pages from the paused game. Create builds the three
 * entries and also creates the three pages up front, which this menu owns, so picking an entry
 * only has to open an existing page. Each entry's callback points back to this object, and its
 * action goes through OpenSubMenu, which hands the page this menu's first flag before opening it.
 */
#include "game/menu/race/QorPauseOptionsMenu.h"

#include "game/common/QorMemberCallback.h"
#include "game/menu/settings/QorDisplaySettingsMenu.h"
#include "game/menu/settings/QorInputMenu.h"
#include "game/menu/framework/QorMenuTextIds.h"
#include "game/menu/framework/QorPopBackCallback.h"
#include "game/menu/settings/QorSoundSettingsMenu.h"
#include "platform/gui/QMUGuiManager.h"

namespace {

} // namespace

QorPauseOptionsMenu::QorPauseOptionsMenu() = default;

QorPauseOptionsMenu::~QorPauseOptionsMenu()
{
    // The pages are released in the reverse of the order in which Create makes them.
    m_pSoundMenu.reset();
    m_pDisplayMenu.reset();
    m_pControllerMenu.reset();
}

int QorPauseOptionsMenu::Create(const char*, const char*)
{
    // The base class comes first, and its failure returns before any entry or page exists.
    if (const int iStatus = QorNavigationMenu::Create(nullptr, nullptr))
        return iStatus;
    m_iTitle = QorMenuTextId("MENU_PAUSE_OPTIONS");
    m_pCancelCallback = Brenmor::CallbackPtr(new QorPopBackCallback());
    SetWantedCamera(QMUGuiManager::s_sNoCamera);
    m_abFlags[0] = 1;
    m_abFlags[1] = 1;

    struct Entry {
        const char* pTitle;
        const char* pTip;
        // A pointer to a member function, so the table can be static and shared; the object is
        // bound only when the callback is made.
        void (QorPauseOptionsMenu::*pAction)();
    };
    static const Entry kEntries[] = {
        {"MAIN_OPTIONSEXTRAS_OPTIONS_CONTROLLER", "MAIN_OPTIONSEXTRAS_OPTIONS_CONTROLLER_TIPS",
         &QorPauseOptionsMenu::OpenControllerMenu},
        {"MAIN_OPTIONSEXTRAS_OPTIONS_SOUND", "MENU_SOUND_SETTINGS_ITEM_AUDIO_DESC", &QorPauseOptionsMenu::OpenSoundMenu},
        {"MAIN_OPTIONSEXTRAS_OPTIONS_DISPLAY", "MAIN_OPTIONSEXTRAS_OPTIONS_DISPLAY_TIPS",
         &QorPauseOptionsMenu::OpenDisplayMenu},
    };
    m_aItems.clear();
    for (const Entry& entry : kEntries) {
        QorNavigationMenuItem item;
        item.m_iTitle = QorMenuTextId(entry.pTitle);
        item.m_iInformation = QorMenuTextId(entry.pTip);
        item.m_pCallback = Brenmor::CallbackPtr(new QorMemberCallback<QorPauseOptionsMenu>(entry.pAction, this));
        // the lock id stays eMenuEntryUndef: nothing locks these entries
        m_aItems.push_back(std::move(item));
    }

    m_pControllerMenu = std::make_unique<QorInputMenu>();
    m_pDisplayMenu = std::make_unique<QorDisplaySettingsMenu>();
    m_pSoundMenu = std::make_unique<QorSoundSettingsMenu>();
    // The order must match kNames below, since both are read with the same index. It differs from
    // the order of the entries on screen, which does no harm, as each entry opens its page by its
    // own pointer.
    QorNavigationMenu* const apMenus[] = {m_pControllerMenu.get(), m_pDisplayMenu.get(), m_pSoundMenu.get()};
    for (QorNavigationMenu* pMenu : apMenus)
        if (const int iStatus = pMenu->Create(nullptr, nullptr))
            return iStatus;
    static const char* const kNames[] = {"PauseController", "PauseDisplay", "PauseSound"};
    for (int i = 0; i < 3; ++i) {
        apMenus[i]->SetWantedCamera(QMUGuiManager::s_sNoCamera);
        apMenus[i]->m_abFlags[0] = 1;
        apMenus[i]->m_abFlags[1] = 1;
        apMenus[i]->SetName(kNames[i]); // the names scripts and the run log know them by
    }
    return 0;
}

void QorPauseOptionsMenu::OpenSubMenu(QorNavigationMenu* pMenu)
{
    if (!pMenu)
        return;
    // Copied at each opening and not once in Create, because the pause menu sets the flag just
    // before it opens this menu.
    pMenu->m_abFlags[0] = m_abFlags[0];
    if (QMUGuiManager* pGui = QMUGuiManager::GetExistingInstance())
        pGui->OpenMenu(pMenu);
}

void QorPauseOptionsMenu::OpenControllerMenu() { OpenSubMenu(m_pControllerMenu.get()); }
void QorPauseOptionsMenu::OpenSoundMenu() { OpenSubMenu(m_pSoundMenu.get()); }
void QorPauseOptionsMenu::OpenDisplayMenu() { OpenSubMenu(m_pDisplayMenu.get()); }
