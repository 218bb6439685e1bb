#include "game/vehicle/QorCarLoader.h"

#include <algorithm>

#include "game/app/QorGameEngine.h"
#include "game/race/data/CarData.h"
#include "game/vehicle/QorLiveryManager.h"
#include "platform/core/Log.h"
#include "platform/engine/PACLoader.h"

using Brenmor::Game::PACLoader;

QorCarLoader::~QorCarLoader()
{
    UnloadCar();
    PurgeUnloadedPacs();
}

void QorCarLoader::LoadCar(const QorLiveryInfo& crew, const Brenmor::CallbackPtr& onLoaded,
                           bool bApplyLiveryAtLevelLoaded, bool bSecondFlag)
{
    UnloadCar();
    if (!crew.pCar)
        return;
    m_crew = crew;
    m_sCurrentCar = crew.pCar->GetName().c_str();
    m_bApplyLiveryAtLevelLoaded = bApplyLiveryAtLevelLoaded;
    m_bSecondFlag = bSecondFlag;
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorCarLoader::LoadCar", "Loading car %s", m_sCurrentCar.c_str());
    std::vector<std::string> pacs;
    if (!crew.pCar->m_sCustomPacName.empty())
        pacs.push_back(crew.pCar->m_sCustomPacName);
    if (!crew.pCar->m_sDirtPac.empty())
        pacs.push_back(crew.pCar->m_sDirtPac);
    for (size_t i = 0; i < pacs.size(); ++i) {
        // The completion callback goes with the last archive queued: archives mount in
        // queue order, so it runs once the whole car is there.
        const bool bLast = i + 1 == pacs.size();
        PACLoader::LoadCustomPac(pacs[i].c_str(), nullptr, bLast ? onLoaded : Brenmor::CallbackPtr());
        m_vLoadedPacs.push_back(pacs[i]);
    }
}

void QorCarLoader::ApplyLivery()
{
    if (m_sCurrentCar.empty())
        return;
    if (QorLiveryManager* pLiveries = g_pQorGameEngine ? g_pQorGameEngine->GetLiveryManager() : nullptr)
        pLiveries->Generate(m_crew);
}

void QorCarLoader::UnloadCar()
{
    if (m_sCurrentCar.empty())
        return;
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorCarLoader::UnloadCar", "Unloading car %s", m_sCurrentCar.c_str());
    m_vUnloadedPacs.insert(m_vUnloadedPacs.end(), m_vLoadedPacs.begin(), m_vLoadedPacs.end());
    m_vLoadedPacs.clear();
    m_sCurrentCar.clear();
    m_crew = QorLiveryInfo();
    m_bApplyLiveryAtLevelLoaded = false;
}

void QorCarLoader::PurgeUnloadedPacs()
{
    for (const std::string& sPac : m_vUnloadedPacs)
        PACLoader::UnloadCustomPac(sPac.c_str());
    m_vUnloadedPacs.clear();
}
