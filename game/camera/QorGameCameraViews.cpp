/*
 * Reads a car's mounted cameras from its Lua views file and keeps track of the one in use.
 * PostObjectInit loads the file through the sandbox into a temporary global, copies the elements
 * into m_views and moves the special views forward; that final order is the one SelectNextView
 * steps through. m_iCurrentView links the selecting methods with the getters: they set an index,
 * and GetCurrentEntry turns it into an entry or null. Which views a step may offer also depends on
 * the replay director and the content locks, asked at each step.
 */
#include "game/camera/QorGameCameraViews.h"

#include "game/app/QorContentLockManager.h"
#include "game/camera/QorScenaricCameraMgr.h"
#include "game/hud/QorLuaFieldReaders.h"
#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/files/VirtualPath.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"
#include "platform/object/MemberMap.h"

#include <utility>

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorGameCameraViews, "QorGameCameraViews", Brenmor::GameServices::Component)

namespace {

// Where the special views go: Bonnet first, then Bumper, then Cockpit; -1 for the others.
int WantedPosition(int iView)
{
    switch (iView) {
    case QorGameCameraViewId::Bonnet:
        return 0;
    case QorGameCameraViewId::Bumper:
        return 1;
    case QorGameCameraViewId::Cockpit:
        return 2;
    default:
        return -1;
    }
}

// The view among Follow..Top whose name is the camera's name; eGameCameraUndef for none.
QorGameCameraViewId ViewFromName(const std::string& sName)
{
    // The loop needs Follow to Top to be consecutive values. The match is exact, so a name in
    // another case yields eGameCameraUndef, and SelectNextView passes over such an entry.
    for (int i = QorGameCameraViewId::Follow; i <= QorGameCameraViewId::Top; ++i) {
        const QorGameCameraViewId view(i);
        if (sName == view.GetName())
            return view;
    }
    return QorGameCameraViewId(QorGameCameraViewId::eGameCameraUndef);
}

// One element of "GameViewCameras"; the name of the first missing required key, or null.
const char* ReadView(const Core::LuaObject& element, QorGameCameraViews::View& view)
{
    // Reading stops at the first required key that is missing or of the wrong kind, and its name
    // goes back to the caller for the log.
    if (!LuaTryGetString(element.GetByName("CameraName"), view.sCameraName))
        return "CameraName";
    if (!LuaTryGetNumber(element.GetByName("FovMin"), view.fFovMin))
        return "FovMin";
    if (!LuaTryGetNumber(element.GetByName("FovMax"), view.fFovMax))
        return "FovMax";
    if (!LuaTryGetNumber(element.GetByName("NearClip"), view.fNearClip))
        return "NearClip";
    if (!LuaTryGetVector3(element.GetByName("PositionOffset"), view.positionOffset))
        return "PositionOffset";
    if (!LuaTryGetVector3(element.GetByName("TargetOffset"), view.targetOffset))
        return "TargetOffset";
    if (!LuaTryGetBoolean(element.GetByName("InvertEngineSoundDir"), view.bInvertEngineSoundDir))
        return "InvertEngineSoundDir";
    // optional: a missing or mistyped key keeps the default
    LuaTryGetNumber(element.GetByName("FrontFovMin"), view.fFrontFovMin);
    LuaTryGetNumber(element.GetByName("FrontFovMax"), view.fFrontFovMax);
    LuaTryGetNumber(element.GetByName("FrontNearClip"), view.fFrontNearClip);
    LuaTryGetNumber(element.GetByName("FrontFarClip"), view.fFrontFarClip);
    LuaTryGetBoolean(element.GetByName("EnableFrontPass"), view.bEnableFrontPass);
    // a vector with too few numbers may have written some of its components: keep the default whole
    const std::pair<const char*, Math::Vector3 QorGameCameraViews::View::*> optionalVectors[] = {
        {"PositionOffsetMin", &QorGameCameraViews::View::positionOffsetMin},
        {"PositionOffsetMedium", &QorGameCameraViews::View::positionOffsetMedium},
        {"PositionOffsetMax", &QorGameCameraViews::View::positionOffsetMax},
        {"TargetOffsetMin", &QorGameCameraViews::View::targetOffsetMin},
        {"TargetOffsetMedium", &QorGameCameraViews::View::targetOffsetMedium},
        {"TargetOffsetMax", &QorGameCameraViews::View::targetOffsetMax},
    };
    for (const auto& [pKey, pMember] : optionalVectors) {
        Math::Vector3 value = view.*pMember;
        if (LuaTryGetVector3(element.GetByName(pKey), value))
            view.*pMember = value;
    }
    view.view = ViewFromName(view.sCameraName);
    return nullptr;
}

// Replay positions are offered only while the replay director films the car.
bool IsDirectorActive()
{
    const QorScenaricCameraMgr* pDirector = QorScenaricCameraMgr::s_pSingletonInstance;
    return pDirector && pDirector->IsActive();
}

// The cockpit can be switched off by the content-availability settings.
bool IsCockpitLocked()
{
    const QorContentLockManager* pLocks = QorContentLockManager::s_pInstance;
    // Without a lock manager or valid settings the cockpit counts as available.
    return pLocks && pLocks->IsSettingsValid() && !pLocks->IsCockpitViewEnabled();
}

} // namespace

QorGameCameraViews::QorGameCameraViews(Brenmor::GameServices::Actor& owner, Brenmor::GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

QorGameCameraViews::~QorGameCameraViews() = default;

void QorGameCameraViews::RegisterMembers()
{
    Brenmor::Core::MemberTable<QorGameCameraViews> t;
    // The rows are added once; later calls find the table filled.
    if (!t.IsNew())
        return;
    t.Field("Cameras File", &QorGameCameraViews::m_sCamerasFile);
}

int QorGameCameraViews::PostObjectInit(Brenmor::GameServices::CreationDesc& desc)
{
    if (const int iResult = Component::PostObjectInit(desc))
        return iResult;
    if (Game::GameContext::s_pInstance && Game::GameContext::s_pInstance->IsComponentSkip())
        return 0;
    return LoadCamerasFile();
}

int QorGameCameraViews::LoadCamerasFile()
{
    if (m_sCamerasFile.empty())
        return 0;
    Core::LuaScript* pLua = Core::LuaScript::GetInstance();
    Core::LuaState* pState = pLua->GetLuaState();
    // a table left by an earlier failed read must not mix into this one
    pState->GetGlobals().SetNil(kTempNamespace);
    // users edit this file: it runs as data only, with bounded time and memory
    // (the sandbox logs why a file does not run)
    if (const int iResult = Core::LuaSandbox::RunFileIntoNamespace(Core::VirtualPath(m_sCamerasFile), kTempNamespace))
        return iResult;
    const Core::LuaObject temp = pState->GetGlobal(kTempNamespace);
    const Core::LuaObject cameras = temp.GetByName("GameViewCameras");
    if (!cameras.IsTable()) {
        QMU_LOG(Core::LOG_ERROR, 0, "Camera views file %s: GameViewCameras is missing or not a table",
                m_sCamerasFile.c_str());
        return kErrorMissingKey;
    }
    // Starting from default views gives the optional keys their fallback. The count sizes the
    // list, and the loop below stops at whichever ends first, the table or the list, so no write
    // goes past the end.
    m_views.assign(static_cast<size_t>(cameras.GetTableCount()), View());
    size_t uEntry = 0;
    for (Core::LuaTableIterator it(cameras); it && uEntry < m_views.size(); it.Next(), ++uEntry) {
        if (const char* pMissing = ReadView(it.GetValue(), m_views[uEntry])) {
            QMU_LOG(Core::LOG_ERROR, 0, "Camera views file %s: camera %u has no valid %s", m_sCamerasFile.c_str(),
                    static_cast<unsigned>(uEntry + 1), pMissing);
            // The views read so far stay in m_views and the rest keep their defaults; the
            // temporary global is cleared by the next load.
            return kErrorMissingKey;
        }
    }
    pState->GetGlobals().SetNil(kTempNamespace);
    ReorderSpecialViews(m_views);
    return 0;
}

void QorGameCameraViews::ReorderSpecialViews(std::vector<View>& views)
{
    int iSwaps = 0;
    // One pass swaps a special view straight into its place, and the entry it displaces takes the
    // place it left. With Top, Cockpit, Bumper, Bonnet, step 1 swaps Cockpit with Bumper and step
    // 3 swaps Bonnet with Top, giving Bonnet, Bumper, Cockpit, Top after two swaps. A place beyond
    // the end of a short list is skipped: with two entries, Cockpit has no place 2 to go to.
    for (size_t i = 0; i < views.size() && iSwaps < 4; ++i) {
        const int iWanted = WantedPosition(views[i].view.GetIntValue());
        if (iWanted < 0 || static_cast<size_t>(iWanted) == i || static_cast<size_t>(iWanted) >= views.size())
            continue;
        std::swap(views[i], views[static_cast<size_t>(iWanted)]);
        ++iSwaps;
    }
}

int QorGameCameraViews::Start(Brenmor::Game::GameContext& context)
{
    if (!context.IsComponentSkip())
        m_iCurrentView = -1;
    return 0;
}

int QorGameCameraViews::SelectNextView()
{
    if (m_views.empty())
        return QorGameCameraViewId::eGameCameraUndef;
    const int iCount = static_cast<int>(m_views.size());
    // Each turn advances the index, so skipped views cannot loop for ever: the end of the list is
    // reached and Follow returned. With three selectable views the calls give entries 0, 1, 2,
    // then Follow with index -1, then 0 again.
    for (;;) {
        // an index moved by hand past the list starts over from the first view
        m_iCurrentView = m_iCurrentView < -1 || m_iCurrentView >= iCount ? 0 : m_iCurrentView + 1;
        if (m_iCurrentView == iCount) {
            m_iCurrentView = -1;
            return QorGameCameraViewId::Follow;
        }
        const int iView = m_views[static_cast<size_t>(m_iCurrentView)].view.GetIntValue();
        // Relies on EquipName to Top being consecutive values in the enum.
        const bool bReplayPosition = iView >= QorGameCameraViewId::EquipName && iView <= QorGameCameraViewId::Top;
        if ((bReplayPosition && !IsDirectorActive()) || (iView == QorGameCameraViewId::Cockpit && IsCockpitLocked()) ||
            iView == QorGameCameraViewId::eGameCameraUndef)
            continue;
        return iView;
    }
}

int QorGameCameraViews::SelectViewById(int iView)
{
    if (m_views.empty())
        return 0;
    // Cleared first, so an id that no entry has leaves the chase camera current. The first of
    // several equal entries wins. The count returned is the same whether or not the id was found.
    m_iCurrentView = -1;
    for (size_t i = 0; i < m_views.size(); ++i)
        if (m_views[i].view.GetIntValue() == iView) {
            m_iCurrentView = static_cast<int>(i);
            break;
        }
    return static_cast<int>(m_views.size());
}

int QorGameCameraViews::GetCurrentViewId() const
{
    const View* pEntry = GetCurrentEntry();
    return pEntry ? pEntry->view.GetIntValue() : static_cast<int>(QorGameCameraViewId::eGameCameraUndef);
}

const QorGameCameraViews::View* QorGameCameraViews::GetCurrentEntry() const
{
    // m_iCurrentView is public and a load does not reset it, so both ends are checked here. The
    // pointer returned points into m_views and holds until that list changes.
    if (m_iCurrentView < 0 || m_iCurrentView >= static_cast<int>(m_views.size()))
        return nullptr;
    return &m_views[static_cast<size_t>(m_iCurrentView)];
}
