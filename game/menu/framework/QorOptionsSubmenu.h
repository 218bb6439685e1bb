#pragma once
// The submenu of the settings screens: a column of up to ten option lines drawn on the
// options panel the navigation menus share, each with a title and a value that left and
// right change. A line is a row of choice buttons, a ten-segment gauge, a 0 to 100 gauge, a
// sliding multiple choice or a validate button; hidden lines are neither counted, drawn nor
// selectable. Cell k ("Ligne_<k+1>" of the panel) shows the k-th shown line; the highlight
// is a scene of its own with the line's content twice ("Ligne_Contenu" and, for the value
// it slides away from, "Ligne_Contenu_P").
#include "game/menu/framework/QorNavigationSubmenu.h"

#include <string>
#include <vector>

class QorOptionsSubmenu : public QorNavigationSubmenu {
public:
    enum LineKind : int {
        LINE_CHOICES = 0,       // a row of 2 to 5 buttons; the value is the choice index
        LINE_SEGMENT_GAUGE = 1, // ten segments, 0 .. 9
        LINE_PERCENT_GAUGE = 2, // 0 .. 100
        LINE_MULTIPLE = 3,      // one choice shown at a time, sliding; no wrap-around
        LINE_VALIDATE = 4,      // a button; its value stays 0
    };

    // A text shown in a line: the localised text of an id, or the literal text when the id
    // is the empty localisation id.
    struct Text {
        int m_iLocaId = -1;
        std::u16string m_sText;
        std::u16string Resolve() const;
    };

    struct Line {
        uint8_t m_bShown = 1;
        std::u16string m_sTitle;
        int m_iValue = 0;
        int m_iStep = 1; // added by right, taken by left
        std::vector<Text> m_aChoices;
        int m_iKind = LINE_CHOICES;
    };

    static constexpr int kCellCount = 10;
    static constexpr const char* kSelectionFlash = "DATA:/GUI_QOR5/FLASH/MENUS/ELEMENT_OPTIONS_LIGNE.FLS";
    static constexpr float kClosePlaySpeed = 10.f; // the panel rewinds to "idle" at once

    QorOptionsSubmenu();
    ~QorOptionsSubmenu() override;

    void MoveLeft() override;
    void MoveRight() override;
    // "GUI/Valid"; closes with the validate callback, or only invokes it when the submenu
    // stays open on validate.
    void Validate() override;
    // The cells are the panel's "Ligne_1".."Ligne_10"; the highlight is a scene of its own.
    int Create(QorNavigationMenu* pOwner, Brenmor::Graphics::HudNode* pRoot) override;
    // Draws the lines, starts on the first one and takes the inputs.
    void Open() override;
    // Rewinds the panel to "idle" and hands the callback to the owner's close animation.
    void Close(Brenmor::CallbackPtr pCallback) override;
    void FillItem(Brenmor::Graphics::HudNode* pCell, int iIndex, bool bPrevious) override;
    // The number of shown lines.
    int GetItemCount() const override;

    virtual void SetLines(const std::vector<Line>& aLines) { m_aLines = aLines; }
    // Writes a gauge's text (its unit, its value) beside the gauge of a line (an index of
    // the line array), in its cell and in the highlight.
    virtual void SetGaugeText(int iLine, const std::u16string& sText);

    // Stores a value in a line (an index of the line array), clamped for its kind.
    static void SetLineValue(int iLine, int iValue, QorOptionsSubmenu* pSubmenu);
    // Puts the panel in front of the menus again, draws every shown line and plays
    // "ligne_<shown count>".
    void ShowLines();
    // The index in the line array of the n-th shown line; n itself when there is none.
    int GetLineIndex(int iShown) const;

    const Line* GetLine(int iLine) const;
    void SetValueChangedCallback(Brenmor::CallbackPtr pCallback) { m_pValueChangedCallback = std::move(pCallback); }
    void SetCloseOnValidate(bool bClose) { m_bCloseOnValidate = bClose ? 1 : 0; }

protected:
    // Takes the panel's cells "Ligne_1".."Ligne_10" (a missing one is logged).
    void BindCells(Brenmor::Graphics::HudNode* pRoot);
    // Moves the selected line's value; true when it changed.
    bool ChangeValue(int iValue, bool bTowardLower);

    std::vector<Line> m_aLines;
    Brenmor::CallbackPtr m_pValueChangedCallback;
    uint8_t m_bCloseOnValidate = 1;

private:
    // The shown line n, or null.
    Line* GetShownLine(int iShown);
    const Line* GetShownLine(int iShown) const;
    // After the panel's rewind: the owner's close animation with the callback.
    void FinishClose(Brenmor::CallbackPtr pCallback);
    void StepValue(int iDirection);
};
