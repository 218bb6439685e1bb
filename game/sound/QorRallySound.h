#pragma once
// The stage's ambience sound: the level's ambience event (or the night or rain ambience),
// the far-cars ambience, and the trees reverb limits the car sound reads.
#include <cstdint>
#include <string>

#include "platform/object/Component.h"

namespace Brenmor::Audio {
class IAudioDriver;
}

class QorRallySound : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorRallySound, Brenmor::GameServices::Component)

public:
    // Ambience kinds chosen at start.
    enum Ambience : int { AMBIENCE_LEVEL = 0, AMBIENCE_NIGHT = 1, AMBIENCE_RAIN = 2 };

    // The most recently constructed rally sound.
    static QorRallySound* s_pInstance;

    QorRallySound(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorRallySound() override;

    std::string m_sEventBank; // bank under "DATA:/SOUNDS/" without ".bank"; "" or "None": none
    std::string m_sEvent;     // ambience event in that bank; "" or "None": none
    Brenmor::Audio::IAudioDriver* m_pAudioDriver = nullptr;
    uint32_t m_uAmbienceBank = 0; // handles, 0 = none
    uint32_t m_uAmbienceInstance = 0;
    uint32_t m_uFarCarsBank = 0;
    uint32_t m_uFarCarsInstance = 0;
    int m_iAmbience = AMBIENCE_LEVEL;
    bool m_bUseRainEvent = true;            // rain ambience allowed in strong precipitation
    float m_fMinTreesReverb = 0.f;          // limits of the car sound's trees reverb
    float m_fMaxTreesReverb = 1.f;
    float m_fTreesReverbHeightThreshold = 14.f; // m
};
