#pragma once
// The game's car sound: the racing library's sound feed with its events taken from the
// car's bank, the co-driver voice queue and the roadside tree reverberation.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/vehicle/QorCopilotVoiceQueue.h"
#include "platform/math/Vector.h"
#include "runtime/racing/vehicle/Va2VehicleSnd.h"

class QorTunnel;

class QorVehicleSnd : public Va2VehicleSnd {
    QMU_DECLARE_COMPONENT(QorVehicleSnd, Va2VehicleSnd)

public:
    // Trees height threshold used when the level has no ambience sound to copy it from.
    static constexpr float kDefaultTreesHeightThreshold = 14.f; // m

    // The bank used when "Bank Name" is empty, and where banks and car events live.
    static constexpr const char* kDefaultBankName = "PoloR";
    static constexpr const char* kBankFolder = "DATA:/SOUNDS/";
    static constexpr const char* kCarEventFolder = "FX/Cars/";
    static constexpr const char* kPlateHitEvent = "FX/Common/Plate/PlateHit";

    QorVehicleSnd(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorVehicleSnd() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Starts loading the car's bank, "DATA:/SOUNDS/" + "Bank Name" + ".bank".
    void LoadResources(Brenmor::GameServices::CreationDesc& desc, Brenmor::Core::SerializationContext& context) override;
    // Loads the bank when nothing has yet (the engine has no resource pass for components),
    // and takes the events from it when it is already loaded.
    int Start(Brenmor::Game::GameContext& context) override;
    // Takes the events from the bank once it has loaded, then runs the co-driver's voice and,
    // for the followed car, the roadside and tunnel reverberation.
    int Manage(Brenmor::Game::GameContext& context) override;
    // Silences the co-driver mid-word.
    int Stop(Brenmor::Game::GameContext& context) override;

    // Looks up the events this car plays: the four impacts and the plate hit (slot 22).
    // A missing event leaves its slot 0 and that sound silent. The engine, gear, tyre,
    // brake, wind, water and scrape slots stay 0: the routines that play them are not
    // built yet. Does nothing once done.
    void ResolveEvents();
    // The co-driver reads a note: its words follow the one being said, the rest of the
    // previous note gives way.
    void QueueCopilotVoice(const std::vector<std::string>& sounds) { m_voiceQueue.PlayPaceNote(sounds); }

    std::string m_sBankName;            // "Bank Name": the car's bank and event folder
    uint32_t m_hBank = 0;               // loaded bank, 0 none
    bool m_bInWater = false;
    float m_fScrapeStartTime = 0.f;     // s of the engine clock
    bool m_bScraping = false;
    QorCopilotVoiceQueue m_voiceQueue;  // the co-driver's words, the one being said first
    QorTunnel* m_pTunnel = nullptr;
    float m_fReverb = 0.f;
    std::vector<float> m_reverbHistory; // last five tree samples
    float m_fLastReverbTime = -1.f;     // s of the engine clock; negative: never
    int32_t m_iTreeCount = 0;
    int32_t m_iNearTreeCount = 0;
    int32_t m_iRightTreeCount = 0;
    int32_t m_iLeftTreeCount = 0;
    int32_t m_iSideTreesThreshold = 3;
    float m_fTreesHeightThreshold = kDefaultTreesHeightThreshold; // m
    int32_t m_iTotalTreesThreshold = 10;
    float m_fTreesDistanceFromRoad = 50.f; // m
    float m_fCameraFactor = -1.f;
    bool m_bForceDebugReverb = false;
    bool m_bEventsReady = false;        // the event table has been looked up
    // Emitter offsets in the car's frame (Z up, forward -Y): front and exhaust.
    Brenmor::Math::Vector3 m_vFrontEmitterOffset{0.f, -1.2f, 0.5f};  // m
    Brenmor::Math::Vector3 m_vExhaustEmitterOffset{0.f, 1.7f, 0.f};  // m
};
