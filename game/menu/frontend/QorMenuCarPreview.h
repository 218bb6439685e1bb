#pragma once
// The car standing in the menu scenes: the car of the team the player is choosing, in its
// livery, with the setup the player picked. It loads the car in the background (a loading
// animation turns where the car will stand meanwhile), puts it on the level's actor
// "Car_Position", makes it intangible, fits its tyres and setup, lights its light pod for
// night stages, shows it only under the shallow menus and replaces it when another car is
// asked for. Cars that cannot be shown get a text in their place.
//
// Not a component: an owner (the front end, the rally school, the motor home) constructs
// one, calls PostUpdate every frame and destroys it with itself. The menus that choose a
// car write their requests (RequestCar, RequestSetup, the flags); PostUpdate turns them
// into scene changes, each a timed event of the script-event manager that runs at the
// start of the next frame, never inside the update itself.
#include <cstdint>
#include <memory>

#include "game/common/QorMemberCallback.h"
#include "game/profile/QorCarSetup.h"
#include "game/vehicle/QorCarLoader.h"
#include "game/vehicle/QorLiveryInfo.h"
#include "platform/core/Intrusive.h"

namespace Brenmor::Graphics {
class FlashRenderer;
class HudList3D;
class HudTextLabel;
} // namespace Brenmor::Graphics
namespace Brenmor::GameServices {
class Actor;
}

class QorMenuCarPreview {
public:
    static constexpr const char* kCarPositionName = "Car_Position";
    static constexpr const char* kListName = "Car PAC Loader";
    static constexpr const char* kLoadingScene = "DATA:/GUI_QOR5/Flash/PARTAGES/ELEMENT_CHARGEMENT.FLS";
    static constexpr const char* kLoadingLabel = "idle";
    static constexpr const char* kUnavailableFont = "DATA:/FONTS/QOR_Clean_Bold.FNT";
    static constexpr const char* kUnavailableNode = "UnavailableText";
    static constexpr const char* kUnavailableText = "UNAVAILABLE_CONTENT";
    static constexpr float kUnavailableTextHeight = 48.f; // HUD units
    static constexpr int kListProjectionMode = 2;
    static constexpr int kMaxVisibleDepthLevel = 2; // deeper menus (the garage...) hide the car
    static constexpr float kIntangibleTime = 20.f;  // s the car passes through everything
    static constexpr uint8_t kMaxSetupLevel = 8;
    static constexpr uint8_t kTyreTypeCount = 3;

    QorMenuCarPreview();
    // Takes the list off the HUD, lets go of the car (actor and archives); steps still
    // scheduled and a load still under way find the preview gone and do nothing.
    ~QorMenuCarPreview();
    QorMenuCarPreview(const QorMenuCarPreview&) = delete;
    QorMenuCarPreview& operator=(const QorMenuCarPreview&) = delete;

    // Starts showing the car at once (the owners call it once when they open). Nothing
    // while the unavailable text is shown.
    void SetCar(const QorLiveryInfo& car);
    // The frame's update: visibility by the top menu, stopping a hidden car, and the
    // scheduled steps that follow the requests. Always 0.
    int PostUpdate();
    // Puts the unavailable text where the car would stand (the car, if any, goes) and
    // freezes the preview until an owner asks for a car again.
    void ShowUnavailable();

    // Requests of the menus. A car: the car and crew to show (an empty one, without car
    // data, asks for none); it also lifts the unavailable text. A setup: the block to fit
    // the car with, applied once.
    void RequestCar(const QorLiveryInfo& car);
    void RequestSetup(const QorCarSetup& setup);

    // Scheduled steps (public for the owners' tests; each also runs from a timed event).
    // Builds the loaded car's actor, not yet started.
    void CreateCarActor();
    // Stops and destroys the car's actor.
    void DestroyCarActor();
    // Lets go of the current car's archives (nothing when none).
    void ReleaseCurrentCar();
    // Places the built car on "Car_Position", starts it, makes it intangible and sets it up.
    void OnCarReady();
    void PlaceCar();
    // Fits the tyres and the setup block's sliders; nothing for a block with a level above
    // 8 or no tyre type, or while the car is not running.
    void ApplySetup();
    // In a career race, the contract car's damage and wear.
    void ApplyCareerCarState();

    // The car's actor (null when none, or when the level took it down).
    Brenmor::GameServices::Actor* GetCarActor() const;
    const QorLiveryInfo& GetCurrentCar() const { return m_currentCar; }
    const QorLiveryInfo& GetPendingCar() const { return m_pendingCar; }
    const QorCarSetup& GetSetup() const { return m_setup; }
    bool IsSetupApplied() const { return m_bSetupApplied; }
    bool IsReady() const { return m_bReady; }
    bool IsUnavailable() const { return m_bUnavailable; }
    Brenmor::Graphics::HudList3D* GetList() const { return m_pList.Get(); }
    Brenmor::Graphics::FlashRenderer* GetLoadingAnimation() const { return m_pLoadingAnimation.Get(); }
    Brenmor::Graphics::HudTextLabel* GetUnavailableLabel() const { return m_pUnavailableLabel.Get(); }
    const QorCarLoader& GetCarLoader() const { return *m_pCarLoader; }

    bool m_bNight = false;               // light pod on: a night stage
    bool m_bAutomaticVisibility = true;  // off: the owner drives m_bVisible itself
    bool m_bVisible = false;             // the car and the list are shown

private:
    // Runs the member at the start of the next frame, unless the preview is gone by then.
    void Schedule(void (QorMenuCarPreview::*pStep)());
    // SetCar with the request as it stands when the step runs.
    void SetRequestedCar();
    // Whether the setup block may be applied to the running car now.
    bool CanApplySetup() const;
    // Stops the loading animation, unloads the current car and forgets it.
    void UnloadCurrentCar();

    QorLifeToken m_pLife = QorMakeLifeToken(); // first made, last gone: guards every callback
    Brenmor::StrongPtr<Brenmor::Graphics::FlashRenderer> m_pLoadingAnimation;
    Brenmor::StrongPtr<Brenmor::Graphics::HudTextLabel> m_pUnavailableLabel;
    Brenmor::StrongPtr<Brenmor::Graphics::HudList3D> m_pList;
    Brenmor::CallbackPtr m_pOnCarLoaded;
    QorLiveryInfo m_currentCar;
    QorLiveryInfo m_pendingCar;
    // By UID, never by address: the level may destroy the actor before the preview goes.
    unsigned long m_uCarActorUID = 0;
    bool m_bSetupApplied = false;
    QorCarSetup m_setup; // no tyre, every level in the middle
    bool m_bReady = false;
    std::unique_ptr<QorCarLoader> m_pCarLoader;
    bool m_bUnavailable = false;
};
