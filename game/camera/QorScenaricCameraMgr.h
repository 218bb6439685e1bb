#pragma once
// The replay and spectator director: cuts between the trackside scenaric cameras (children
// of its actor) and randomly chosen car-mounted views. One per level.
#include <map>
#include <vector>

#include "game/enums/QorMenuEnums.h"
#include "platform/math/Random.h"
#include "platform/object/Component.h"
#include "platform/object/ValueTypes.h"

class Va2ScenaricCamera;
class Va2ScenaricFollowCameraMode;
class QorGameCameraViews;

class QorScenaricCameraMgr : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorScenaricCameraMgr, Brenmor::GameServices::Component)

public:
    static QorScenaricCameraMgr* s_pSingletonInstance;

    QorScenaricCameraMgr(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorScenaricCameraMgr() override;

    // Subscribes to the frame; the manual choices and the TV views by key, the TV order.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // The trackside cameras among the actor's children; the "ScenaricFollow" mode.
    int Start(Brenmor::Game::GameContext& context) override;
    // In automatic mode: the director's cut, then the TV view's clock.
    int Manage(Brenmor::Game::GameContext& context) override;
    int Stop(Brenmor::Game::GameContext& context) override;

    // On while a replay plays or a player spectates: the director films the followed car.
    void SetActive(bool bActive);
    bool IsActive() const { return m_bActive; }
    // The replay menu's camera button: automatic, Bumper, Bonnet, Cockpit, chase, chase.
    void CycleCamera();
    // The next TV view of the shuffled order (a new order after the last), held for a random
    // time between MinTimeRandom and MaxTimeRandom, on the chase mode.
    void NextTvView();

    bool m_bActive = false;                       // replays or spectating are running
    std::vector<Va2ScenaricCamera*> m_cameras;    // found among the actor's children at start
    std::vector<int> m_tvOrder{0, 1, 2, 3, 4, 5, 6, 7}; // keys of the TV views, shuffled
    Va2ScenaricFollowCameraMode* m_pFollowMode = nullptr; // the "ScenaricFollow" mode, looked up on use
    // Views of the followed car, held by the component's handle: the car may go (a network
    // player leaving) while the director still runs.
    uint32_t m_uCarViewsHandle = 0;
    bool m_bAutomatic = true;                     // director mode
    bool m_bStarted = false;
    int m_iChoice = -1;                           // manual choice 0..5
    int m_iTvKey = -1;                            // -1 while a scenaric camera is shown
    int m_iTvPosition = -1;
    float MinTimeRandom = 5.f;                    // s, range of the random time on a TV view
    float MaxTimeRandom = 10.f;
    float m_fElapsed = 0.f;                       // s on the current TV view
    float m_fHoldTime = 0.f;                      // s the current TV view stays
    float m_fScenaricFov = 0.f;                   // degrees
    int m_iZoomStyle = 0;
    std::map<int, int> m_choiceViews;             // manual choice -> QorGameCameraViewId value
    std::map<int, int> m_tvViews;                 // TV key -> QorGameCameraViewId value
    // Zoom styles and shuffles: a source of the director's own, seeded from the engine's
    // source when the level makes it, so that a run's seed gives the same film.
    Brenmor::Math::Random m_random;

private:
    // Cuts to the trackside camera whose range holds the followed car, zooms it, or leaves
    // it for a TV view once the car has passed.
    void RunDirector(float fSeconds);
    // The car view of the current choice (automatic: the TV key's) on the followed car.
    void ApplyView();
    // The followed car's views while that component lives, else null.
    QorGameCameraViews* CarViews() const;
    // Fisher-Yates over m_tvOrder with m_random.
    void ShuffleTvOrder();
    // The camera-mode manager's "ScenaricFollow" mode, refreshed on every use (the manager
    // makes and destroys its modes at its own start and stop).
    Va2ScenaricFollowCameraMode* FollowMode();
};

// Editor aid: an actor placed where a car-mounted camera should be; it computes the
// offsets to write into the car's views file.
class QorCameraTargetOffsetTool : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorCameraTargetOffsetTool, Brenmor::GameServices::Component)

public:
    QorCameraTargetOffsetTool(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorCameraTargetOffsetTool() override;

    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Writes the offsets of the tool's place and aim in the car's frame.
    int Manage(Brenmor::Game::GameContext& context) override;

    Brenmor::Math::Vector3 m_positionOffset; // car frame, m
    Brenmor::Math::Vector3 m_targetOffset;
    // the pair last logged (the log shows each new pair once)
    Brenmor::Math::Vector3 m_loggedPositionOffset{1e30f, 0.f, 0.f};
    Brenmor::Math::Vector3 m_loggedTargetOffset;
    Brenmor::GameServices::EntityProperty m_vehicle; // the car whose camera is tuned
};
