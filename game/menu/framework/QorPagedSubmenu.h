#pragma once
// A submenu whose entries are lines of choices: up and down change line, left and right page
// through the current line's choices (wrapping around), and a row of pager dots under the
// selection shows which choice of how many is selected, locked choices marked. A line
// without choices is a plain entry that shows a picture and closes the submenu with its own
// callback. The race, team and season selections, the hot-seat player lines, the garage
// lists and the setup presets are paged submenus.
//
// Scene of a paged submenu: cells "Case_0".."Case_5", each with a content clip "Contenu"
// holding "TXT_Titre" and the line's element (a picture dummy, "Vehicule" by default, and a
// text "TXT_<element>"); the highlight "Selection_1" holds "Contenu" and its sliding twin
// "ContenuP" ("TXT_TitreP"), the arrows "FlecheG"/"FlecheD" and the pager dots' place
// "Etapes".
#include "game/hud/QorHudNodeDesc.h"
#include "game/menu/framework/QorNavigationSubmenu.h"

#include <string>
#include <vector>

class QorPagedSubmenu : public QorNavigationSubmenu {
public:
    enum ChoiceKind : int {
        CHOICE_PLAIN = 0,
        CHOICE_TYRE_GAUGE = 1, // the tyre gauge: "Pneus<count>_<choice>" on "JaugePneus"
    };

    struct Choice {
        std::u16string m_sLabel;
        std::string m_sSkinset; // picture of the choice: a skin set and its element
        std::string m_sTexture;
        int m_iKind = CHOICE_PLAIN;
        int m_iValue = -1; // the owner's own value for the choice
    };

    struct Line {
        std::u16string m_sTitle;
        Brenmor::StringId m_sWantedCamera; // empty: the submenu's camera
        int m_iSelectedChoice = 0;
        std::vector<Choice> m_aChoices;
        // After the choice changed; for a line without choices, the line's Validate.
        Brenmor::CallbackPtr m_pChangeCallback;
        // Names the picture dummy and the text "TXT_<element>" of the cell's content.
        std::string m_sElementName = "Vehicule";
        // Played on the cell's content; "_S" is appended in the highlight.
        std::string m_sAnimationName = "equipe";
        // The picture of a line without choices.
        std::string m_sSkinset;
        std::string m_sTexture;
        // Bit i set: choice i is locked. May be shorter than the choices (the rest unlocked).
        std::vector<bool> m_abLocked;
    };

    static constexpr const char* kInputsSkinset = "DATA:/GUI_QOR5/Textures/INPUTS.PSK";
    static constexpr const char* kBackgroundSkinset = "DATA:/GUI_QOR5/textures/Menus/FONDS.PSK";
    static constexpr const char* kDotFlash = "DATA:/GUI_QOR5/Flash/Menus/NAVIGATION_SELECTION_NAV.fls";

    QorPagedSubmenu();
    ~QorPagedSubmenu() override;

    static Choice MakeChoice(const std::u16string& sLabel, const std::string& sSkinset, const std::string& sTexture,
                             int iKind);

    void MoveLeft() override;
    void MoveRight() override;
    // A line without choices closes with its own callback; any other with the validate one.
    void Validate() override;
    // Preloads the input pictures, builds the cells and the highlight, then the pager-dot
    // row under the highlight's "Etapes". The first failing status, else 0.
    int Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot) override;
    // The selected line's camera, else the submenu's.
    Brenmor::StringId GetWantedCamera() const override;
    void FillItem(Brenmor::Graphics::HudNode* pCell, int iIndex, bool bPrevious) override;
    int GetItemCount() const override { return static_cast<int>(m_aLines.size()); }

    virtual void SetLines(const std::vector<Line>& aLines, int iSelectedLine);
    // Replaces one line's choices; the line selects its first unlocked choice (among the
    // lock bits it has), else the first, and is drawn again.
    void SetLineChoices(int iLine, const std::vector<Choice>& aChoices);
    // Draws a line again in its cell when the window shows it, and in the highlight when it
    // is the selected line.
    void RefreshItem(int iLine);
    // Grows the pager dots to iCount; stops at the first dot that cannot be made.
    void EnsureDotCount(int iCount);

    const Line* GetLine(int iLine) const;
    Line* GetLine(int iLine);
    Brenmor::Graphics::HudStack* GetDotStack() const { return m_pDotStack.Get(); }
    const std::vector<Brenmor::Graphics::FlashRendererPtr>& GetDots() const { return m_aDots; }

protected:
    // Pages the current line to choice iChoice (wrapping around). True when it changed.
    bool ChangeChoice(int iChoice);

    std::vector<Line> m_aLines;
    Brenmor::StrongPtr<Brenmor::Graphics::HudStack> m_pDotStack;
    QorFlashNodeDesc m_dotDesc;
    std::vector<Brenmor::Graphics::FlashRendererPtr> m_aDots;

private:
    // Takes every dot out of the row, keeping the end pieces.
    void ClearDots();
    Brenmor::StrongPtr<Brenmor::Graphics::HudNode> m_pDotRightEnd; // kept last in the row
};
