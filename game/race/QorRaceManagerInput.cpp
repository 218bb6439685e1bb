// The race manager's part in a change of the input bindings: the cars local players drive
// bind their inputs again from the binding manager's applied set.
#include <algorithm>
#include <vector>

#include "game/race/QorRaceManager.h"
#include "game/rallyschool/QorRallySchool.h"
#include "game/vehicle/QorVehicle.h"

namespace {

// A car that takes the local player's input now: active and under local human control.
bool TakesLocalInput(const Va2Vehicle* pVehicle)
{
    return pVehicle && !pVehicle->m_bInactive && pVehicle->IsLocallyControlled();
}

void Rebind(Va2Vehicle* pVehicle, std::vector<Va2Vehicle*>& aDone)
{
    if (!TakesLocalInput(pVehicle) || std::find(aDone.begin(), aDone.end(), pVehicle) != aDone.end())
        return;
    if (auto* pCar = dynamic_cast<QorVehicle*>(pVehicle)) {
        pCar->BindInputs();
        aDone.push_back(pVehicle);
    }
}

// The lesson car is no race car: it is the car of the school's level that the player drives.
void RebindLessonCar(std::vector<Va2Vehicle*>& aDone)
{
    if (!g_pQorRallySchool || g_pQorRallySchool->m_iCurrentLesson < 0)
        return;
    for (Va2Vehicle* pVehicle : Va2Vehicle::GetVehicleList())
        Rebind(pVehicle, aDone);
}

} // namespace

void QorRaceManager::RefreshLessonCarAfterInputChange()
{
    std::vector<Va2Vehicle*> aDone;
    RebindLessonCar(aDone);
}

void QorRaceManager::RefreshVehiclesAfterInputChange()
{
    std::vector<Va2Vehicle*> aDone;
    RebindLessonCar(aDone);
    for (Va2Vehicle* pVehicle : m_aVehicles)
        Rebind(pVehicle, aDone);
}
