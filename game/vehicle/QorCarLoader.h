#pragma once
// Loads the player's car archives (the car and its dirt textures) for a level and
// unloads them again. Owned by the game-engine object between the creation and the
// destruction of the game managers.
#include <string>
#include <vector>

class QorCarLoader {
public:
    QorCarLoader() = default;
    // Unloads the current car.
    ~QorCarLoader();
    QorCarLoader(const QorCarLoader&) = delete;
    QorCarLoader& operator=(const QorCarLoader&) = delete;

    // Unloads the current car's archives unless still needed ("Unloading car %s").
    void UnloadCar();
    // Unloads the archives of cars that are no longer needed.
    void PurgeUnloadedPacs();

    // Name of the current car ("" when none).
    const std::string& GetCurrentCar() const { return m_sCurrentCar; }
    bool HasCar() const { return !m_sCurrentCar.empty(); }
    // Whether the livery is applied once the level is loaded.
    bool GetApplyLiveryAtLevelLoaded() const { return m_bApplyLiveryAtLevelLoaded; }
    void SetApplyLiveryAtLevelLoaded(bool bApply) { m_bApplyLiveryAtLevelLoaded = bApply; }

private:
    std::string m_sCurrentCar;
    bool m_bApplyLiveryAtLevelLoaded = false;
    std::vector<std::string> m_vLoadedPacs;   // archives of the current car
    std::vector<std::string> m_vUnloadedPacs; // archives to purge
};
