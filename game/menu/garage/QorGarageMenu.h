#pragma once
// The garage: the advanced car-setup editor. A full-screen navigation menu declared by the
// table "GarageMenu" of "DATA:/TUNING/GarageMenu.LUA" whose items are, in this order, the
// tyres, the four tuning categories (front suspension, rear suspension, transmission,
// brake), load and save. The player edits one car setup (the edit setup) that the owner
// hands in with InitFromSetup and reads back in its confirm callback; the garage never
// writes it into the profile or a car. The profile's saved setups are the only profile data
// it touches (QorGarageSavedSetups.cpp).
//
// Declaration keys beyond the navigation menu's: "Meshes" (the car meshes the blueprint
// view shows), each item's "Meshes" (the meshes its selection lights up), and the cameras
// "FrontSuspensionCamera", "RearSuspensionCamera", "TransmissionCamera", "BrakeCamera"
// (the pages') and "TyresCamera" (the tyres submenu's).
//
// The declaration file can be edited by users: it runs in the Lua sandbox and only its
// data is kept. A file that fails to run, lacks the "GarageMenu" table or whose items are
// not what the garage relies on is refused with a logged error and changes nothing.
//
// Steps and levels: a gauge shows a part's level 0..8 as a step 0..count-1. Outside a
// career the count is 9 and the step is the level; in a career it is the part's count for
// the player's team mentality, and the steps cover the levels centred on 4:
// level = step + (9 - count) / 2.
#include "game/menu/framework/QorChecklistSubmenu.h"
#include "game/menu/garage/QorGarageSettingsPage.h"
#include "game/menu/framework/QorNavigationMenu.h"
#include "game/menu/framework/QorPagedSubmenu.h"
#include "game/menu/framework/QorTextEntryField.h"
#include "game/profile/QorCarSetup.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudNode.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CarData;
struct SpecialData;
class QMUFreeEditableLabel;

class QorGarageMenu : public QorNavigationMenu {
public:
    static constexpr const char* kTableName = "GarageMenu";
    static constexpr const char* kLuaFile = "DATA:/TUNING/GarageMenu.LUA";
    static constexpr const char* kLuaTable = "QorGarageMenu";
    static constexpr const char* kBackgroundName = "GarageMenu Background";
    static constexpr const char* kCardFlash = "DATA:/GUI_QOR5/Flash/Menus/Reglages_Cartouche.fls";
    static constexpr const char* kPartsFlash = "DATA:/GUI_QOR5/Flash/Menus/REGLAGES_ANIMATION.fls";
    static constexpr const char* kSkinsets[2] = {"DATA:/GUI_QOR5/TEXTURES/MENUS/REGLAGES_CONSTRUCTEURS.PSK",
                                                 "DATA:/GUI_QOR5/TEXTURES/MENUS/CARSETUP.PSK"};
    static constexpr const char* kBluePrintActor = "BluePrint";
    static constexpr int kPageCount = 4;      // one per QorCarTuningCategory 0..3
    static constexpr int kTyresItem = 0;      // items 1..4 are the categories (item = category + 1)
    static constexpr int kMaxStepCount = 9;
    static constexpr int kMaxItems = 16;      // a longer item list is a broken declaration
    static constexpr int kDeleteInput = 9;    // the button the legend's Y token shows
    static constexpr int kMaxSlotNameLength = 14;

    QorGarageMenu();
    ~QorGarageMenu() override;

    // Reads the declaration in the sandbox (refused: 0x10000, nothing changed), preloads the
    // skin sets, builds the background, the information card and the parts scene, then the
    // pages, the tyres submenu, the two saved-setup lists and the name editors. 0 or the
    // first failing status.
    int Create(const char* pTableName = kTableName, const char* pLuaFile = kLuaFile) override;
    bool SetScriptLua() override;
    void GetDeclarationKeys(std::vector<std::string>& keys) const override;

    // The owner calls it right before opening: keeps the stage (its allowed tyre types) and
    // the car (weight and power on the card), takes the setup, rebuilds the tyres submenu and
    // fills the four pages.
    void InitFromSetup(const QorCarSetup& setup, const SpecialData* pStage, const CarData* pCar);
    // What the player confirmed, read by the owner in its confirm callback.
    const QorCarSetup& GetEditSetup() const { return m_EditSetup; }
    // Owner callbacks: confirm ("Confirm" of the Lua table) and cancel (after "PromptCancel").
    void SetConfirmCallback(Brenmor::CallbackPtr pCallback) { m_pConfirmCallback = std::move(pCallback); }
    void SetGarageCancelCallback(Brenmor::CallbackPtr pCallback) { m_pGarageCancelCallback = std::move(pCallback); }

    void Open() override;
    void Close() override;
    // Asks "PromptCancel"; yes runs the owner's cancel callback.
    void Cancel() override;
    // Asks "PromptResetCarSetup"; yes resets the setup (ResetSetup).
    void Secondary() override;
    // Restarts the parts-bubble delay and stops the parts scene at "idle_start". Derived
    // views add what follows the selection here.
    void OnSelectionChanged() override;

    // Lua actions of the table "QorGarageMenu".
    void Confirm();
    void EditFrontSuspension() { EditCategory(0); }
    void EditRearSuspension() { EditCategory(1); }
    void EditTransmission() { EditCategory(2); }
    void EditBrake() { EditCategory(3); }
    void EditTyres();
    void OpenSave();

    // Reset's yes: fifteen middle levels and the stage's first allowed tyre type.
    void ResetSetup();

    // ---- Steps and levels ----
    // The part's step count: 9 outside a career; in a career the part's count for the
    // team's mentality, truncated and clamped to 1..9 (data outside is logged).
    static int GetStepCount(const CarParameter& part);
    static int LevelToStep(int iLevel, int iCount);
    static int StepToLevel(int iStep, int iCount);
    void FillPage(QorGarageSettingsPage& page);
    void StorePage(QorGarageSettingsPage& page);

    // ---- Saved setups (QorGarageSavedSetups.cpp) ----
    void OpenLoadList();
    void FillLoadList();
    void FillSaveList();
    void LoadSlot(int iSlot);
    // Validating line n of the save list.
    void SaveLine(int iLine);
    // Stores the edit setup into the slot (and the name when not empty), saves the profile.
    void SaveIntoSlot(int iSlot, const std::u16string& sName);
    // Input 9 on a list: asks "ConfirmDeleteSetup" for a used slot.
    void AskDeleteSlot();
    void DeleteSlot(int iSlot);
    void RefreshSaveLegend();
    // Secondary on a list: the list's editable label takes the inputs.
    void StartNaming(QorChecklistSubmenu* pList);
    void EndNaming();
    void CancelNaming();

    // ---- What the part highlighting and the presets build on ----
    QorGarageSettingsPage& GetPage(int eCategory) { return m_aPages[static_cast<size_t>(eCategory)]; }
    QorPagedSubmenu& GetTyres() { return m_Tyres; }
    QorChecklistSubmenu& GetLoadList() { return m_LoadList; }
    QorChecklistSubmenu& GetSaveList() { return m_SaveList; }
    QMUFreeEditableLabel* GetNameEditor(const QorChecklistSubmenu* pList) const;
    const QorChecklistSubmenu* GetNamedList() const { return m_pNamedList; }
    // The stage's allowed tyre types in file order; empty without a stage.
    const std::vector<int>& GetAllowedTyres() const;
    const std::vector<Brenmor::StringId>& GetMeshList() const { return m_aMeshes; }
    // The item's meshes (empty for an item without "Meshes" or past the items).
    const std::vector<Brenmor::StringId>& GetItemMeshes(int iItem) const;
    // The active settings page, or null when another submenu or none is active.
    QorGarageSettingsPage* GetActivePage();
    const SpecialData* GetStage() const { return m_pStage; }
    const CarData* GetCar() const { return m_pCar; }
    Brenmor::Graphics::HudNode* GetBackground() const { return m_pBackground.Get(); }
    Brenmor::Graphics::FlashRenderer* GetPartsFlash() const { return m_pPartsFlash.Get(); }
    // The load item (text id "MENU_GARAGE_LOAD"), or null.
    QorNavigationMenuItem* FindLoadItem();

    // ---- Blueprint car and part bubbles (QorGarageHighlighting.cpp) ----
    static constexpr const char* kBlueprintCarActor = "Car_VW";
    static constexpr float kPartsRefreshDelay = 0.5f; // s the selection rests before the bubbles show
    // Prepares the blueprint car (PrepareBlueprintMaterials); the owner's start runs it.
    void OnStart() override;
    // Gives each mesh of the menu's mesh list on "Car_VW" a material of its own. 0, or
    // 0x10000 (nothing changed) without the actor, its mesh component or its model.
    int PrepareBlueprintMaterials();
    // Each frame: the bubble delay, the car's animation and which parts are lit. 0.
    int Manage() override;
    // The bubbles and tails of the selected item, rebuilt.
    void RefreshPartsIcons();
    // One tail from the start point (GUI units) to the named mesh of the blueprint car;
    // eAnchor is the side of the bubble the tail leaves (1 left, 2 right). A mesh the car
    // lacks, or that the view cannot project, gives no tail.
    void AddPartTail(Brenmor::StringId mesh, const Brenmor::Math::Vector2& vStart, Brenmor::Graphics::Pivot eAnchor);
    // Screen pixels of a view of that size to GUI units (1920 x 1080), side bars and the
    // GUI scale factor taken off.
    static Brenmor::Math::Vector2 ScreenToGui(const Brenmor::Math::Vector2& vScreen, int iWidth, int iHeight);

    float m_fPartsRefreshTimer = 0.f; // s since the selection last changed; bubbles show at 0.5
    bool m_bLuaTablePublished = false;

private:
    void EditCategory(int eCategory);
    void RebuildTyres();
    // The tyres submenu's choice back to the edit setup's tyre type (kept when not allowed).
    void SelectTyreChoice();
    void StoreTyre();
    void CancelTyre();
    void FillAllPages();
    // The pages' validate and cancel callbacks.
    void StorePageOf(int eCategory);
    void FillPageOf(int eCategory);
    void PublishLuaTable();
    void DeleteLuaTable();
    void SetLoadItemCallback(bool bEnabled);
    void UpdateLoadItem();
    // The active list (load when it is active, else save), filled again on its selection.
    void RefillActiveList(QorChecklistSubmenu& list);
    void ShowCannotLoad();
    void SaveIntoSlotUnnamed(int iSlot);
    void FillCard();

    QorCarSetup m_EditSetup;
    Brenmor::CallbackPtr m_pGarageCancelCallback;
    Brenmor::CallbackPtr m_pConfirmCallback;
    const SpecialData* m_pStage = nullptr; // not owned: game data
    const CarData* m_pCar = nullptr;       // not owned: game data
    std::array<QorGarageSettingsPage, kPageCount> m_aPages;
    QorPagedSubmenu m_Tyres;
    QorChecklistSubmenu m_LoadList;
    QorChecklistSubmenu m_SaveList;
    std::vector<Brenmor::StringId> m_aMeshes;
    std::vector<std::vector<Brenmor::StringId>> m_aItemMeshes;
    std::array<Brenmor::StringId, kPageCount> m_aPageCameras;
    Brenmor::StringId m_sTyresCamera;
    std::unique_ptr<QMUFreeEditableLabel> m_pLoadNameEditor;
    std::unique_ptr<QMUFreeEditableLabel> m_pSaveNameEditor;
    QorChecklistSubmenu* m_pNamedList = nullptr; // the list whose slot is being named
    Brenmor::StrongPtr<Brenmor::Graphics::HudNode> m_pBackground;
    Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> m_pPartsFlash;
    bool m_bCreated = false;
    QorLifeToken m_pLife = QorMakeLifeToken();
};
