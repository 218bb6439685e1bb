#pragma once
// The engine's menu: an input handler with the menu slots, opened and closed through the
// GUI manager's menu stack. Menus keep the resources they preload for as long as they live.
#include "platform/core/StringId.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/HudWidgets.h"
#include "platform/input/GenericInputHandler.h"

#include <string>
#include <vector>

class QMUMenuBase : public Brenmor::Input::GenericInputHandler {
public:
    QMUMenuBase();
    // A menu deleted while still on the menu stack leaves it (the stack never holds a dead menu).
    ~QMUMenuBase() override;

    // Slots 1-11 come from the input handler: Activate, Deactivate, GetPriority, the four
    // moves, Validate, Cancel, Secondary, UpdateInputs.

    // A menu opened over a running level takes the inputs from the driving handler (3).
    static constexpr int kPriority = 5;
    int GetPriority() const override { return kPriority; }

    // The engine part of opening and closing: becomes (or stops being) the current input
    // handler. Menus do their own work first and call these last.
    virtual void Open();
    virtual void Close();
    // Once, when the engine starts the menu's level.
    virtual void OnStart() {}
    // Each frame while the menu is on top of the stack; a non-zero status is logged.
    virtual int Manage() { return 0; }
    // The camera the menu wants while on top; empty for "no wish".
    virtual Brenmor::StringId GetWantedCamera() const { return m_sWantedCamera; }

    bool IsOpen() const { return m_bOpen; }
    void SetName(const char* pName) { m_sName = pName ? pName : ""; }
    const std::string& GetName() const { return m_sName; }
    // 1 for home screens, 2 for second-level menus, 3 and 4 deeper.
    void SetDepthLevel(int iLevel) { m_iDepthLevel = iLevel; }
    int GetDepthLevel() const { return m_iDepthLevel; }
    void SetWantedCamera(Brenmor::StringId sCamera) { m_sWantedCamera = sCamera; }
    // Two engine switches the menus set at construction.
    uint8_t m_abFlags[2] = {0, 0};

    // Loads a resource and keeps it while the menu lives. Returns the manager's status.
    int PreloadSkinset(const char* pPath);
    int PreloadFlash(const char* pPath);
    int PreloadFont(const char* pPath);
    size_t GetPreloadedCount() const { return m_skinsets.size() + m_flashes.size() + m_fonts.size(); }

    // Builds the button legend of a handler's bindings: a horizontal stack with, for each
    // binding that has a legend, a text "%%<input picture>%% <legend>" on a background of
    // three skins. Null when a resource is missing.
    static Brenmor::StrongPtr<Brenmor::Graphics::HudStack> GenerateInputStack(
        const Brenmor::Input::GenericInputHandler& handler, float fSize, const char* pFontPath,
        const char* pSkinsetPath, const char* pLeft, const char* pCentre, const char* pRight,
        const Brenmor::Math::Color& textColor, const Brenmor::Math::Color& backColor, float fMargin,
        float fHeight, Brenmor::Graphics::Pivot ePivot);
    // The picture name of an input a screen binds: its default pad button's ("Validate",
    // "Y", "LB", "Select", ...); "Input" for one no screen shows in a legend.
    static const char* GetInputPictureName(uint32_t uInputId);

private:
    std::string m_sName;
    int m_iDepthLevel = 1;
    Brenmor::StringId m_sWantedCamera;
    bool m_bOpen = false;
    std::vector<Brenmor::Graphics::SkinsetPtr> m_skinsets;
    std::vector<Brenmor::Graphics::FlashResourcePtr> m_flashes;
    std::vector<Brenmor::Graphics::FontPtr> m_fonts;
};
