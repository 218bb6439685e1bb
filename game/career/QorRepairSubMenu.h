#pragma once
// The repair screen of the service park. Between two specials the player chooses, for each
// of the car's eight repairable parts (QorRepairType order), how thoroughly the mechanics
// repair it: none, fast, medium or full. Every repair costs mechanic time out of a 60-minute
// service; the first 45 minutes are free and every started minute beyond costs 10 s of time
// penalty in the rally. The list shows each part's damage and what its repair removes, a
// timeline shows the 60 minutes filled by the chosen repairs with the total and the penalty.
//
// The service park owns one instance:
//   Create(pOwnerMenu, pListNode) once;  Start() when the park starts;
//   SetDamage(i, fDamage) for the eight parts, then Open();
//   after the validate callback: fPenalty = GetRepairResult(afDamageLeft).
// The screen never writes the career record itself. Levels stay as chosen between openings.
#include "game/career/QorRepairData.h"
#include "game/menu/framework/QorChecklistSubmenu.h"
#include "platform/gui/FlashRenderer.h"
#include "platform/gui/HudWidgets.h"
#include "platform/render/Material.h"

#include <array>
#include <string>
#include <vector>

class QorRepairSubMenu : public QorChecklistSubmenu {
public:
    static constexpr int kPartCount = 8;
    static constexpr float kServiceMinutes = 60.f; // no choice may exceed it
    static constexpr float kFreeMinutes = 45.f;    // beyond it every started minute costs
    static constexpr int kPenaltyPerMinute = 10;   // seconds
    static constexpr int kFailure = 0x10000;
    static constexpr const char* kDeclarationFile = "DATA:/TUNING/REPAIRMENU.LUA";
    static constexpr const char* kDeclarationTable = "RepairMenu";
    static constexpr const char* kTimelineScene = "DATA:/GUI_QOR5/FLASH/MENUS/ELEMENT_REPARATIONS_TIMELINE.FLS";
    static constexpr const char* kTooLongBox = "RepairTooLong";
    static constexpr const char* kPromptRepairBox = "PromptRepair";
    static constexpr const char* kOvertimeBox = "YesNo";
    static constexpr const char* kCancelBox = "PromptCancel";
    static constexpr int kTextRepairNone = 314;
    static constexpr int kTextRepairFast = 312;
    static constexpr int kTextRepairMedium = 311;
    static constexpr int kTextRepairFull = 313;
    static constexpr int kTextAutomatic = 310;
    static constexpr int kTextTutorial = 2844;
    static constexpr int kTextBack = 5;
    static constexpr int kTextValidate = 3;
    static constexpr int kTextOvertimeTitle = 306;
    static constexpr int kTextOvertimeBody = 307;
    static constexpr int kTextPenaltyTitle = 323;
    static constexpr int kTextDuration = 2850;
    static constexpr const char* kBackgroundSkinset = "DATA:/GUI_QOR5/TEXTURES/MENUS/FONDS.PSK";
    static constexpr const char* kGlowEffect = "DATA:/Effects/GUIGlow.PFX";
    static constexpr const char* kGlowMaterial = "RepairGauge";
    static constexpr const char* kFont = "DATA:/FONTS/QOR_Clean_Roman.FNT";
    // The row's gauge place, in every list cell and in the selection highlight.
    static constexpr const char* kGaugeNode = "Contenu.Jauge_Reparation.EtatPiece";
    // The service park's repair car: its part meshes light up, its mechanics animate.
    static constexpr const char* kRepairCarActor = "Car_Repair";
    static constexpr const char* kIdleState = "Idle"; // the repair car's animation between parts
    static constexpr float kBodyworkHighlightAlpha = 0.6f; // the body is seen through when lit
    // The timeline's blocks: dark grey, the selected part's block in the list's green.
    static constexpr Brenmor::Math::Color kSegmentColor{0.0667f, 0.0667f, 0.0667f, 1.f};
    static constexpr Brenmor::Math::Color kSelectedSegmentColor{141.f / 255.f, 199.f / 255.f, 45.f / 255.f, 1.f};
    // The total: red once the service runs over its free time, else the menus' blue.
    static constexpr Brenmor::Math::Color kOvertimeColor{1.f, 0.f, 0.f, 1.f};
    static constexpr Brenmor::Math::Color kTotalColor{13.f / 255.f, 42.f / 255.f, 109.f / 255.f, 1.f};

    QorRepairSubMenu();
    ~QorRepairSubMenu() override;

    // Base creation, the declaration, the list lines and the timeline. 0, or the first
    // failing status (0x10000 for a declaration that does not give the eight parts).
    int Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot) override;
    // Reads the open global table RepairMenu (the declaration file already run). Every one of
    // the eight entries must read through its camera and name its own part; otherwise the
    // entries are left as they were and 0x10000 is returned after logging why.
    int ReadDeclaration();
    // The same from a declaration table already read (the file's run in the sandbox).
    int ReadDeclaration(const Brenmor::Core::LuaObject& declaration);
    // 0; the repair car's part meshes get materials of their own (nothing without the car).
    int Start();
    // The repair car's meshes: hidden unless some part shows them, coloured by the damage of
    // their part before and after its repair, the selected part lit. Its mechanics play the
    // selected part's animation. Nothing without the car.
    void UpdateRepairCar();
    void Open() override;
    void Close(Brenmor::CallbackPtr pCallback) override;

    void MoveLeft() override;
    void MoveRight() override;
    void Validate() override;
    void Cancel() override;
    void Secondary() override;
    Brenmor::StringId GetWantedCamera() const override;
    // The legend, the gauges, the description and the car follow the selection.
    void OnSelectionChanged() override;
    void FillItem(Brenmor::Graphics::HudNode* pCell, int iIndex, bool bPrevious) override;
    int GetItemCount() const override { return static_cast<int>(m_aLines.size()); }

    // The owner copies the car's damages in before Open: 0 (intact) .. 1, clamped; a part
    // outside 0..7 or a value that is no number is refused with a log.
    void SetDamage(int iPart, float fDamage);
    float GetDamage(int iPart) const;
    // The chief mechanic's skill (QorSkillLevel 0..2) and the morale repair ratio (> 0).
    // Open takes them from the career manager when there is one.
    void SetMechanic(int iSkill, float fMoraleRatio);

    // Minutes of a part's repair at a level (0 for -1 or a level or part out of range).
    float GetRepairTime(int iPart, int iLevel) const;
    int GetRepairLevel(int iPart) const;
    float GetTotalTime() const { return m_fTotalTime; }
    // Whether the selected or given part may go to the level within the 60 minutes.
    bool CanSetRepairLevel(int iPart, int iLevel) const;
    // Minutes of all chosen repairs were the part at that level.
    float GetTotalTimeWith(int iPart, int iLevel) const;
    // For the selected part: refused with "RepairTooLong" beyond 60 minutes, else stored.
    void SetRepairLevel(int iLevel);
    // Chooses for every part, in part order, the cheapest level that leaves no damage within
    // the free 45 minutes (or the best that fits).
    void SelectAutomaticRepairs();
    // Seconds of penalty of the chosen repairs; the damage left on each part into afDamageLeft.
    float GetRepairResult(float afDamageLeft[kPartCount]) const;

    // Started minutes beyond the free 45 (0 at or below 45).
    static int GetOvertimeMinutes(float fTotalMinutes);
    static int GetPenaltySeconds(float fTotalMinutes) { return kPenaltyPerMinute * GetOvertimeMinutes(fTotalMinutes); }
    // "m'ss" as the timeline shows a penalty: 30 s is "0'30".
    static std::string FormatPenalty(int iSeconds);

    // Recomputes the total, the timeline, the penalty and the legend.
    void UpdatePenalty();
    void Refresh();
    void ShowTutorial();

    const std::vector<RepairData>& GetEntries() const { return m_aEntries; }
    const GarageMeshList& GetMenuMeshes() const { return m_MenuMeshes; }
    Brenmor::Graphics::FlashRenderer* GetTimeline() const { return m_pTimeline.Get(); }
    // The penalty the timeline shows ("0'00" before any refresh).
    const std::string& GetShownPenalty() const { return m_sShownPenalty; }
    // The total-time label's text.
    const std::u16string& GetShownTotal() const { return m_sShownTotal; }
    bool IsOvertimeShown() const { return m_bOvertimeShown; }
    // The overtime prompt's title and body ("... %d ..." with the penalty seconds).
    const std::u16string& GetOvertimeMessage() const { return m_sOvertimeMessage; }

    // The screen's own HUD pieces (null before Create).
    Brenmor::Graphics::HudStack* GetTimelineStack() const { return m_pTimelineStack.Get(); }
    Brenmor::Graphics::HudStack* GetSelectionGauge() const { return m_pSelectionGauge.Get(); }
    Brenmor::Graphics::HudPanel* GetSelectionStateBar() const { return m_pSelectionStateBar.Get(); }
    Brenmor::Graphics::HudPanel* GetGlowPanel() const { return m_pGlowPanel.Get(); }
    // The glow panel's material: the white texture in "DiffuseMap", "g_vGlowColor" white.
    Brenmor::Graphics::Material* GetGlowMaterial() const { return m_pGlowMaterial.Get(); }
    Brenmor::Graphics::HudStack* GetTotalStack() const { return m_pTotalStack.Get(); }
    Brenmor::Graphics::HudTextLabel* GetTotalLabel() const { return m_pTotalLabel.Get(); }
    Brenmor::Graphics::HudPanel* GetWarningIcon() const { return m_pWarningIcon.Get(); }
    Brenmor::Graphics::HudPanel* GetRepairIcon() const { return m_pRepairIcon.Get(); }
    Brenmor::Graphics::HudTextLabel* GetDescriptionLabel() const { return m_pDescription.Get(); }

private:
    int CreateTimeline();
    int CreateSelectionGauge();
    int CreateTotal();
    int CreateDescription();
    // The list cells of a created screen must offer each part's gauge place; logged.
    bool CanShowEntries() const;
    // Puts the entries' gauges in their list cells (a created screen only).
    void AttachEntryNodes();
    // Takes entries' gauges and timeline blocks out of the cells and the timeline.
    static void DetachEntryNodes(const std::vector<RepairData>& aEntries);
    void UpdateSelectionGauge();
    void UpdateSelectionSteps();
    void UpdateLegend();
    void TutorialPart2();
    void TutorialPart3();
    void TutorialPart4();
    bool IsPart(int iPart) const { return iPart >= 0 && iPart < static_cast<int>(m_aEntries.size()); }

    std::array<float, kPartCount> m_afDamages{}; // 0..1 in QorRepairType order
    GarageMeshList m_MenuMeshes;
    std::vector<RepairData> m_aEntries;
    float m_fTotalTime = 0.f; // minutes of the chosen repairs
    int m_iSkill = 0;         // QorSkillLevel of the chief mechanic, 0..2
    float m_fMoraleRatio = 1.f;
    bool m_bMechanicSet = false; // given by the owner: Open keeps it
    Brenmor::Graphics::FlashRendererPtr m_pTimeline;
    Brenmor::StrongPtr<Brenmor::Graphics::HudStack> m_pTimelineStack; // "RepairHudStack" under "Jauges"
    Brenmor::Graphics::HudTextLabel* m_pPenaltyLabel = nullptr;        // in m_pTimeline, which we hold
    Brenmor::StrongPtr<Brenmor::Graphics::HudStack> m_pSelectionGauge;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pSelectionStateBar;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pGlowPanel;
    Brenmor::StrongPtr<Brenmor::Graphics::Material> m_pGlowMaterial;
    Brenmor::StrongPtr<Brenmor::Graphics::HudStack> m_pTotalStack; // "TotalTimeStack" under the timeline's "Total"
    Brenmor::StrongPtr<Brenmor::Graphics::HudTextLabel> m_pTotalLabel;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pWarningIcon;
    Brenmor::StrongPtr<Brenmor::Graphics::HudPanel> m_pRepairIcon;
    Brenmor::StrongPtr<Brenmor::Graphics::HudStack> m_pDescriptionPanel; // framed, under the selection highlight
    Brenmor::StrongPtr<Brenmor::Graphics::HudTextLabel> m_pDescription;  // "RepairDesc"
    std::string m_sShownPenalty = "0'00";
    std::u16string m_sShownTotal;
    bool m_bOvertimeShown = false;
    std::u16string m_sOvertimeTitle;
    std::u16string m_sOvertimeMessage;
};
