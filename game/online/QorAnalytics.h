#pragma once
// Analytics poster: sends one event to the analytics service at the end of each race.
// One instance, created with the game managers when none exists yet.

class QorAnalytics {
public:
    static QorAnalytics* s_pInstance;

    // Creates the instance: 0, or 0x10000 when it exists.
    static int Create();
    // Deletes the instance and clears the instance pointer: 0, or 0x10000 when there is none.
    static int Destroy();

    virtual ~QorAnalytics() = default;

private:
    QorAnalytics() = default;
};
