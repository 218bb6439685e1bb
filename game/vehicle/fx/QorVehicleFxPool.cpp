#include "game/vehicle/fx/QorVehicleFxPool.h"

QorVehicleFxPool* QorVehicleFxPool::s_pInstance = nullptr;

int QorVehicleFxPool::CreateInstance()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new QorVehicleFxPool();
    return 0;
}

int QorVehicleFxPool::DestroyInstance()
{
    if (!s_pInstance)
        return 0x10000;
    const int iResult = s_pInstance->Destroy();
    if (iResult != 0)
        return iResult;
    delete s_pInstance;
    s_pInstance = nullptr;
    return 0;
}

int QorVehicleFxPool::Destroy()
{
    ReleaseAll();
    m_vInstances.clear();
    return 0;
}

void QorVehicleFxPool::ReleaseAll()
{
    for (std::vector<int>& vList : m_vInstances)
        vList.clear();
    m_uLoadCursor = 0;
    m_bLoaded = false;
}

int QorVehicleFxPool::LoadStep(bool& bDone)
{
    if (m_uLoadCursor < m_vInstances.size())
        ++m_uLoadCursor;
    m_bLoaded = m_uLoadCursor >= m_vInstances.size();
    bDone = m_bLoaded;
    return 0;
}

int QorVehicleFxPool::LoadAll()
{
    bool bDone = false;
    while (!bDone) {
        const int iResult = LoadStep(bDone);
        if (iResult != 0)
            return iResult;
    }
    return 0;
}
