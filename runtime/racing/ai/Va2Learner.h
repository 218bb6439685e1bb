#pragma once
// AI tuning tool: while learning is on, each lap of the car is one run over the next
// combination of the tuned settings; the runs are reported with the best by time and by
// steering error. Learning mirrors the setting "<actor>.Va2Learner.Learning".
#include <cfloat>
#include <string>
#include <vector>

#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"
#include "runtime/racing/vehicle/Va2VehicleListener.h"

class Va2AiDriver;
class Va2Vehicle;

class Va2Learner : public Brenmor::GameServices::Component, public Va2SettingListener, public Va2VehicleListener {
    QMU_DECLARE_COMPONENT(Va2Learner, Brenmor::GameServices::Component)

public:
    static constexpr size_t kMaxLineLength = 255;        // characters kept of a report line
    static constexpr unsigned int kNoTime = 2147483647u; // ms: no best time yet
    static constexpr const char* kReportFileName = "LearnerReport.txt";

    Va2Learner(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2Learner() override;

    // Declares the Learning setting (none on an actor flagged 0x8).
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Listens to Learning and reads it, and to the laps of the actor's car.
    int Start(Brenmor::Game::GameContext& context) override;
    // A learning still under way is reported and forgotten; every listener goes.
    int Stop(Brenmor::Game::GameContext& context) override;
    // Learning turned 1: every tuned setting starts at its minimum. Turned off while
    // learning: the runs are reported and forgotten.
    void UpdateSettingValue(uint32_t uSettingId) override;
    // A completed lap of the car (kind 5) while learning, driven by an AI driver: ends the
    // run under way and starts the next one.
    void OnVehicleEvent(const Va2VehicleEvent& event, void* pData) override;

    // One lap event at the clock time (ms) with the steering error the driver gathered
    // since the previous one: measures the run under way (when there is one), steps the
    // tuned settings and starts the next run. bDefaultSettings: the driver reads the AI
    // manager's settings, so the tuned paths lie under "AIMgr".
    void CompleteLap(int iNowMs, float fError, bool bDefaultSettings);
    // Writes the report file (nothing without a measured run).
    void WriteReport() const;
    void ResetLearning();
    // The report's text: every run's line, then the best run by time and by error sum.
    std::string BuildReportText() const;
    // Where the report goes: the user folder's "LearnerReport.txt"; empty without a user folder.
    static std::string GetReportHostPath();
    // "Values :(...) Error :<error> Time :<min>:<s>.<ms>", the values as given, cut to 255 characters.
    static std::string FormatRunLine(const std::vector<std::string>& values, float fError, unsigned int uTimeMs);

    bool GetLearning() const { return m_bLearning; }
    void SetLearning(const bool& bLearning);
    bool AreSettingsDeclared() const { return m_bSettingsDeclared; }
    const std::vector<std::string>& GetReportLines() const { return m_vReportLines; }
    unsigned int GetBestTime() const { return m_uBestTime; }
    float GetBestErrorSum() const { return m_fBestErrorSum; }
    int GetBestTimeLine() const { return m_iBestTimeLine; }
    int GetBestErrorLine() const { return m_iBestErrorLine; }
    int GetLastEventTime() const { return m_iLastEventTime; }

    std::vector<std::string> m_vSettingSuffixes; // tuned settings, under the base name
    std::vector<float> m_vfMinValues;            // first value of each (-1 when missing)
    std::vector<float> m_vfMaxValues;            // bound of each (1 when missing)
    std::vector<float> m_vfSteps;                // increment of each (0.1 when missing)

protected:
    // The AI driver of the actor's virtual controller, or null.
    Va2AiDriver* FindDriver() const;
    const char* GetActorName() const;
    // "<base>.<suffix i>"
    std::string TunedPath(const std::string& sBase, size_t i) const;
    float GetMinValue(size_t i) const;
    float GetMaxValue(size_t i) const;
    float GetStep(size_t i) const;

    bool m_bLearning = false;
    std::vector<std::string> m_vReportLines;     // one per measured run
    int m_iLastEventTime = 0;                    // ms of the engine clock; 0 = no run under way
    unsigned int m_uBestTime = kNoTime;          // ms
    float m_fBestErrorSum = FLT_MAX;
    int m_iBestTimeLine = -1;
    int m_iBestErrorLine = -1;
    bool m_bSettingsDeclared = false;
    Va2Vehicle* m_pListenedVehicle = nullptr;    // the car whose laps are heard, from start to stop
};
