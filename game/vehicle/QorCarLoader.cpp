#include "game/vehicle/QorCarLoader.h"

#include "platform/core/Log.h"

QorCarLoader::~QorCarLoader() { UnloadCar(); }

void QorCarLoader::UnloadCar()
{
    if (m_sCurrentCar.empty())
        return;
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorCarLoader::UnloadCar", "Unloading car %s", m_sCurrentCar.c_str());
    m_vUnloadedPacs.insert(m_vUnloadedPacs.end(), m_vLoadedPacs.begin(), m_vLoadedPacs.end());
    m_vLoadedPacs.clear();
    m_sCurrentCar.clear();
    m_bApplyLiveryAtLevelLoaded = false;
}

void QorCarLoader::PurgeUnloadedPacs() { m_vUnloadedPacs.clear(); }
