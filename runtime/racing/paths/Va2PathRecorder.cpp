/*
 * Samples an actor's position over time and turns each stretch of recording into one entry of the
 * recorded-path store. The settings drive the state: Start subscribes to both keys and reads them
 * once, and each later notification reaches UpdateSettingValue, which begins a recording or closes
 * it. Manage gathers points between those two moments. The setters used by the member table work
 * the other way, changing the field first and then pushing it to the settings.
 */
#include "runtime/racing/paths/Va2PathRecorder.h"

#include "platform/core/Log.h"
#include "platform/engine/GameContext.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "runtime/racing/paths/Va2RecordedPathStore.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2SettingPush.h"
#include "runtime/racing/settings/Va2TunableProperty.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(Va2PathRecorder, "Va2PathRecorder", GameServices::Component)

namespace {

constexpr const char* kPrefixFormat = "%s.Va2PathRecorder";
constexpr const char* kRecordingKey = "%s.Recording";
constexpr const char* kSamplingKey = "%s.Sampling";

// What the store now holds of this recording, read back from its last entry.
void LogStoreEntry(const Va2RecordedPathStore& store, const char* pName)
{
    // The store must hold at least one entry, since a count of 0 would wrap this unsigned index.
    // The caller has just added one. The log shows the index plus one, so the first recording
    // reads as entry 1.
    const size_t uEntry = store.GetPathCount() - 1;
    const int iCount = store.GetPointCount(uEntry);
    const Math::Vector3* pPoints = store.GetPoints(uEntry);
    if (iCount == 0 || !pPoints) {
        QMU_LOG(Core::LOG_INFO, 2, "Va2PathRecorder: %s stopped recording: entry %zu of the recorded path store, actor %d, no point",
                pName, uEntry + 1, store.GetActorId(uEntry));
        return;
    }
    const Math::Vector3& a = pPoints[0];
    const Math::Vector3& b = pPoints[iCount - 1];
    QMU_LOG(Core::LOG_INFO, 2,
            "Va2PathRecorder: %s stopped recording: entry %zu of the recorded path store, actor %d, %d points from "
            "%.2f %.2f %.2f to %.2f %.2f %.2f",
            pName, uEntry + 1, store.GetActorId(uEntry), iCount, static_cast<double>(a.x), static_cast<double>(a.y),
            static_cast<double>(a.z), static_cast<double>(b.x), static_cast<double>(b.y), static_cast<double>(b.z));
}

} // namespace

Va2PathRecorder::Va2PathRecorder(GameServices::Actor& owner, GameServices::CreationDesc& desc) : Component(owner, desc)
{
    m_vPoints.reserve(kReservedPoints);
}

// A recorder dropped without its stop must not stay behind as a listener.
Va2PathRecorder::~Va2PathRecorder()
{
    if (Va2SettingMgr* pTree = Va2SettingMgr::GetInstance())
        pTree->RemoveListener(this);
}

void Va2PathRecorder::RegisterMembers()
{
    Core::MemberTable<Va2PathRecorder> t;
    if (!t.IsNew())
        return;
    using C = Va2PathRecorder;
    t.Accessor("Record on", &C::GetRecording, &C::SetRecording).DeclareSettingKey("%s.Recording");
    t.Accessor("Sampling (sec)", &C::GetSampling, &C::SetSampling).DeclareSettingKey("%s.Sampling");
}

int Va2PathRecorder::PostObjectInit(GameServices::CreationDesc& desc)
{
    const int iResult = Component::PostObjectInit(desc);
    if (iResult != 0)
        return iResult;
    RegisterCallback(GameServices::CALLBACK_MANAGE);
    static constexpr Va2TunableProperty::SettingRange kRanges[] = {
        {"Record on", 1.f, 0.f, 1.f},
        {"Sampling (sec)", 0.05f, 0.001f, Va2TunableProperty::kNoMaximum},
    };
    Va2SettingPrefix prefix; // not kept: each push builds its own
    // The flag stays false when nothing was declared, and both setters pass it to IsLive before
    // they push a value.
    if (Va2TunableProperty::DeclareForActor(*this, prefix, kPrefixFormat, GetOwner(), kRanges))
        m_bSettingsDeclared = true;
    return 0;
}

int Va2PathRecorder::Start(Game::GameContext& context)
{
    const int iResult = Component::Start(context);
    if (iResult != 0)
        return iResult;
    if (Va2SettingMgr* pTree = Va2SettingMgr::GetInstance()) {
        Va2SettingPrefix prefix;
        // The prefix has to come from the same format and owner as in PostObjectInit, or the IDs
        // would belong to other settings than the declared ones.
        prefix.Build(kPrefixFormat, GetOwner());
        pTree->AddListener(pTree->GetID(Va2SettingPush::MakePath(prefix.Get(), kRecordingKey)), this);
        pTree->AddListener(pTree->GetID(Va2SettingPush::MakePath(prefix.Get(), kSamplingKey)), this);
    }
    // Picks up values set before the listener was registered, so a Recording already at 1 begins
    // recording here.
    UpdateSettingValue(Va2SettingMgr::GetRereadAllId());
    return 0;
}

int Va2PathRecorder::Manage(Game::GameContext& context)
{
    const int iResult = Component::Manage(context);
    if (iResult != 0)
        return iResult;
    if (context.IsEditMode() || !m_bRecording)
        return 0;
    const float fStep = context.GetTime();
    // Time left over from a long frame can still exceed the step, so without this exit a frame of
    // zero length could record the same position again.
    if (fStep == 0.f)
        return 0;
    m_fSinceLastSample += fStep;
    if (m_fSinceLastSample > m_fSampling) {
        // Subtracting the step instead of zeroing keeps the average rate. With a step of 0.05 s
        // and frames of 0.03 s, the second frame reaches 0.06, records a point and carries 0.01
        // over; the fourth reaches 0.07 and records the next.
        m_fSinceLastSample -= m_fSampling;
        if (const GameServices::Actor* pOwner = GetOwner())
            m_vPoints.push_back(pOwner->GetPos());
    }
    return 0;
}

int Va2PathRecorder::Stop(Game::GameContext& context)
{
    const int iResult = Component::Stop(context);
    if (iResult != 0)
        return iResult;
    if (Va2SettingMgr* pTree = Va2SettingMgr::GetInstance())
        pTree->RemoveListener(this);
    return 0;
}

// The ID is not looked at: whichever setting changed, both are read again, so a new sampling step
// also takes effect in the middle of a recording.
void Va2PathRecorder::UpdateSettingValue(uint32_t uSettingId)
{
    if (!Va2SettingMgr::GetInstance())
        return;
    Va2SettingPrefix prefix;
    prefix.Build(kPrefixFormat, GetOwner());
    m_fSampling = Va2SettingPush::ReadFloat(prefix.Get(), kSamplingKey);
    const GameServices::Actor* pOwner = GetOwner();
    const char* pName = pOwner ? pOwner->GetName().c_str() : "";
    // Only exactly 1 means on; any other value ends a running recording.
    if (Va2SettingPush::ReadInt(prefix.Get(), kRecordingKey) == 1) {
        if (!m_bRecording)
            QMU_LOG(Core::LOG_INFO, 2, "Va2PathRecorder: %s records its path, a point every %.3f s", pName,
                    static_cast<double>(m_fSampling));
        m_bRecording = true; // the points gathered so far stay
        return;
    }
    // Without a recording under way there is nothing to hand over, so reading 0 at Start or after
    // a sampling change adds no empty entry.
    if (!m_bRecording)
        return;
    if (Va2RecordedPathStore* pStore = Va2RecordedPathStore::s_pInstance) {
        // AddPath copies the points, so the list can be cleared below. Without a store the points
        // are dropped.
        pStore->AddPath(m_vPoints, pOwner ? static_cast<int>(pOwner->GetUID()) : 0);
        LogStoreEntry(*pStore, pName);
    }
    m_vPoints.clear();
    m_bRecording = false;
}

void Va2PathRecorder::SetRecording(const bool& bRecording)
{
    m_bRecording = bRecording;
    if (!Va2SettingPush::IsLive(m_bSettingsDeclared))
        return;
    Va2SettingPrefix prefix; // built at each push
    prefix.Build(kPrefixFormat, GetOwner());
    Va2SettingPush::PushInt(prefix.Get(), kRecordingKey, m_bRecording ? 1 : 0);
}

void Va2PathRecorder::SetSampling(const float& fSampling)
{
    m_fSampling = fSampling;
    if (!Va2SettingPush::IsLive(m_bSettingsDeclared))
        return;
    Va2SettingPrefix prefix;
    prefix.Build(kPrefixFormat, GetOwner());
    Va2SettingPush::PushFloat(prefix.Get(), kSamplingKey, m_fSampling);
}
