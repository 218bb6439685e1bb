#pragma once
// The game's car sound: the racing library's sound feed with its events taken from the
// car's bank, the co-driver voice queue and the roadside tree reverberation.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/vehicle/QorCopilotVoiceQueue.h"
#include "game/vehicle/QorVehicleSndReplayElement.h"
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
    static constexpr const char* kReverbDebugDirectory = "Audio";
    static constexpr const char* kReverbDebugSubdirectory = "Reverberation Effect";
    static constexpr const char* kPlateHitEvent = "FX/Common/Plate/PlateHit";
    // The event of each slot: in the car's folder ("FX/Cars/<bank>/" + name) or a full path.
    struct SlotEvent {
        bool bCarFolder;
        const char* pName;
    };
    static const SlotEvent kSlotEvents[kEventCount];
    // Frames the level load waits for the car's bank before it goes on without its sounds.
    static constexpr int kBankWaitFrames = 300;

    QorVehicleSnd(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorVehicleSnd() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Starts loading the car's bank, "DATA:/SOUNDS/" + "Bank Name" + ".bank".
    void LoadResources(Brenmor::GameServices::CreationDesc& desc, Brenmor::Core::SerializationContext& context) override;
    // Loads the bank when nothing has yet (the engine has no resource pass for components),
    // and takes the events from it when it is already loaded.
    int Start(Brenmor::Game::GameContext& context) override;
    // Takes the events from the bank once it has loaded, then runs the co-driver's voice.
    int Manage(Brenmor::Game::GameContext& context) override;
    // Silences the co-driver mid-word, releases the car's sounds and gives the vehicle bus
    // its normal speed and volume back.
    int Stop(Brenmor::Game::GameContext& context) override;
    // Holds the level load while the car's bank loads, at most kBankWaitFrames calls; a bank
    // that fails or takes longer is logged and the car goes on silent (its events are taken
    // on the first frame the bank is there).
    int UpdateTillReady(Brenmor::Game::GameContext& context, float& fProgress, bool& bReady) override;
    // Not while a replay plays: the replayed record is the car's sound then.
    void UpdateSoundValues() override;
    // The camera wind of the followed car: its speed, the camera kind and the reverberation.
    void UpdateCameraSpeed() override;
    int32_t GetSurfaceEvent(uint32_t uMaterialFlags) const override;
    // Splashing while in water, scraping while the body scrapes (Manage runs both).
    void UpdateWaterSound();
    void UpdateScrapeSound();
    // The profile's vehicle volume as a bus factor (1 without a profile).
    static float GetProfileVehicleVolume();
    // "Intensity" of the scrape at a forward speed (m/s): 0 at rest or reversing, 1 from 120 km/h.
    static float GetScrapeIntensity(float fForwardSpeed);

    // Looks up the events this car plays: the 26 slots and the four impacts. A missing
    // event leaves its slot 0 and that sound silent. Does nothing once done.
    void ResolveEvents();
    // The tree echo's tuning in the debug menu ("Audio" / "Reverberation Effect"), bound to
    // this car; the last car started owns the entries, and only their owner takes them away.
    void AddReverbDebugEntries();
    void RemoveReverbDebugEntries();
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
    // Road wetness of the weather, 0 dry to 1; stays dry on levels without weather.
    float m_fRoadWetness = 0.f;
    int m_iBankWaitFrames = 0;          // loading frames spent waiting for the bank
    bool m_bBankGivenUp = false;        // the load went on without the bank
    // Records the sound feed's values and gives them back during a replay.
    QorVehicleSndReplayElement m_replayElement{*this};
};
