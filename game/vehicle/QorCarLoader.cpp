/*
 * Loads a car in two archives, the car's own and one for its dirt, bakes the livery onto the body
 * texture and tells the requester once when all is done. LoadCar starts the work, and the three
 * completion callbacks each clear their pending flag and meet in CallbackIfReady, whichever comes
 * last. A null car in the stored request means no request is active, which is how late callbacks
 * are turned away. Archives kept on request move to a purge list when loaded and stay mounted
 * until PurgeUnloadedPacs.
 */
#include "game/vehicle/QorCarLoader.h"

#include <cstdio>

#include "game/app/QorGameEngine.h"
#include "game/enums/QorVehicleEnums.h"
#include "game/enums/QorWeatherEnums.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/CarData.h"
#include "game/vehicle/QorLiveryManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/engine/PACLoader.h"
#include "platform/render/TextureBaker.h"
#include "platform/render/VideoDevice.h"

using Brenmor::Game::PACLoader;

// Calls one member of its loader; the loader cuts the link when it goes, so an engine
// facility still holding the callback calls nobody.
class QorCarLoader::LoaderCallback : public Brenmor::CallbackBase {
public:
    LoaderCallback(QorCarLoader* pLoader, void (QorCarLoader::*pMember)()) : m_pLoader(pLoader), m_pMember(pMember) {}
    size_t SizeOf() const override { return sizeof(LoaderCallback); }
    int Invoke() override
    {
        // After Detach the call still succeeds but does nothing.
        if (m_pLoader)
            (m_pLoader->*m_pMember)();
        return 0;
    }
    void Detach() { m_pLoader = nullptr; }

private:
    QorCarLoader* m_pLoader; // not owned; null once the loader is gone
    void (QorCarLoader::*m_pMember)();
};

// The three callbacks are made once and reused for every request, so UnloadCar can hand PACLoader
// the very object a load was started with.
QorCarLoader::QorCarLoader()
    : m_pOnLiveryBaked(new LoaderCallback(this, &QorCarLoader::OnLiveryBaked)),
      m_pOnCarPacLoaded(new LoaderCallback(this, &QorCarLoader::OnCarPacLoaded)),
      m_pOnDirtPacLoaded(new LoaderCallback(this, &QorCarLoader::OnDirtPacLoaded))
{
    // Room for the two archives of eight cars; the list can still grow past it.
    m_vPacsToPurge.reserve(16);
}

QorCarLoader::~QorCarLoader()
{
    UnloadCar();
    PurgeUnloadedPacs(); // kept archives would otherwise stay mounted for good
    m_pOnLiveryBaked->Detach();
    m_pOnCarPacLoaded->Detach();
    m_pOnDirtPacLoaded->Detach();
}

// Empty before the first request and after an unload or a failure, since each of these leaves no
// car.
std::string QorCarLoader::GetCurrentCar() const { return m_request.pCar ? m_request.pCar->GetName().c_str() : ""; }

// Mud is the default without a race or rally. Strong precipitation turns every other type into mud
// except snow, which stays snow.
std::string QorCarLoader::GetDirtArchivePath(const CarData& car)
{
    int eDirt = QorDirtType::MUD;
    if (const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance) {
        if (const RallyData* pRally = pRaceManager->GetCurrentRallyData())
            eDirt = pRally->m_eDirtType;
        if (eDirt != QorDirtType::SNOW && pRaceManager->m_Weather == QorWeather::StrongPrecipitations)
            eDirt = QorDirtType::MUD;
    }
    QorDirtType dirt;
    dirt.SetValue(eDirt);
    // Checked before GetName is used for the path, so a bad value in the rally's data ends as mud.
    if (!dirt.CheckEnumIsValid())
        dirt.SetValue(QorDirtType::MUD);
    char acPath[512];
    std::snprintf(acPath, sizeof(acPath), kDirtArchiveFormat, car.m_sDirtPac.c_str(), dirt.GetName());
    return acPath;
}

// The return value is 0 on success and failure alike: the outcome shows in the state, and onReady
// is invoked for a failure too. The request's car is kept by pointer, so it has to outlive the
// request.
int QorCarLoader::LoadCar(const QorLiveryInfo& request, const Brenmor::CallbackPtr& onReady, bool bDeferLivery,
                          bool bKeepArchives)
{
    // Must come before the members below are set: it unloads the former request by that request's
    // own keep flag, and it clears the stored callback, so the former requester is not called.
    UnloadCar();
    m_bKeepArchives = bKeepArchives;
    m_pOnReady = onReady;
    m_request = request;
    m_fLoadStartTime = Brenmor::Core::GetClock()->GetCurrentClock();
    m_bDeferLivery = bDeferLivery;
    m_bCarPacRequested = m_bDirtPacRequested = false;
    m_bCarPacPending = m_bDirtPacPending = false;
    m_pBodyTexture = nullptr;
    if (!m_request.pCar) {
        // nobody would ever call back: the requester hears of it now
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCarLoader::LoadCar", "No car to load: the request names none");
        Fail();
        return 0;
    }
    const CarData& car = *m_request.pCar;
    // Stored because UnloadCar needs the same path later, when the race's weather or rally may
    // already be another.
    m_sDirtPacPath = GetDirtArchivePath(car);
    // Both archives are checked before either is requested, so a failure here leaves nothing to
    // unload.
    for (const std::string* pPath : {&car.m_sCustomPacName, static_cast<const std::string*>(&m_sDirtPacPath)}) {
        if (!PACLoader::Exists(pPath->c_str())) {
            // a missing archive would load empty: a car without model or textures
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCarLoader::LoadCar", "Archive %s of car %s not found",
                       pPath->c_str(), car.GetName().c_str());
            Fail();
            return 0;
        }
    }
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorCarLoader::LoadCar", "Loading car %s", car.m_sCustomPacName.c_str());
    m_eState = State::Loading;
    m_sPendingBodyTexture = car.m_sBodyTexture;
    // Both flags are raised before the first load. If the car archive completes inside its
    // LoadCustomPac call, the dirt flag keeps CallbackIfReady from reporting a car that is only
    // half there.
    m_bCarPacPending = true;
    m_bDirtPacPending = true;
    m_bCarPacRequested = true;
    const Brenmor::Game::PacLoaderCallback perResource{&QorCarLoader::OnCarPacResource, this};
    PACLoader::LoadCustomPac(car.m_sCustomPacName.c_str(), nullptr, Brenmor::CallbackPtr(m_pOnCarPacLoaded.Get()),
                             &perResource);
    // The car archive may already have been there and completed the request's first half;
    // a callback inside it may even have replaced the request.
    if (m_request.pCar != &car)
        return 0;
    // Set only now, so an UnloadCar made from a callback of the first load does not unload a dirt
    // archive that was not yet requested.
    m_bDirtPacRequested = true;
    PACLoader::LoadCustomPac(m_sDirtPacPath.c_str(), nullptr, Brenmor::CallbackPtr(m_pOnDirtPacLoaded.Get()));
    return 0;
}

// Drops the request before telling the requester, who then finds the state Failed and no current
// car.
void QorCarLoader::Fail()
{
    m_eState = State::Failed;
    m_request.pCar = nullptr;
    m_sPendingBodyTexture.clear();
    // Taken out of the member first, because the callback may call LoadCar and store a new one
    // there.
    const Brenmor::CallbackPtr onReady = m_pOnReady;
    m_pOnReady = nullptr;
    Brenmor::InvokeCallback(onReady);
}

// Called for the car archive's resources while it loads, and acts only on the one whose identifier
// is the awaited body texture.
void QorCarLoader::OnCarPacResource(const Brenmor::Game::PacResourceEntry& entry, bool bLoaded, void* pUser)
{
    QorCarLoader* pLoader = static_cast<QorCarLoader*>(pUser);
    if (!pLoader || !bLoaded || !pLoader->m_request.pCar || pLoader->m_sPendingBodyTexture.empty() ||
        entry.sIdentifier != pLoader->m_sPendingBodyTexture)
        return;
    Brenmor::Graphics::TexturePtr pTexture;
    if (Brenmor::Graphics::GetTextureManager()->Load(entry.sPath.c_str(), pTexture) != 0 || !pTexture) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorCarLoader::OnCarPacResource",
                   "Body texture %s of car %s cannot be read", entry.sPath.c_str(), pLoader->GetCurrentCar().c_str());
        // The awaited name stays set, so without a deferred livery OnCarPacLoaded still calls
        // ApplyLivery, and the car goes on loading without its livery.
        return;
    }
    // Kept even when the livery is deferred, as a later ApplyLivery needs it.
    pLoader->m_pBodyTexture = pTexture;
    if (!pLoader->m_bDeferLivery)
        pLoader->ApplyLivery(pLoader->m_request);
}

int QorCarLoader::ApplyLivery(const QorLiveryInfo& request)
{
    // Copied because the body texture is filled in below, and the argument may be the loader's own
    // stored request.
    QorLiveryInfo copy = request;
    QorLiveryManager* pLiveries = g_pQorGameEngine ? g_pQorGameEngine->GetLiveryManager() : nullptr;
    if (!pLiveries || !copy.pCar)
        return 0;
    const CarData& car = *copy.pCar;
    // Tells OnCarPacLoaded that the livery has been dealt with; otherwise it would apply it a
    // second time.
    m_sPendingBodyTexture.clear();
    // The body texture is the one the car's archive brought; another car's is not loaded.
    if (!m_pBodyTexture || copy.pCar != m_request.pCar) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorCarLoader::ApplyLivery", "Livery texture %s not found for car %s",
                   car.m_sBodyTexture.c_str(), car.GetName().c_str());
        return 0;
    }
    if (m_iBakeId != -1) {
        // a newer bake replaces one still running, whose end must not end this one
        Brenmor::Graphics::TextureBaker::GetInstance()->Cancel(m_iBakeId);
        m_iBakeId = -1;
        m_bBakePending = false;
    }
    copy.pBodyTexture = m_pBodyTexture;
    // An id of -1 means no bake is running, so there is nothing to wait for or cancel.
    m_iBakeId = pLiveries->Generate(copy, car.GetName().c_str(), Brenmor::CallbackPtr(m_pOnLiveryBaked.Get()));
    // Under Direct3D 9 the body texture may be lost until the bake is done, so the car is
    // ready only then; other versions show the plain texture meanwhile.
    if (m_iBakeId != -1 && Brenmor::Graphics::VideoDevice::GetInstance()->GetDirectXVersion() == 9)
        m_bBakePending = true;
    return 0;
}

void QorCarLoader::OnCarPacLoaded()
{
    m_bCarPacPending = false;
    // an archive without the body texture: say so rather than show a car without livery silently
    if (!m_sPendingBodyTexture.empty() && !m_bDeferLivery && m_request.pCar)
        ApplyLivery(m_request);
    // Remembered because CallbackIfReady may run the requester's callback, which can unload this
    // car or load another. The archive is listed for purging only if the same car is still
    // requested afterwards.
    const CarData* pCar = m_request.pCar;
    CallbackIfReady();
    if (m_bKeepArchives && pCar && m_request.pCar == pCar)
        m_vPacsToPurge.push_back(pCar->m_sCustomPacName);
}

void QorCarLoader::OnDirtPacLoaded()
{
    m_bDirtPacPending = false;
    const CarData* pCar = m_request.pCar;
    // Copied for the same reason: a LoadCar inside the callback overwrites the member with another
    // car's path.
    const std::string sDirt = m_sDirtPacPath;
    CallbackIfReady();
    if (m_bKeepArchives && pCar && m_request.pCar == pCar)
        m_vPacsToPurge.push_back(sDirt);
}

void QorCarLoader::OnLiveryBaked()
{
    // Cleared first, so that a finished bake is not cancelled by a later unload or livery change.
    m_iBakeId = -1;
    // Without this flag the car did not wait for its bake and readiness was left to the archives.
    if (m_bBakePending) {
        m_bBakePending = false;
        CallbackIfReady();
    }
}

// The order of the ends does not matter. With both archives in and an awaited bake still running,
// two calls return here and the one from OnLiveryBaked gets through.
void QorCarLoader::CallbackIfReady()
{
    if (m_bCarPacPending || m_bDirtPacPending || m_bBakePending || !m_request.pCar)
        return;
    // A bake started after the car was ready also ends up here; the state is then left alone, and
    // the callback is already gone.
    if (m_eState == State::Loading)
        m_eState = State::Ready;
    if (!m_pOnReady)
        return;
    m_fLoadedTime = Brenmor::Core::GetClock()->GetCurrentClock();
    QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorCarLoader::CallbackIfReady", "Car %s loaded in %f",
               m_request.pCar->m_sCustomPacName.c_str(), static_cast<double>(m_fLoadedTime - m_fLoadStartTime));
    const Brenmor::CallbackPtr onReady = m_pOnReady;
    m_pOnReady = nullptr; // at most once per request, even if the callback loads another car
    Brenmor::InvokeCallback(onReady);
}

// Drops the current request without calling its requester, and does little more than reset the
// members when there is none.
void QorCarLoader::UnloadCar()
{
    // The bake goes first, since it works on a texture from the archive unloaded below.
    if (m_iBakeId != -1) {
        Brenmor::Graphics::TextureBaker::GetInstance()->Cancel(m_iBakeId);
        m_iBakeId = -1;
        m_bBakePending = false;
    }
    m_sPendingBodyTexture.clear();
    if (m_request.pCar) {
        const CarData& car = *m_request.pCar;
        QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorCarLoader::UnloadCar", "Unloading car %s",
                   car.m_sCustomPacName.c_str());
        // Pairs each path with the callback its load was started with.
        const std::pair<bool, std::pair<const std::string*, Brenmor::CallbackPtr>> archives[] = {
            {m_bCarPacRequested, {&car.m_sCustomPacName, Brenmor::CallbackPtr(m_pOnCarPacLoaded.Get())}},
            {m_bDirtPacRequested, {&m_sDirtPacPath, Brenmor::CallbackPtr(m_pOnDirtPacLoaded.Get())}},
        };
        for (const auto& [bRequested, archive] : archives) {
            // kept archives that finished loading wait in the purge list
            const bool bPending = archive.first == &car.m_sCustomPacName ? m_bCarPacPending : m_bDirtPacPending;
            // With archives kept, the car's loaded and the dirt's still pending, only the dirt
            // archive is unloaded here.
            if (bRequested && (!m_bKeepArchives || bPending))
                PACLoader::UnloadCustomPac(archive.first->c_str(), archive.second);
        }
        // From here on a late archive callback stops at CallbackIfReady, as there is no car to
        // report.
        m_request.pCar = nullptr;
    }
    m_bCarPacRequested = m_bDirtPacRequested = false;
    m_bCarPacPending = m_bDirtPacPending = false;
    m_pBodyTexture = nullptr;
    m_pOnReady = nullptr;
    m_eState = State::Idle;
}

// Unloads the kept archives of all requests so far. Those of the current car are listed as soon as
// they load, so calling this while that car is in use unloads them too.
void QorCarLoader::PurgeUnloadedPacs()
{
    for (const std::string& sPath : m_vPacsToPurge) {
        QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "QorCarLoader::PurgeUnloadedPacs", "Unloading car %s", sPath.c_str());
        PACLoader::UnloadCustomPac(sPath.c_str());
    }
    // The list holds one entry per finished load, so a car loaded twice is unloaded twice;
    // emptying it keeps the next purge from repeating them.
    m_vPacsToPurge.clear();
}
