#pragma once
// Loads the player's car archives (the car and its dirt textures) for a level and
// unloads them again. Owned by the game-engine object between the creation and the
// destruction of the game managers.
#include <string>
#include <vector>

#include "game/vehicle/QorLiveryInfo.h"
#include "platform/core/Callback.h"

class QorCarLoader {
public:
    QorCarLoader() = default;
    // Unloads the current car.
    ~QorCarLoader();
    QorCarLoader(const QorCarLoader&) = delete;
    QorCarLoader& operator=(const QorCarLoader&) = delete;

    // Unloads the previous car, logs "Loading car %s" and queues the car's archive and
    // its dirt-texture archive; the completion callback runs once both are mounted.
    // bApplyLiveryAtLevelLoaded asks the level-loaded hook to paint the livery.
    void LoadCar(const QorLiveryInfo& crew, const Brenmor::CallbackPtr& onLoaded, bool bApplyLiveryAtLevelLoaded,
                 bool bSecondFlag);
    // Paints the loaded car's livery from its crew description.
    void ApplyLivery();
    // Lets go of the current car ("Unloading car %s"); its archives stay mounted until
    // PurgeUnloadedPacs, so a car loaded again right after does not reload them.
    void UnloadCar();
    // Unloads the archives of cars that are no longer needed.
    void PurgeUnloadedPacs();

    // Name of the current car ("" when none).
    const std::string& GetCurrentCar() const { return m_sCurrentCar; }
    bool HasCar() const { return !m_sCurrentCar.empty(); }
    const QorLiveryInfo& GetCrew() const { return m_crew; }
    // Whether the livery is applied once the level is loaded.
    bool GetApplyLiveryAtLevelLoaded() const { return m_bApplyLiveryAtLevelLoaded; }
    void SetApplyLiveryAtLevelLoaded(bool bApply) { m_bApplyLiveryAtLevelLoaded = bApply; }
    const std::vector<std::string>& GetLoadedPacs() const { return m_vLoadedPacs; }

private:
    std::string m_sCurrentCar;
    QorLiveryInfo m_crew;
    bool m_bApplyLiveryAtLevelLoaded = false;
    bool m_bSecondFlag = false;
    std::vector<std::string> m_vLoadedPacs;   // archives of the current car
    std::vector<std::string> m_vUnloadedPacs; // archives to purge
};
