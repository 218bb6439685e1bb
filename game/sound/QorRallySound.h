#pragma once
// The stage's ambience sound, placed once in a stage level on an actor where the ambience
// should come from: at start it loads the bank that suits the race (the level's own, the
// night or the rain ambience) and the distant-cars bank, and once each has loaded plays its
// event as a 3D sound fixed at the actor. It also carries the trees reverb limits that the
// car sound reads.
#include <cstdint>
#include <string>

#include "platform/object/Component.h"

class QorRallySound : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorRallySound, Brenmor::GameServices::Component)

public:
    // Ambience kinds chosen at start.
    enum Ambience : int { AMBIENCE_LEVEL = 0, AMBIENCE_NIGHT = 1, AMBIENCE_RAIN = 2 };

    static constexpr const char* kFarCarsBankPath = "DATA:/SOUNDS/AmbFarCars.bank";
    static constexpr const char* kFarCarsEvent = "FX/Ambiences/FarCars";
    // Driver updates Stop waits at most for a bank still loading: a bank that never
    // finishes must not hold the level's exit.
    static constexpr int kMaxStopWaitUpdates = 1000;
    static constexpr double kBlockingWarningSeconds = 0.1;

    // The most recently constructed rally sound.
    static QorRallySound* s_pInstance;

    QorRallySound(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorRallySound() override;

    int Start(Brenmor::Game::GameContext& context) override;
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;
    int DrawGizmo(const Brenmor::GameServices::ViewContext& view) override;
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;

    // The kind for the race the race manager has selected: rain in strong precipitations
    // (when allowed), night past noon on a rally that has one, else the level's own.
    int ChooseAmbience() const;
    // The bank and event of a kind; left empty when the kind has none (the level's own when
    // "Event Bank" or "Event" is empty or "None").
    void GetAmbienceBankPath(int iKind, std::string& sPath) const;
    void GetAmbienceEventPath(int iKind, std::string& sPath) const;

    std::string m_sEventBank; // bank under "DATA:/SOUNDS/" without ".bank"; "" or "None": none
    std::string m_sEvent;     // ambience event in that bank; "" or "None": none
    uint32_t m_uAmbienceBank = 0; // handles, 0 = none
    uint32_t m_uAmbienceInstance = 0;
    uint32_t m_uFarCarsBank = 0;
    uint32_t m_uFarCarsInstance = 0;
    int m_iAmbience = AMBIENCE_LEVEL;
    bool m_bUseRainEvent = true;            // rain ambience allowed in strong precipitation
    float m_fMinTreesReverb = 0.f;          // limits of the car sound's trees reverb, 0..1
    float m_fMaxTreesReverb = 1.f;
    float m_fTreesReverbHeightThreshold = 14.f; // m: trees this tall echo the car sound

private:
    // Starts the event at the actor, fixed there: 0 when nothing starts.
    uint32_t PlayAtActor(const std::string& sEvent) const;
    // Drives the audio driver while the bank loads, at most kMaxStopWaitUpdates times; logs
    // a long wait (under the name given), a bank given up and a bank that failed (under
    // its path).
    void WaitForBank(uint32_t uBank, const char* pName, const std::string& sPath) const;
};
