#pragma once
// The driver creation screen of the career: first name, last name, nationality (with its
// flag) and the co-driver's voice, then a confirm button. It serves two situations, told
// apart by the engine's mode value: 0 at the start of a career (the button reads
// "CAREER_START" and confirming closes the menu), anything else when the player edits his
// driver from the driver profile menu (the button reads "GUI_VALIDATE" and confirming goes
// back to the previous menu). Confirming hands the identity to the career manager.
//
// The menu has no declaration file and no list items: its five entries (first name, last
// name, nationality, voice, confirm) are walked with up and down. While a name is typed or
// a drop-down list is open, the editor or the list takes the inputs.
//
// Use: construct, Create() once (the front-end owner keeps it for the life of the front
// end), set the title and back action of the situation, open it through the GUI manager.
#include <cstdint>
#include <functional>
#include <string>

#include "game/common/QorMemberCallback.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/profile/QorCareerPlayerInfo.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/QMUFreeEditableLabel.h"
#include "platform/input/GenericInputHandler.h"

class QorSetupCareerPlayer : public QorNavigationMenu {
public:
    static constexpr const char* kScene = "DATA:/GUI_QOR5/Flash/Menus/INFO_CARR_AVATAR.fls";
    static constexpr const char* kFlagSkinset = "DATA:/GUI_QOR5/Textures/Menus/Drapeaux.psk";
    static constexpr const char* kVoiceSkinset = "DATA:/GUI_QOR5/Textures/Menus/ICONS_CARR.psk";

    // The five entries, in their order on screen; kNoEntry while the flash only shows the
    // driver beside the driver profile menu.
    enum Entry : int {
        kNoEntry = -1,
        kFirstNameEntry = 0,
        kLastNameEntry = 1,
        kNationalityEntry = 2,
        kVoiceEntry = 3,
        kConfirmEntry = 4,
    };
    static constexpr int kNameLength = QorCareerPlayerInfo::kNameUnits - 1; // UTF-16 units the record keeps
    static constexpr int kNationalityCount = 80; // QorNationality values 0..79
    static constexpr uint8_t kNoNationality = 80;
    static constexpr int kFlagsPerRow = 12;      // the drop-down grid
    static constexpr int kRandomNationalityLast = 74;   // random identities: 0..74
    static constexpr int kCountryLast = 72;             // regenerated co-drivers: countries only
    static constexpr int kMenFirstNameLast = 49;        // "F_NAME_0" .. "F_NAME_49"
    static constexpr int kWomenFirstNameLast = 14;      // "F_NAME_0_F" .. "F_NAME_14_F"
    static constexpr int kLastNameLast = 49;            // "L_NAME_0" .. "L_NAME_49"
    static constexpr int kPersonaAchievement = 1;       // "ACHIEVEMENT_PERSONA"
    static constexpr uint8_t kVoiceMale = 0;
    static constexpr uint8_t kVoiceFemale = 1;

    QorSetupCareerPlayer();
    ~QorSetupCareerPlayer() override;

    // Builds the screen: the flag skin set, the title, camera and start callback, the
    // flash (kept under the menu root, stopped), its titles, flag grid and voice choices,
    // the secondary input, the two name editors and the two list handlers. The menu has no
    // declaration: the arguments are not read. 0, or the first failing step's status.
    int Create(const char* pTableName, const char* pLuaFile) override;
    int Create() { return Create(nullptr, nullptr); }

    // Opens on the first name with the identity of the career record (or a random one the
    // first time); the button reads as the situation wants.
    void Open() override;
    void Close() override;
    // Up and down walk the five entries (no wrap-around); left and right do nothing.
    void MoveUp() override;
    void MoveDown() override;
    void MoveLeft() override {}
    void MoveRight() override {}
    // The selected entry's action: a name editor, a list, or the confirmation.
    void Validate() override;
    // Every entry has its action (the legend offers Validate on each).
    bool OffersValidate() const override { return true; }
    // Leaves at once when nothing changed since Open, else asks "PromptCancel" first.
    void Cancel() override;
    const std::u16string& GetButtonLegendText() const override;
    // Refresh, then the legend.
    void OnSelectionChanged() override;

    // Where the flash stands: centred (the screen itself) or aside (beside the driver
    // profile menu's driver entry).
    void PlaceCentred();
    void PlaceAside();
    // The driver profile menu shows the stored driver beside its driver entry: no entry
    // selected, the identity reloaded, the flash aside without its button, idling.
    void RestartIdle();
    // Another menu leaves the driver: no entry highlighted, the flash centred and stopped.
    void StopIdle();

    // The career record's identity when it holds one (a random one when it does not and
    // no name is entered yet), then Refresh.
    void LoadIdentity();
    // Draws the current identity into the flash, with the highlight of the selected entry.
    void Refresh();
    // Secondary input: a random value for the selected entry (all four on the button).
    void RandomizeName();
    void RandomizeAll();

    // The entries' actions.
    void EditFirstName();
    void EditLastName();
    void OpenNationalityList();
    void OpenVoiceList();
    // The confirmation (also the menu's start callback): hands the identity over once.
    void OnValidated();

    // The identity as it would be handed over now.
    QorCareerPlayerInfo BuildPlayerInfo() const;

    // Receives the confirmed identity instead of the career manager (tests; null: the
    // career manager).
    using PlayerCreatedReceiver = std::function<void(const QorCareerPlayerInfo&)>;
    void SetPlayerCreatedReceiver(PlayerCreatedReceiver receiver) { m_playerCreatedReceiver = std::move(receiver); }

    // What the screen holds (tests, the driver profile menu).
    const std::u16string& GetFirstName() const { return m_sFirstName; }
    const std::u16string& GetLastName() const { return m_sLastName; }
    uint8_t GetNationality() const { return m_uNationality; }
    uint8_t GetNationalityCursor() const { return m_uNationalityCursor; }
    uint8_t GetVoice() const { return m_uVoice; }
    uint8_t GetVoiceCursor() const { return m_uVoiceCursor; }
    bool IsActive() const { return m_uActive != 0; }
    // True when a name, the nationality or the voice differs from its value at Open.
    bool HasChanges() const;
    Brenmor::Graphics::FlashRenderer* GetFlash() const { return m_pFlash.Get(); }
    QMUFreeEditableLabel& GetFirstNameEditor() { return m_FirstNameEditor; }
    QMUFreeEditableLabel& GetLastNameEditor() { return m_LastNameEditor; }
    Brenmor::Input::GenericInputHandler& GetNationalityList() { return m_NationalityList; }
    Brenmor::Input::GenericInputHandler& GetVoiceList() { return m_VoiceList; }

private:
    // The drop-down lists take the inputs over the menu, below the name editors and prompts.
    class ListHandler : public Brenmor::Input::GenericInputHandler {
    public:
        static constexpr int kPriority = QMUMenuBase::kPriority + 1;
        int GetPriority() const override { return kPriority; }
    };

    int CreateEditor(QMUFreeEditableLabel& editor, const char* pLabel, void (QorSetupCareerPlayer::*pValidate)(),
                     void (QorSetupCareerPlayer::*pCancel)());
    void EditName(Entry eEntry);
    void OnNameValidated(Entry eEntry);
    void OnNameCancelled(Entry eEntry);
    void OnFirstNameValidated() { OnNameValidated(kFirstNameEntry); }
    void OnFirstNameCancelled() { OnNameCancelled(kFirstNameEntry); }
    void OnLastNameValidated() { OnNameValidated(kLastNameEntry); }
    void OnLastNameCancelled() { OnNameCancelled(kLastNameEntry); }

    void RefreshNationalityList();
    void MoveNationalityCursor(int iStep);
    void OnNationalityUp();
    void OnNationalityDown();
    void OnNationalityLeft() { MoveNationalityCursor(-1); }
    void OnNationalityRight() { MoveNationalityCursor(+1); }
    void OnNationalityValidated();
    void OnNationalityCancelled();

    void RefreshVoiceList();
    void OnVoiceToggle();
    void OnVoiceValidated();
    void OnVoiceCancelled();

    void OnPromptCancelConfirmed();
    // A new co-driver of the chosen voice for the contract team of the active record.
    void RegenerateCoDriver() const;
    // The identity goes to the receiver, or to the career manager.
    void HandOverIdentity(const QorCareerPlayerInfo& info) const;

    void ShowFlag(const char* pDummy, uint8_t uNationality);
    void ShowVoice(uint8_t uVoice);
    void PlaySub(const char* pPath, const char* pLabel);

    Brenmor::Graphics::FlashRendererPtr m_pFlash;
    QMUFreeEditableLabel m_FirstNameEditor;
    QMUFreeEditableLabel m_LastNameEditor;
    ListHandler m_NationalityList;
    ListHandler m_VoiceList;
    uint8_t m_uNationality = 0;        // QorNationality value 0..79
    uint8_t m_uNationalityCursor = 0;  // 0..79 while the grid is open
    uint8_t m_uVoice = kVoiceMale;     // 1 = female co-driver, 0 = male
    uint8_t m_uVoiceCursor = kVoiceMale;
    std::u16string m_sFirstName;       // at most kNameLength units
    std::u16string m_sLastName;
    std::u16string m_sFirstNameAtOpen;
    std::u16string m_sLastNameAtOpen;
    uint8_t m_uNationalityAtOpen = kNoNationality;
    uint8_t m_uVoiceAtOpen = kVoiceMale;
    uint8_t m_uActive = 1; // confirm and entry actions only while set

    mutable std::u16string m_sShownLegend; // what GetButtonLegendText answers
    PlayerCreatedReceiver m_playerCreatedReceiver;
    QorLifeToken m_pLife = QorMakeLifeToken(); // prompt answers that come after the menu is gone do nothing
};
