#pragma once
// Content-availability settings: which rallies, specials, teams, times, weathers and
// menu entries the build offers. One instance, created with the game managers.

class QorContentLockManager {
public:
    static QorContentLockManager* s_pInstance;

    // Creates the instance: 0 on success (also when the settings are invalid), 0x10000 when it exists.
    static int Create();
    // Deletes the instance and clears the instance pointer: 0, or 0x10000 when there is no instance.
    static int Destroy();

    virtual ~QorContentLockManager() = default;

private:
    QorContentLockManager() = default;
};
