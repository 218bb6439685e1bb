/*
 * Shows one menu item per HUD element and keeps their on/off states as bits of a mask in the
 * profile's record. Choosing an item runs its callback, which flips one bit, stores the mask and
 * passes it to the HUD if one exists.
 */
#include "game/menu/QorDisplaySettingsMenu.h"

#include "game/hud/QorHUD.h"
#include "game/menu/QorMenuTextIds.h"
#include "game/profile/QorProfile.h"
#include "game/profile/QorSaveRecord.h"
#include "platform/core/Callback.h"
#include "platform/engine/GameEngine.h"
#include "runtime/racing/hud/Va2BaseHUD.h"

namespace {

// One low bit per item: six items would give (1 << 6) - 1 = 63.
constexpr uint32_t kHudOptionMask = (1u << eHudOptionItemCount) - 1u;

// Null without an engine, or when the current profile is not a QorProfile; callers have to check.
QorProfile* Profile()
{
    Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    return pEngine ? dynamic_cast<QorProfile*>(pEngine->GetProfile()) : nullptr;
}

class ToggleCallback : public Brenmor::CallbackBase {
public:
    explicit ToggleCallback(int iItem) : m_iItem(iItem) {}
    size_t SizeOf() const override { return sizeof(ToggleCallback); }
    int Invoke() override
    {
        QorDisplaySettingsMenu::ToggleHudOption(m_iItem);
        return 0;
    }

private:
    int m_iItem;
};

} // namespace

QorDisplaySettingsMenu::QorDisplaySettingsMenu() { m_iTitle = QorMenuTextId("MAIN_OPTIONSEXTRAS_OPTIONS_DISPLAY"); }

int QorDisplaySettingsMenu::Create(const char* pTableName, const char* pLuaFile)
{
    if (const int iStatus = QorNavigationMenu::Create(pTableName, pLuaFile))
        return iStatus;
    if (!m_aItems.empty())
        return 0; // the declaration gave the items
    static const char* const kTitles[eHudOptionItemCount] = {
        "MENU_HUD_MAPPING_SPEED",          "MENU_HUD_MAPPING_TIMER",     "MENU_HUD_MAPPING_DAMAGEINDIC",
        "MENU_HUD_MAPPING_PROGRESSIONBAR", "MENU_HUD_MAPPING_PACENOTES", "MENU_HUD_MAPPING_COUNTDOWN",
    };
    // The index is both the title's position and the bit the callback flips, so the order of
    // kTitles must match the bits of the mask.
    for (int i = 0; i < eHudOptionItemCount; ++i) {
        QorNavigationMenuItem item;
        item.m_iTitle = QorMenuTextId(kTitles[i]);
        item.m_iInformation = QorMenuTextId("MENU_HUD_MAPPING_TIPS");
        item.m_pCallback = Brenmor::CallbackPtr(new ToggleCallback(i));
        m_aItems.push_back(std::move(item));
    }
    return 0;
}

uint32_t QorDisplaySettingsMenu::GetHudOptions()
{
    const QorProfile* pProfile = Profile();
    // Without a profile every option counts as on.
    return pProfile ? pProfile->GetRecord().m_Options.m_uHudMask & kHudOptionMask : kHudOptionMask;
}

void QorDisplaySettingsMenu::StoreHudOptions(uint32_t uOptions)
{
    uOptions &= kHudOptionMask;
    if (QorProfile* pProfile = Profile())
        pProfile->GetRecord().m_Options.m_uHudMask = uOptions;
    // With no HUD alive the mask is only stored.
    if (Va2BaseHUD::s_pInstance)
        QorHUD::ApplyHudOptions(uOptions);
}

void QorDisplaySettingsMenu::ToggleHudOption(int iItem)
{
    if (iItem < 0 || iItem >= eHudOptionItemCount)
        return;
    // With mask 63, item 2 flips bit 4 and leaves 59; a second toggle restores 63.
    StoreHudOptions(GetHudOptions() ^ (1u << iItem));
}
