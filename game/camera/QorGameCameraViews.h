#pragma once
// The cameras mounted on one car (bumper, bonnet, cockpit, replay positions), read from the
// car's views file, and which of them is current (-1: the chase camera).
#include <string>
#include <vector>

#include "game/enums/QorMenuEnums.h"
#include "platform/math/Vector.h"
#include "platform/object/Component.h"

class QorGameCameraViews : public Brenmor::GameServices::Component {
    QMU_DECLARE_COMPONENT(QorGameCameraViews, Brenmor::GameServices::Component)

public:
    // One camera of the views file (angles in degrees, distances in metres, offsets in the
    // car's frame).
    struct View {
        std::string sCameraName;
        float fFovMin = 90.f;
        float fFovMax = 90.f;
        float fNearClip = 1.f;
        float fFrontFovMin = 90.f;
        float fFrontFovMax = 90.f;
        float fFrontNearClip = 1.f;
        float fFrontFarClip = 1.f;
        Brenmor::Math::Vector3 positionOffset;
        Brenmor::Math::Vector3 positionOffsetMax;
        Brenmor::Math::Vector3 positionOffsetMin;
        Brenmor::Math::Vector3 positionOffsetMedium;
        Brenmor::Math::Vector3 targetOffset;
        Brenmor::Math::Vector3 targetOffsetMin;
        Brenmor::Math::Vector3 targetOffsetMedium;
        Brenmor::Math::Vector3 targetOffsetMax;
        bool bInvertEngineSoundDir = false;
        bool bEnableFrontPass = false;
        QorGameCameraViewId view{QorGameCameraViewId::eGameCameraUndef};
    };

    static constexpr const char* kDefaultCamerasFile = "DATA:/TUNING/Car/Volkswagen_Polo_Qor_2014/GameViewCameras.cfg";
    // The global the views file runs into while it is read.
    static constexpr const char* kTempNamespace = "TempQorGameCameraViews";
    // An element without one of its required keys (or with one of the wrong kind).
    static constexpr int kErrorMissingKey = 0x10002;

    QorGameCameraViews(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc);
    ~QorGameCameraViews() override;

    // Loads the views file (not in edit mode): the Lua script's "GameViewCameras" array;
    // the script's error, or 0x10002 for an element missing a required key.
    int PostObjectInit(Brenmor::GameServices::CreationDesc& desc) override;
    // Outside edit mode the chase camera is shown (no current view).
    int Start(Brenmor::Game::GameContext& context) override;

    // Steps to the next selectable view; Follow after the last one (no current view),
    // eGameCameraUndef without views. Replay positions are offered only while the replay
    // director is active, the cockpit only when it is not locked.
    int SelectNextView();
    // The first entry of that view becomes current (-1 when none); the number of entries.
    int SelectViewById(int iView);
    // The current entry's view, eGameCameraUndef without one.
    int GetCurrentViewId() const;
    const View* GetCurrentEntry() const;

    // Reads "Cameras File" into the entries (what PostObjectInit does outside edit mode):
    // 0, the file's error (missing, not Lua, failing or looping) or kErrorMissingKey.
    int LoadCamerasFile();
    // Bonnet, Bumper and Cockpit move to the first three places (at most four swaps).
    static void ReorderSpecialViews(std::vector<View>& views);

    std::string m_sCamerasFile = kDefaultCamerasFile; // set from the car's data
    std::vector<View> m_views;
    int m_iCurrentView = -1; // index into m_views, -1 for the chase camera
};
