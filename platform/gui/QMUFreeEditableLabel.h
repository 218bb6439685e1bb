#pragma once
// A text label the player edits (a driver's name, a setup's name): while started it is
// the current input handler; typed characters outside its character set or past its
// maximum length are refused; Validate keeps the text and runs the validate callback,
// Cancel puts the text back as it was at Start and runs the cancel callback.
#include "platform/core/Callback.h"
#include "platform/gui/HudWidgets.h"
#include "platform/input/GenericInputHandler.h"
#include "platform/input/TextInput.h"

#include <string>

class QMUFreeEditableLabel : public Brenmor::Input::GenericInputHandler, public Brenmor::Input::TextInputTarget {
public:
    // Letters (the accented ones of the game's languages too), digits, space and a few signs
    // usable in names.
    static const std::u16string s_sStandardCharacterSet;
    static constexpr int kDefaultMaxLength = 32;
    // Above menus and submenus, below prompts.
    static constexpr int kPriority = 50;

    struct Desc {
        Brenmor::Graphics::HudTextLabel* pLabel = nullptr; // shows the text; the editor keeps a reference
        Brenmor::CallbackPtr pValidate;
        Brenmor::CallbackPtr pCancel;
        std::u16string sCharacterSet = s_sStandardCharacterSet;
        int iMaxLength = kDefaultMaxLength; // UTF-16 units
        std::u16string sInitialText;
    };

    // Takes the description; 0, or 0x10000 without a label.
    int Create(const Desc& desc);
    // Starts editing: the label shows the current text and the editor takes the inputs.
    void Start();
    void Stop();
    bool IsEditing() const { return m_bEditing; }

    // Typing. Returns false when the character is refused.
    bool AddCharacter(char16_t c);
    void RemoveLastCharacter();
    void SetText(const std::u16string& sText);
    const std::u16string& GetText() const { return m_sText; }

    int GetPriority() const override { return kPriority; }
    // While editing: a typed character is added (refused outside the set or past the
    // length), the erase key (u'\b') takes the last one off.
    void OnCharacter(char16_t c) override;
    void Validate() override;
    void Cancel() override;

private:
    void Refresh();

    Brenmor::StrongPtr<Brenmor::Graphics::HudTextLabel> m_pLabel;
    Brenmor::CallbackPtr m_pValidate;
    Brenmor::CallbackPtr m_pCancel;
    std::u16string m_sCharacterSet;
    int m_iMaxLength = kDefaultMaxLength;
    std::u16string m_sText;
    std::u16string m_sTextAtStart;
    bool m_bEditing = false;
};
