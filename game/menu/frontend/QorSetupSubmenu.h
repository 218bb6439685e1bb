#pragma once
// The car-setup presets: the small submenu through which the player chooses the car setup
// before a stage. The quick race menu, the motor home, the lobby and the weekly challenge
// menu each own one and open it from their garage entry. Two lines:
//  - presets: the last validated setup of each tyre type the stage allows, then the player's
//    saved setups on tyres the stage allows; paging through them shows each one at once on
//    the car preview;
//  - advanced: opens the garage, which this submenu owns.
//
// The chosen setup lives in three places: this submenu's own setup (what the player is
// looking at), the car preview's setup block, and the profile's current setup with the last
// validated setup per tyre type. Browsing touches the first two only; validating (or
// confirming the garage) makes the choice the profile's; cancelling puts the profile's
// current setup back on the preview. The owner hands the profile's setup to the race player
// at launch (GiveRacePlayerTheProfileSetup). Nothing here saves the profile.
#include "game/menu/garage/QorGarageMenu.h"
#include "game/menu/framework/QorPagedSubmenu.h"
#include "game/profile/QorCarSetup.h"

#include <memory>
#include <vector>

class QorMenuCarPreview;
struct QorRacePlayer;
struct SpecialData;

class QorSetupSubmenu : public QorPagedSubmenu {
public:
    static constexpr const char* kPresetSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/REGLAGES_PREREGLAGE.PSK";
    static constexpr const char* kEditionSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/EDITION.PSK";
    static constexpr const char* kValidateToken = "%%Validate%%";
    static constexpr int kPresetLine = 0;
    static constexpr int kAdvancedLine = 1;
    static constexpr int kReservedChoices = 10;
    static constexpr int kVoiceOver = 9; // the hint about presets and the garage
    static constexpr int kTyreTypeCount = 3;

    QorSetupSubmenu();
    ~QorSetupSubmenu() override;
    QorSetupSubmenu(const QorSetupSubmenu&) = delete;
    QorSetupSubmenu& operator=(const QorSetupSubmenu&) = delete;

    // Preloads the preset pictures, builds the paged submenu, the validate button of the
    // highlight, the two lines, then the garage. The first failing status, else 0.
    int Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot) override;
    // The owners call it from their own OnStart: starts the garage.
    void OnStart();
    // The owner calls it right before opening: keeps the preview and the stage (neither
    // owned; either may be null) and takes the profile's current setup. A current setup
    // without tyre type becomes, in the profile and on the preview, the last validated setup
    // of the stage's first offered tyre type.
    void LoadSavedSetup(QorMenuCarPreview* pPreview, const SpecialData* pStage);

    // Starts on the presets line, plays the voice-over and rebuilds the presets from the
    // profile.
    void Open() override;
    // Stops a voice-over still speaking, then closes.
    void Close(Brenmor::CallbackPtr pCallback) override;
    // Makes the shown setup the profile's current one (and its tyre type's last validated
    // one), then closes: the presets line with the owner's validate callback, the advanced
    // line into the garage.
    void Validate() override;
    // Puts the profile's current setup back here and on the preview, then closes with the
    // owner's cancel callback.
    void Cancel() override;

    // The presets line's change: the chosen preset becomes the shown setup (preview too).
    void ApplyChosenPreset();
    // The advanced line: the garage opens on the shown setup.
    void OpenGarage();
    // The garage's "Confirm": its setup becomes the profile's; the owner's validate callback
    // runs, and when it answers 0 the preview shows the setup.
    void OnGarageConfirmed();
    // The "yes" of the garage's cancel prompt: back to the profile's setup, and Cancel.
    void OnGarageCancelled();

    // The tyre types the stage offers, in its order, each once: values outside the three tyre
    // types are left out; a stage that lists none (or no stage) offers the car's own tyres,
    // those of the setup when it has a tyre type, else tarmac.
    static std::vector<int> GetOfferedTyres(const SpecialData* pStage, const QorCarSetup& setup);
    // At launch: the race player drives with the profile's current setup. A current setup on
    // tyres the stage does not offer is replaced, in the profile too, by the last validated
    // setup of the stage's first offered tyre type. 0, or 0x10000 without a profile.
    static int GiveRacePlayerTheProfileSetup(QorRacePlayer& player, const SpecialData* pStage);

    const QorCarSetup& GetSetup() const { return m_Setup; }
    QorGarageMenu& GetGarage() { return *m_pGarage; }
    const SpecialData* GetStage() const { return m_pStage; }
    QorMenuCarPreview* GetCarPreview() const { return m_pCarPreview; }
    // What the presets line offers, choice by choice: the tyre types, then the saved slots.
    const std::vector<int>& GetOfferedTyreChoices() const { return m_aOfferedTyres; }
    const std::vector<int>& GetOfferedSlots() const { return m_aOfferedSlots; }

private:
    void ShowOnPreview(const QorCarSetup& setup);
    // Builds the presets line's choices from the profile and the stage.
    void RebuildPresets();

    const SpecialData* m_pStage = nullptr;          // game data, not owned
    QorMenuCarPreview* m_pCarPreview = nullptr;     // the owner's, not owned
    QorCarSetup m_Setup;                            // no tyre, every level in the middle
    std::unique_ptr<QorGarageMenu> m_pGarage;
    std::vector<int> m_aOfferedTyres; // presets line choices 0..k-1: tyre types
    std::vector<int> m_aOfferedSlots; // choices k..: saved slot numbers
};
