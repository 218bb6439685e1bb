#pragma once
// Install streaming: the game can start before all of its content is on disk. This is
// the game's side of the engine's installation manager: it declares which content ids
// are rallies (and the rally school) and which are cars, answers whether a rally is
// installed, and refreshes the front-end menus when a chunk arrives. One instance,
// created with the game managers and updated once per frame by the game-engine object.
#include <functional>
#include <string>
#include <vector>

#include "platform/install/InstallationManagerBase.h"

class RallyData;

class QorInstallationManager : public Brenmor::Game::InstallationManagerBase {
public:
    static QorInstallationManager* s_pInstance;

    // Creates the instance and declares, in this order, the 14 level ids and the 51 car ids
    // (each model's id with its crew ids "<model>_01", "<model>_02", ..., models in name
    // order): 0, or 0x10000 when it exists.
    static int Create();
    // Deletes the instance and clears the instance pointer: 0, or 0x10000 when there is none.
    static int Destroy();

    ~QorInstallationManager() override;

    // Looks for each rally level's file in the data folder; from then on a level that was
    // not there, or a rally level that holds no race (a QorRace component), is not
    // accessible: its rally cannot be driven, whatever the download says. The game does
    // this once its file system is mounted.
    void LeaveOutMissingLevels();
    // As the engine reports, except for the levels left out above.
    bool IsAccessible(const char* pId) const override;
    // Whether the level of the rally of that country (QorNationality value) is installed:
    // its content id is the level's folder ("DATA:/LEVELS/MX_MEXICO/MX_MEXICO.PLM" is
    // checked as "MX_MEXICO"). A country without rally data is not: nothing to launch.
    virtual bool IsRallyAccessible(int eCountry) const;
    // Whether at least one rally that the content-availability settings offer is installed.
    bool IsAnyRallyInstalled() const;

    // The callbacks handed to the engine for each declared id.
    void OnRallyRestriction(const char* pId, const char* pStatus);
    void OnCarRestriction(const char* pId, const char* pStatus);
    void OnRallyDownloadComplete(const char* pId);
    void OnCarDownloadComplete(const char* pId);

    // Tests: answers the rally data of a country in place of the race manager; an empty
    // function goes back to the race manager.
    static void SetRallyLookupForTests(std::function<const RallyData*(int eCountry)> fnLookup);

private:
    QorInstallationManager() = default;
    // Both restriction callbacks: a status means the chunk is there; none means it is
    // still missing, so the download is no longer complete.
    void OnRestriction(const char* pId, const char* pStatus, bool bCar);
    void MarkAndCheck(const char* pId);
    static const RallyData* FindRallyData(int eCountry);

    std::string m_sIdBuffer; // the id being declared
    std::vector<std::string> m_aMissingLevels; // level ids whose file the data folder lacks
};
