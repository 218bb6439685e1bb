#pragma once
// The racing library's AI: one per level. Owns one driver per car driven by a virtual
// controller, aims each at its racing line and turns that into steering and pedals. No
// property table of its own.
#include "platform/object/Component.h"

class Va2ForeCaster;
class Va2AISettings;
class Va2AiPathSet;
class Va2AiDriver;
class Va2FastPathComp;

class Va2AiMgr : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT_NO_MEMBERS(Va2AiMgr)

public:
    static constexpr int kMaxDrivers = 32;

    // The live manager (the last one constructed), or null.
    static Va2AiMgr* s_pInstance;

    Va2AiMgr(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2AiMgr() override;

    // Link of the AI path list: the level's AI racing lines.
    struct PathLink {
        Va2FastPathComp* pPath = nullptr;
        PathLink* pNext = nullptr;
    };

    // Re-assigns every driver's racing line and borders once the level is ready.
    virtual void RefreshBorders() {}

    // The AI path list, refilled when a race registers its race path.
    void ClearAiPaths();
    void AppendAiPath(Va2FastPathComp* pPath);
    int GetAiPathCount() const { return m_iAiPathCount; }
    // Path i in list order, or null.
    Va2FastPathComp* GetAiPath(int i) const;

protected:
    PathLink* m_pAiPaths = nullptr;            // filled when a race registers its race path
    int m_iAiPathCount = 0;
    Va2ForeCaster* m_pForeCaster = nullptr;    // on the manager's own actor, may be absent
    Va2AiPathSet* m_pPathSet = nullptr;        // owned once built at start
    Va2AiDriver* m_apDrivers[kMaxDrivers] = {}; // owned
    int m_iDriverCount = 0;
    Va2AISettings* m_pDefaultSettings = nullptr; // on the manager's own actor
};
