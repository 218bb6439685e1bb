#include "runtime/racing/ai/Va2AiMgr.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2AiMgr, "Va2AiMgr", GameServices::Component)

Va2AiMgr* Va2AiMgr::s_pInstance = nullptr;

Va2AiMgr::Va2AiMgr(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    s_pInstance = this;
}

Va2AiMgr::~Va2AiMgr()
{
    // The path set and drivers are built by the AI's start and freed by its stop.
    ClearAiPaths();
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

void Va2AiMgr::ClearAiPaths()
{
    while (PathLink* pLink = m_pAiPaths) {
        m_pAiPaths = pLink->pNext;
        delete pLink;
    }
    m_iAiPathCount = 0;
}

void Va2AiMgr::AppendAiPath(Va2FastPathComp* pPath)
{
    PathLink** ppEnd = &m_pAiPaths;
    while (*ppEnd)
        ppEnd = &(*ppEnd)->pNext;
    *ppEnd = new PathLink{pPath, nullptr};
    ++m_iAiPathCount;
}

Va2FastPathComp* Va2AiMgr::GetAiPath(int i) const
{
    const PathLink* pLink = m_pAiPaths;
    for (; pLink && i > 0; --i)
        pLink = pLink->pNext;
    return pLink && i == 0 ? pLink->pPath : nullptr;
}
