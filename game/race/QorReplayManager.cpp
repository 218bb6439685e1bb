#include "game/race/QorReplayManager.h"

#include "game/replay/QorReplayableInterface.h"

#include <algorithm>

QorReplayManager* QorReplayManager::s_pSingletonInstance = nullptr;

QMU_IMPLEMENT_TYPE(QorReplayManager, "QorReplayManager", Brenmor::Game::BaseObject)

QorReplayManager::QorReplayManager() = default;

QorReplayManager::~QorReplayManager()
{
    // elements may outlive the manager (and the pool their tracks point into): leave none
    // holding storage
    for (std::vector<ElementEntry>* pList : {&m_RecordedList, &m_ExtraList}) {
        for (const ElementEntry& entry : *pList)
            entry.pElement->ReleaseStorage();
        pList->clear();
    }
    if (QorReplayManager::s_pSingletonInstance == this)
        QorReplayManager::s_pSingletonInstance = nullptr;
}

int QorReplayManager::Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc)
{
    const int iResult = BaseObject::Create(pParent, pDesc);
    if (iResult != 0)
        return iResult;
    QorReplayManager::s_pSingletonInstance = this;
    return 0;
}

void QorReplayManager::RegisterElement(QorReplayableInterface* pElement, bool bExtraList)
{
    if (!pElement)
        return;
    for (std::vector<ElementEntry>* pList : {&m_RecordedList, &m_ExtraList}) {
        std::erase_if(*pList, [pElement](const ElementEntry& entry) { return entry.pElement == pElement; });
    }
    (bExtraList ? m_ExtraList : m_RecordedList).push_back({pElement, true});
}

void QorReplayManager::UnregisterElement(QorReplayableInterface* pElement)
{
    if (!pElement)
        return;
    for (std::vector<ElementEntry>* pList : {&m_RecordedList, &m_ExtraList}) {
        const auto it = std::find_if(pList->begin(), pList->end(),
                                     [pElement](const ElementEntry& entry) { return entry.pElement == pElement; });
        if (it != pList->end()) {
            pElement->ReleaseStorage();
            pList->erase(it);
            return;
        }
    }
}
