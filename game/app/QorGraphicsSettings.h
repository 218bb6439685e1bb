#pragma once
// Graphics settings: the quality presets, the display modes the adapter offers, the
// values the display and graphics menus edit, the values last confirmed, and the user's
// settings file "UserSettings.cfg" that keeps them between runs. One instance, created
// as the last game manager.
//
// The menus edit the current values, call Apply (the renderer, device, samplers, crowd
// and terrain take them at once, and the live configuration too), and when the player
// keeps the choice copy the current values to the applied ones, clear pending and call
// SaveUserSettings(true) to write the file.
#include <cstdint>
#include <vector>

#include "game/app/QorGraphicsPresets.h"
#include "platform/core/WString.h"

class QMULuaArray;

// One size the adapter can show, with every refresh rate it offers at 32 bits.
struct QorDisplayMode {
    int iWidth = 0;                // pixels
    int iHeight = 0;               // pixels
    std::vector<int> refreshRates; // Hz, in the order they were found
    Brenmor::WString sName;        // "1920x1080"
};

class QorGraphicsSettings {
public:
    static constexpr int kOk = 0;
    static constexpr int kFailure = 0x10000;
    // Lights the deferred lighting handles when the configuration names no "LightCount".
    static constexpr int kDefaultLightCount = 80;

    // What the menus edit. Indices are 0-based positions in the display modes, the
    // mode's refresh rates and the preset lists.
    struct Values {
        int32_t iWindowMode = 0; // the video device's full-screen value
        int iDisplayMode = 0;
        int iRefreshRate = 0;
        bool bFXAA = false;
        bool bSSAO = false;
        bool bVSync = false;
        bool bSmartVSync = false;
        int iShadow = 0;
        int iFiltering = 0;
        int iVegetation = 0; // scene preset
        int iTerrain = 0;    // scene preset
        int iCrowd = 0;      // scene preset

        bool operator==(const Values&) const = default;
    };

    static QorGraphicsSettings* s_pInstance;

    // Creates the instance (0x10000 when it exists), reads the presets, builds the
    // display modes, finds the current mode and reads the current values.
    static int Create();
    // Frees the lists, deletes the instance and clears the instance pointer: 0, or
    // 0x10000 when there is none.
    static int Destroy();

    // Current window mode, display mode and refresh rate from the device and renderer.
    int FindCurrentVideoMode();
    // 1 + the position of the quality preset that matches all seven current quality
    // values, 0 when none does (custom).
    int GetPresetIndex() const;
    // Copies the quality preset (1-based number) into the current values; 0 and numbers
    // past the list are ignored.
    void ApplyPreset(int iPreset);
    // Hands the values to the engine. uResult is 1 when the display mode was switched,
    // else 0. The live configuration is updated (the file is not written) and the
    // instance is pending. Answers the status of that configuration update.
    int Apply(uint8_t& uResult, const Values& values, bool bForce);
    // Rewrites the user's settings with the current values: into the live configuration,
    // and into the file when bWrite. 0, or 0x10000 (logged) when the file cannot be read
    // or parsed (nothing changes), or cannot be written.
    int SaveUserSettings(bool bWrite);

    Values& GetCurrentValues() { return m_current; }
    Values& GetAppliedValues() { return m_applied; }
    bool IsPending() const { return m_uPending != 0; }
    void SetPending(bool bPending) { m_uPending = bPending ? 1 : 0; }
    const QorGraphicsPresets& GetPresets() const { return m_presets; }
    const std::vector<QorDisplayMode>& GetDisplayModes() const { return m_displayModes; }

private:
    QorGraphicsSettings() = default;

    void BuildDisplayModes();
    void ReadCurrentValues();
    void ApplyShadows(int iShadow) const;
    void ApplyFiltering(int iFiltering) const;
    void SetUserSettingKeys(QMULuaArray& root) const;

    QorGraphicsPresets m_presets;
    std::vector<QorDisplayMode> m_displayModes;
    Values m_current;
    Values m_applied;
    uint8_t m_uPending = 0;
};
