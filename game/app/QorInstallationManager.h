#pragma once
// Install streaming: which content (rallies, cars) is already installed and what to do
// when a chunk arrives. One instance, updated once per frame by the game-engine object.

class QorInstallationManager {
public:
    static QorInstallationManager* s_pInstance;

    // Creates the instance: 0, or 0x10000 when it exists.
    static int Create();
    // Deletes the instance and clears the instance pointer: 0, or 0x10000 when there is none.
    static int Destroy();

    virtual ~QorInstallationManager() = default;
    // Per-frame update: checks for chunks that finished installing.
    virtual void Update();

private:
    QorInstallationManager() = default;
};
