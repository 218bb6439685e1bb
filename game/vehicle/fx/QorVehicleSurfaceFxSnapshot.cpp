// Effect snapshots of the surface effects: their inputs written to a snapshot file, or read
// back from one and kept every frame (docs/fx-snapshot.md).
#include "game/vehicle/fx/QorVehicleSnapshot.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"

int QorVehicleSurfaceFx::SerializeSnapshot(bool bRead, const std::string& sPath)
{
    if (!bRead)
        return QorFxSnapshot::From(*this).WriteFile(sPath);
    StopAllEmitters();
    ResetState();
    m_bSnapshotMode = false;
    if (int iStatus = FindWheels())
        return iStatus;
    ComputeEmitterLayout();
    QorFxSnapshot snapshot;
    if (int iStatus = snapshot.ReadFile(sPath))
        return iStatus; // reset, out of snapshot mode
    snapshot.ApplyTo(*this);
    m_bSnapshotMode = true;
    return 0;
}
