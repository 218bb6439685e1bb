#pragma once
// Tool component: records its actor's positions at a fixed time step while recording is on
// and hands each finished recording to the recorded-path store. Mirrors its two values in
// the settings "<actor>.Va2PathRecorder.Recording" and ".Sampling".
#include <vector>

#include "platform/math/Vector.h"
#include "platform/object/Component.h"
#include "runtime/racing/settings/Va2SettingListener.h"

class Va2PathRecorder : public Brenmor::GameServices::Component, public Va2SettingListener {
    QMU_DECLARE_COMPONENT(Va2PathRecorder, Brenmor::GameServices::Component)

public:
    static constexpr size_t kReservedPoints = 1024;

    Va2PathRecorder(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~Va2PathRecorder() override;

    // Declares Recording and Sampling (none on an actor flagged 0x8).
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Listens to Recording and Sampling and reads them once.
    int Start(Brenmor::Game::GameContext& context) override;
    // Outside edit mode and while recording: one point at most per frame, each time more
    // than the sampling step has gone by since the last one.
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    // Reads Sampling and Recording; a Recording of 0 after a recording hands the points to
    // the recorded-path store and starts afresh.
    void UpdateSettingValue(uint32_t uSettingId) override;

    bool GetRecording() const { return m_bRecording; }
    void SetRecording(const bool& bRecording);
    float GetSampling() const { return m_fSampling; }
    void SetSampling(const float& fSampling);
    bool AreSettingsDeclared() const { return m_bSettingsDeclared; }
    const std::vector<Brenmor::Math::Vector3>& GetPoints() const { return m_vPoints; }
    float GetSinceLastSample() const { return m_fSinceLastSample; }

protected:
    bool m_bRecording = false;                   // "Record on": also the recording state
    float m_fSampling = 0.2f;                    // s between two recorded points
    std::vector<Brenmor::Math::Vector3> m_vPoints; // world positions, m
    float m_fSinceLastSample = 0.f;              // s
    bool m_bSettingsDeclared = false;
};
