/*
 * Saves the inputs of a car's surface effects to a fixed-size binary file and later puts them back
 * on a car, freezing its effects for inspection. One visitor defines the word order for both
 * writing and reading, so the two directions cannot drift apart. The component reads the named
 * file into the sibling surface effects when the object is built, again at start because those
 * effects reset themselves, and whenever the name is edited. It switches the effects' snapshot
 * mode on when a read succeeds and off when the file is missing or refused. Per frame it turns the
 * wheels and eases the render loop's particle time factor down, and stopping puts that factor back
 * to 1.
 */
#include "game/vehicle/fx/QorVehicleSnapshot.h"

#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/VirtualFile.h"
#include "platform/files/VirtualPath.h"
#include "platform/object/MemberMap.h"
#include "platform/render/RenderLoop.h"
#include "platform/render/Renderer.h"
#include "game/enums/QorVehicleEnums.h"

using namespace Brenmor;

namespace {

constexpr int kFailure = 0x10000;
// Speed 1, lateral slips 4, their mean 1, longitudinal slips 4, wheel ground speeds 4, two
// directions of 3, average slip 1, material 1: 22. With mark, version and flags that makes 25
// words, 100 bytes. A new input changes this count, the visitor, From, ApplyTo and the file size,
// and needs a new version, since old files would otherwise be read shifted.
constexpr uint32_t kInputWords = 22;
static_assert(QorFxSnapshot::kFileSize == 4 * (2 + kInputWords + 1), "mark, version, inputs, flags");
constexpr uint32_t kSwappedMark = 0x33221100u; // the mark as a machine of the other order wrote it

// The 22 input words in file order.
template <class Snapshot, class Visit>
void ForEachInputWord(Snapshot& s, Visit&& visit)
{
    visit(s.fSpeedKmh);
    for (auto& f : s.afLateralSlip)
        visit(f);
    visit(s.fMeanLateralSlip);
    for (auto& f : s.afLongitudinalSlip)
        visit(f);
    for (auto& f : s.afWheelGroundSpeed)
        visit(f);
    visit(s.vVelocityDir.x);
    visit(s.vVelocityDir.y);
    visit(s.vVelocityDir.z);
    visit(s.vForwardDir.x);
    visit(s.vForwardDir.y);
    visit(s.vForwardDir.z);
    visit(s.fAverageLateralSlip);
    visit(s.uMaterialWord);
}

// Gives Read one exit for refusals: whatever status the file gave, the caller gets 0x10000 and the
// log tells the reason.
int Fail(const char* pWhat)
{
    QMU_LOG_FN(Core::LOG_ERROR, 0, "QorFxSnapshot::Read", "Bad effect snapshot: %s; nothing applied", pWhat);
    return kFailure;
}

} // namespace

// Words go out in the file's current byte order; the leading mark is what lets a reader detect
// that order.
int QorFxSnapshot::Write(Core::VirtualFile& file) const
{
    if (int iStatus = file.Write(kByteOrderMark))
        return iStatus;
    if (int iStatus = file.Write(kVersion))
        return iStatus;
    int iStatus = 0;
    // The walk cannot be left early, so the first failing status is kept and the remaining words
    // are skipped.
    ForEachInputWord(*this, [&](const auto& word) {
        if (iStatus != 0)
            return;
        // Read refuses a file holding a NaN or an infinity, so such a float is replaced here to
        // keep the file readable. The material word is an integer and goes out unchanged.
        if constexpr (std::is_same_v<std::remove_cv_t<std::remove_reference_t<decltype(word)>>, float>)
            iStatus = file.Write(std::isfinite(word) ? word : 0.f); // an invalid direction reads back as none
        else
            iStatus = file.Write(word);
    });
    if (iStatus)
        return iStatus;
    // The three booleans share one word; a car braking on the ground with no material difference
    // gives 2 | 4 = 6.
    const uint32_t uFlags =
        (bMaterialDiffers ? 1u : 0u) | (bAnyWheelOnGround ? 2u : 0u) | (bBraking ? 4u : 0u);
    return file.Write(uFlags);
}

int QorFxSnapshot::Read(Core::VirtualFile& file)
{
    uint32_t uMark = 0;
    if (file.Read(uMark))
        return Fail("file too short for its byte-order mark");
    // The mark must be read before any other word: once the swap is flipped, the version, inputs
    // and flags that follow come out in this machine's order.
    if (uMark == kSwappedMark)
        file.FlipByteSwap();
    else if (uMark != kByteOrderMark)
        return Fail("byte-order mark of neither order");
    uint32_t uVersion = 0;
    if (file.Read(uVersion))
        return Fail("file too short for its version");
    if (uVersion != kVersion)
        return Fail("unknown version");

    // Everything lands in a local first and is copied over after the last check, so a file that
    // ends halfway cannot leave a mix of old and new inputs.
    QorFxSnapshot read;
    int iStatus = 0;
    bool bFinite = true;
    ForEachInputWord(read, [&](auto& word) {
        if (iStatus == 0)
            iStatus = file.Read(word);
        // After a failed read the words left keep their initial value, so a short file is reported
        // as short; that is why the status is tested before the finite check.
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(word)>, float>)
            bFinite = bFinite && std::isfinite(word);
    });
    if (iStatus)
        return Fail("file too short for its inputs");
    if (!bFinite)
        return Fail("an input that is not a finite number");
    uint32_t uFlags = 0;
    if (file.Read(uFlags))
        return Fail("file too short for its flags");
    // A flags word of 6 passes; 8 has a bit outside 0x7 and refuses the whole file.
    if (uFlags & ~kKnownFlags)
        return Fail("unknown flag bits");
    read.bMaterialDiffers = (uFlags & 1u) != 0;
    read.bAnyWheelOnGround = (uFlags & 2u) != 0;
    read.bBraking = (uFlags & 4u) != 0;
    *this = read;
    return 0;
}

int QorFxSnapshot::WriteFile(const std::string& sPath) const
{
    Core::FileSystemController* pFiles = Core::FileSystemController::GetInstance();
    const Core::VirtualPath path(sPath);
    const Core::VirtualPath folder = path.GetParent();
    if (!pFiles->IsDirectory(folder) && pFiles->MakeDirectory(folder) != 0) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorFxSnapshot::WriteFile", "Cannot make the folder of %s", sPath.c_str());
        return kFailure;
    }
    StrongPtr<Core::VirtualFile> file;
    int iStatus = pFiles->NewFile(path, file, false);
    if (iStatus == 0 && !file)
        iStatus = kFailure;
    if (iStatus == 0)
        iStatus = Write(*file);
    // The flush counts as part of the write, so an error that shows up only when buffered data
    // goes out is still returned.
    if (iStatus == 0)
        iStatus = file->Flush();
    if (iStatus != 0)
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorFxSnapshot::WriteFile", "Cannot write %s", sPath.c_str());
    return iStatus;
}

int QorFxSnapshot::ReadFile(const std::string& sPath)
{
    StrongPtr<Core::VirtualFile> file;
    if (int iStatus = Core::FileSystemController::GetInstance()->OpenFile(Core::VirtualPath(sPath), file)) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorFxSnapshot::ReadFile", "Cannot open %s", sPath.c_str());
        return iStatus;
    }
    if (!file)
        return kFailure;
    return Read(*file);
}

// Arrays are copied index for index with no reordering: the slips run FL RL FR RR but the ground
// speeds FL FR RL RR, so one index can mean different wheels.
QorFxSnapshot QorFxSnapshot::From(const QorVehicleSurfaceFx& fx)
{
    QorFxSnapshot s;
    s.fSpeedKmh = fx.m_fSpeedKmh;
    for (int i = 0; i < 4; ++i) {
        s.afLateralSlip[i] = fx.m_afLateralSlip[i];
        s.afLongitudinalSlip[i] = fx.m_afLongitudinalSlip[i];
        s.afWheelGroundSpeed[i] = fx.m_afWheelGroundSpeed[i];
    }
    s.fMeanLateralSlip = fx.m_fMeanLateralSlip;
    s.vVelocityDir = fx.m_vVelocityDir;
    s.vForwardDir = fx.m_vForwardDir;
    s.fAverageLateralSlip = fx.m_fAverageLateralSlip;
    s.uMaterialWord = fx.m_uMaterialWord;
    s.bMaterialDiffers = fx.m_bMaterialDiffers;
    s.bAnyWheelOnGround = fx.m_bAnyWheelOnGround;
    s.bBraking = fx.m_bBraking;
    return s;
}

// Mirror of From: a field added to one must be added to the other. It only copies; turning
// snapshot mode on is left to the caller.
void QorFxSnapshot::ApplyTo(QorVehicleSurfaceFx& fx) const
{
    fx.m_fSpeedKmh = fSpeedKmh;
    for (int i = 0; i < 4; ++i) {
        fx.m_afLateralSlip[i] = afLateralSlip[i];
        fx.m_afLongitudinalSlip[i] = afLongitudinalSlip[i];
        fx.m_afWheelGroundSpeed[i] = afWheelGroundSpeed[i];
    }
    fx.m_fMeanLateralSlip = fMeanLateralSlip;
    fx.m_vVelocityDir = vVelocityDir;
    fx.m_vForwardDir = vForwardDir;
    fx.m_fAverageLateralSlip = fAverageLateralSlip;
    fx.m_uMaterialWord = uMaterialWord;
    fx.m_bMaterialDiffers = bMaterialDiffers;
    fx.m_bAnyWheelOnGround = bAnyWheelOnGround;
    fx.m_bBraking = bBraking;
}

QMU_IMPLEMENT_TYPE(QorVehicleSnapshot, "QorVehicleSnapshot", GameServices::Component)

QorVehicleSnapshot::QorVehicleSnapshot(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
    m_iOrder = 20; // after the car's surface effects, whose inputs it replaces
}

void QorVehicleSnapshot::RegisterMembers()
{
    Core::MemberTable<QorVehicleSnapshot> t;
    if (!t.IsNew())
        return;
    // OnPropertyModified compares against these same strings, so a renamed field must be renamed
    // there too.
    t.Field("Snapshot filename", &QorVehicleSnapshot::m_sSnapshotFilename);
    t.Field("Wheel speed", &QorVehicleSnapshot::m_fWheelSpeed);
    t.Field("Particle time factor", &QorVehicleSnapshot::m_fParticleTimeFactor);
}

int QorVehicleSnapshot::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (int iStatus = Component::PostObjectInit(desc))
        return iStatus;
    // The status is dropped on purpose of control flow: an unreadable snapshot does not stop the
    // object from being built, and Start reads it again and reports it.
    if (!m_sSnapshotFilename.empty())
        LoadSnapshot();
    return 0;
}

int QorVehicleSnapshot::Start(Game::GameContext&)
{
    int iStatus = 0;
    // Testing for the surface effects here keeps a car without them from failing to start, as
    // LoadSnapshot would return an error for it.
    if (!m_sSnapshotFilename.empty() && GameServices::GetComponent<QorVehicleSurfaceFx>(GetOwner())) {
        iStatus = LoadSnapshot();
        // a snapshot not taken yet leaves the car as it is: nothing failed to start
        if (!Core::FileSystemController::GetInstance()->Exists(Core::VirtualPath(m_sSnapshotFilename)))
            iStatus = 0;
    }
    // the wheels spin even when the snapshot did not read
    for (int i = 0; i < 4; ++i) {
        QorTyrePosition position;
        position.SetValue(i);
        // A wheel is found by its position's name among the owner's children; one not found stays
        // null and Manage skips it.
        m_apWheels[i] = GetOwner() ? GetOwner()->FindChild(StringId(position.GetName())) : nullptr;
    }
    // Easing begins from normal speed at each start, so Manage lowers the factor again after a
    // stop.
    m_fCurrentParticleTimeFactor = 1.f;
    return iStatus;
}

int QorVehicleSnapshot::Manage(Game::GameContext& context)
{
    const float fStep = context.GetTime();
    // At 10 rad/s and a 0.02 s frame this is 0.2 rad: the left wheels turn by 0.2, the right ones
    // by -0.2.
    const float fAngle = fStep * m_fWheelSpeed; // rad
    for (int i = 0; i < 4; ++i) {
        GameServices::Actor* pWheel = m_apWheels[i];
        if (!pWheel)
            continue;
        // the right wheels face the other way: the same forward roll turns them backwards
        const float fWheelAngle = (i == QorTyrePosition::front_left_wheel || i == QorTyrePosition::rear_left_wheel)
                                      ? fAngle
                                      : -fAngle;
        const float fCos = std::cos(fWheelAngle), fSin = std::sin(fWheelAngle);
        // Setting just the Y and Z axes makes a rotation about X. It is multiplied onto the
        // wheel's current transform, so the angle builds up from frame to frame.
        Math::Matrix34 spin;
        spin.yAxis = {0.f, fCos, fSin};
        spin.zAxis = {0.f, -fSin, fCos};
        pWheel->SetLocalTransform(pWheel->GetLocalTransform() * spin);
    }
    // Eases downwards only. With a target of 0.25 the factor loses 1.5 per second and arrives
    // after 0.5 s; the max keeps a long frame from overshooting. Once there, the render loop is no
    // longer touched.
    if (m_fParticleTimeFactor < m_fCurrentParticleTimeFactor) {
        m_fCurrentParticleTimeFactor =
            std::max(m_fParticleTimeFactor, m_fCurrentParticleTimeFactor - fStep * kParticleEaseRate);
        SetRenderParticleTimeFactor(m_fCurrentParticleTimeFactor);
    }
    return 0;
}

int QorVehicleSnapshot::Stop(Game::GameContext&)
{
    // The factor lives in the render loop, not in this component, so particles would stay slowed
    // after the stop without this.
    SetRenderParticleTimeFactor(1.f);
    return 0;
}

void QorVehicleSnapshot::SetRenderParticleTimeFactor(float fFactor)
{
    // Without a current render loop the value is simply not passed on.
    if (Graphics::RenderLoop* pLoop = Graphics::Renderer::GetInstance()->GetCurrentRenderLoop())
        pLoop->SetParticleTimeFactor(fFactor);
}

void QorVehicleSnapshot::OnPropertyModified(const StringId& name)
{
    Component::OnPropertyModified(name);
    static const StringId s_filename("Snapshot filename");
    static const StringId s_particleTime("Particle time factor");
    // An emptied name is not loaded, which would only log an error; the effects stay as they are.
    if (name == s_filename && !m_sSnapshotFilename.empty())
        LoadSnapshot();
    if (name == s_particleTime) {
        // a factor above 1 would speed the particles up, below 0 run them backwards
        m_fParticleTimeFactor = std::clamp(m_fParticleTimeFactor, 0.f, 1.f);
        // Current and target are made equal, so an edit jumps straight to the value in either
        // direction and leaves Manage nothing to ease.
        m_fCurrentParticleTimeFactor = m_fParticleTimeFactor;
        SetRenderParticleTimeFactor(m_fCurrentParticleTimeFactor);
    }
}

int QorVehicleSnapshot::LoadSnapshot()
{
    QorVehicleSurfaceFx* pFx = GameServices::GetComponent<QorVehicleSurfaceFx>(GetOwner());
    if (m_sSnapshotFilename.empty() || !pFx) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorVehicleSnapshot::LoadSnapshot", "No snapshot to read%s",
                   pFx ? "" : ": the actor has no surface effects");
        m_iLastStatus = kFailure;
        return m_iLastStatus;
    }
    const char* pActor = GetOwner() ? GetOwner()->GetName().c_str() : "";
    if (!Core::FileSystemController::GetInstance()->Exists(Core::VirtualPath(m_sSnapshotFilename))) {
        // a test level names the snapshot a developer takes next: until then the car shows
        // its own effects
        QMU_LOG_FN(Core::LOG_INFO, 0, "QorVehicleSnapshot::LoadSnapshot",
                   "No effect snapshot %s yet: %s shows its own effects", m_sSnapshotFilename.c_str(), pActor);
        pFx->m_bSnapshotMode = false;
        m_iLastStatus = kFailure;
        return m_iLastStatus;
    }
    QorFxSnapshot snapshot;
    m_iLastStatus = snapshot.ReadFile(m_sSnapshotFilename);
    // Set from the read's status, so a refused file also ends an earlier snapshot's display
    // instead of leaving it under the new name.
    pFx->m_bSnapshotMode = m_iLastStatus == 0;
    if (m_iLastStatus == 0) {
        snapshot.ApplyTo(*pFx);
        // Wear is not stored in the file, so ApplyTo leaves it alone and it has to be cleared
        // separately.
        pFx->m_iEngineWearLevel = 0; // no engine smoke in a snapshot
        QMU_LOG_FN(Core::LOG_INFO, 0, "QorVehicleSnapshot::LoadSnapshot",
                   "Effect snapshot %s shown on %s: %.1f km/h, mean lateral slip %.3f, material word 0x%08x, "
                   "%s, %s",
                   m_sSnapshotFilename.c_str(), pActor, snapshot.fSpeedKmh, snapshot.fMeanLateralSlip,
                   snapshot.uMaterialWord, snapshot.bAnyWheelOnGround ? "on the ground" : "in the air",
                   snapshot.bBraking ? "braking" : "not braking");
    }
    return m_iLastStatus;
}
