#pragma once
// AI tuning tool: while learning is on, each lap of the car is one run over the next
// combination of the tuned settings; the runs are reported with the best by time and by
// steering error. Learning mirrors the setting "<actor>.Va2Learner.Learning".
#include <cfloat>
#include <string>
#include <vector>

#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"

class Va2Learner : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2Learner, Brenmor::GameServices::Component)

public:
    Va2Learner(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2Learner() override;

    // Declares the Learning setting (none on an actor flagged 0x8).
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Learning follows its setting from the learner's start; the runs come with that work.
    void UpdateSettingValue(uint32_t uSettingId) override {}

    bool GetLearning() const { return m_bLearning; }
    void SetLearning(const bool& bLearning);
    bool AreSettingsDeclared() const { return m_bSettingsDeclared; }

    std::vector<std::string> m_vSettingSuffixes; // tuned settings, under the actor's name
    std::vector<float> m_vfMinValues;            // first value of each (-1 when missing)
    std::vector<float> m_vfMaxValues;            // bound of each (1 when missing)
    std::vector<float> m_vfSteps;                // increment of each (0.1 when missing)

protected:
    bool m_bLearning = false;
    std::vector<std::string> m_vReportLines;     // one per measured run
    int m_iLastEventTime = 0;                    // ms of the engine clock; 0 = no run under way
    unsigned int m_uBestTime = 2147483647u;      // ms
    float m_fBestErrorSum = FLT_MAX;
    int m_iBestTimeLine = -1;
    int m_iBestErrorLine = -1;
    bool m_bSettingsDeclared = false;
};
