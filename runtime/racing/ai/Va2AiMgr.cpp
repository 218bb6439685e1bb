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
    // The path list, path set and drivers are built by the AI's start and freed by its stop.
    if (s_pInstance == this)
        s_pInstance = nullptr;
}
