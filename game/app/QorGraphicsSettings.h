#pragma once
// Graphics settings: presets, display modes, the current and the applied values, and
// the user settings file. One instance, created with the game managers.

class QorGraphicsSettings {
public:
    static QorGraphicsSettings* s_pInstance;

    // Creates the instance: 0, or 0x10000 when it exists.
    static int Create();
    // Deletes the instance and clears the instance pointer: 0, or 0x10000 when there is none.
    static int Destroy();

    virtual ~QorGraphicsSettings() = default;

private:
    QorGraphicsSettings() = default;
};
