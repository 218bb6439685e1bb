#include "game/leaderboard/QorGhostData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>

#include "game/race/QorReplayManager.h"
#include "game/replay/QorReplayCheck.h"
#include "game/replay/QorReplayableElement.h"
#include "game/vehicle/QorVehicleReplayable.h"
#include "platform/core/Compression.h"
#include "platform/core/Log.h"
#include "platform/files/MemoryFile.h"

using Brenmor::Core::LOG_ERROR;

namespace {

constexpr int kFailure = 0x10000;
constexpr int kCompressionLevel = 1; // fast: a ghost is built while the results screen opens
// Bytes a bin replay adds to its tracks' memory: its header and each block's counts.
constexpr size_t kReplayHeaderRoom = 64u << 10;

// Little-endian fields, whatever the machine's byte order.
void PutU32(uint8_t* p, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}
void PutU64(uint8_t* p, uint64_t u)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}
uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint64_t GetU64(const uint8_t* p)
{
    return static_cast<uint64_t>(GetU32(p)) | static_cast<uint64_t>(GetU32(p + 4)) << 32;
}
float GetF32(const uint8_t* p)
{
    const uint32_t u = GetU32(p);
    float f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}
void PutF32(uint8_t* p, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    PutU32(p, u);
}

// Header offsets.
constexpr size_t kOffVersion = 4, kOffTime = 8, kOffCar = 12, kOffPlayerValue = 16, kOffSetup = 20, kOffAids = 36,
                 kOffName = 45, kOffCreation = 112, kOffLap = 120, kOffStatA = 128, kOffStatB = 129, kOffMode = 132,
                 kOffEndMarker = 136;
// Legacy offsets.
constexpr size_t kLegOffCount = 8, kLegOffTime = 12, kLegOffCar = 16, kLegOffTimes = 20, kLegOffPositions = 24020,
                 kLegOffRotations = 96020, kLegOffEndMarker = 192020;

} // namespace

QorGhostHeader::QorGhostHeader()
    : acStartMarker{'R', 'E', 'P', 'B'}, uVersion(kVersion), fStageTimeMs(0.f), iCarIndex(0), iRacePlayerValue(0),
      auCarSetup{15, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, auDrivingAids{}, acPlayerName{}, iCreationTime(0),
      iLapNumber(0), uRaceStatA(0), uRaceStatB(0), eGameMode(0), acEndMarker{'R', 'E', 'P', 'E'}
{
}

void QorGhostHeader::SetPlayerName(const char* pName)
{
    std::memset(acPlayerName, 0, sizeof(acPlayerName));
    if (pName)
        std::memcpy(acPlayerName, pName, strnlen(pName, kNameBytes - 1));
}

void QorGhostHeader::Write(uint8_t* pOut) const
{
    std::memset(pOut, 0, kSize); // the reserved bytes
    std::memcpy(pOut, acStartMarker, 4);
    PutU32(pOut + kOffVersion, uVersion);
    PutF32(pOut + kOffTime, fStageTimeMs);
    PutU32(pOut + kOffCar, static_cast<uint32_t>(iCarIndex));
    PutU32(pOut + kOffPlayerValue, static_cast<uint32_t>(iRacePlayerValue));
    std::memcpy(pOut + kOffSetup, auCarSetup, kSetupBytes);
    std::memcpy(pOut + kOffAids, auDrivingAids, kAidBytes);
    std::memcpy(pOut + kOffName, acPlayerName, kNameBytes - 1); // the 64th byte stays the NUL
    PutU64(pOut + kOffCreation, static_cast<uint64_t>(iCreationTime));
    PutU64(pOut + kOffLap, static_cast<uint64_t>(iLapNumber));
    pOut[kOffStatA] = uRaceStatA;
    pOut[kOffStatB] = uRaceStatB;
    PutU32(pOut + kOffMode, static_cast<uint32_t>(eGameMode));
    std::memcpy(pOut + kOffEndMarker, acEndMarker, 4);
}

QorGhostHeader QorGhostHeader::Read(const uint8_t* pIn)
{
    QorGhostHeader header;
    std::memcpy(header.acStartMarker, pIn, 4);
    header.uVersion = GetU32(pIn + kOffVersion);
    header.fStageTimeMs = GetF32(pIn + kOffTime);
    header.iCarIndex = static_cast<int32_t>(GetU32(pIn + kOffCar));
    header.iRacePlayerValue = static_cast<int32_t>(GetU32(pIn + kOffPlayerValue));
    std::memcpy(header.auCarSetup, pIn + kOffSetup, kSetupBytes);
    std::memcpy(header.auDrivingAids, pIn + kOffAids, kAidBytes);
    std::memcpy(header.acPlayerName, pIn + kOffName, kNameBytes);
    header.acPlayerName[kNameBytes - 1] = '\0'; // a downloaded name may lack its end
    header.iCreationTime = static_cast<int64_t>(GetU64(pIn + kOffCreation));
    header.iLapNumber = static_cast<int64_t>(GetU64(pIn + kOffLap));
    header.uRaceStatA = pIn[kOffStatA];
    header.uRaceStatB = pIn[kOffStatB];
    header.eGameMode = static_cast<int32_t>(GetU32(pIn + kOffMode));
    std::memcpy(header.acEndMarker, pIn + kOffEndMarker, 4);
    return header;
}

int QorGhostData::BuildFromReplay(QorReplayManager& replay, const QorGhostHeader& header)
{
    static constexpr const char* kFunction = "QorGhostData::BuildFromReplay";
    Clear();
    // a growing file: the manager's track memory does not count the replay's own headers,
    // so a buffer of only that size could be too small for a full recording
    Brenmor::StrongPtr<Brenmor::Core::MemoryFile> memory(new Brenmor::Core::MemoryFile());
    Brenmor::StrongPtr<Brenmor::Core::VirtualFile> file(memory.Get());
    if (const int iStatus = replay.Serialize(file, false)) {
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : The recording could not be written (%d)", kFunction, iStatus);
        return kFailure;
    }
    // the replay's bytes go with the job (taken from the file, not copied): the manager may
    // record or clear at once
    const auto pRecording = std::make_shared<const std::vector<uint8_t>>(memory->TakeBytes());
    std::array<uint8_t, QorGhostHeader::kSize> headerBytes;
    header.Write(headerBytes.data());
    m_uPendingLength = pRecording->size();
    // the job only compresses: the failure is logged by the reader that collects it, on its
    // own thread, like every other message of the game
    const auto compress = [pRecording, headerBytes]() {
        const std::vector<uint8_t>& recording = *pRecording;
        std::vector<uint8_t> compressed;
        // a short recording may come out a few bytes longer than it went in: still a ghost
        if (Brenmor::Core::Compress(recording.data(), recording.size(), compressed, kCompressionLevel) != 0)
            return std::vector<uint8_t>();
        std::vector<uint8_t> blob(QorGhostHeader::kSize + compressed.size());
        std::copy(headerBytes.begin(), headerBytes.end(), blob.begin());
        std::copy(compressed.begin(), compressed.end(), blob.begin() + QorGhostHeader::kSize);
        return blob;
    };
    try {
        m_pending = std::async(std::launch::async, compress);
    } catch (const std::system_error&) {
        // no thread to be had: the first reader compresses it, on its own thread
        m_pending = std::async(std::launch::deferred, compress);
    }
    return 0;
}

void QorGhostData::Settle() const
{
    if (!m_pending.valid())
        return;
    m_aData = m_pending.get();
    if (m_aData.empty())
        QMU_LOG_FN(LOG_ERROR, 0, "QorGhostData::BuildFromReplay",
                   "QorGhostData::BuildFromReplay : The recording of %zu bytes could not be compressed", m_uPendingLength);
}

int QorGhostData::Decompress(QorReplayManager& replay, std::vector<uint8_t>& out, const char* pFunction) const
{
    if (!IsCurrentFormat()) {
        QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : No ghost of the current format is held", pFunction);
        return kFailure;
    }
    // the largest recording the manager can hold, with room for the replay's headers
    const size_t uMax = static_cast<size_t>(replay.ComputeRequiredMemory()) + kReplayHeaderRoom;
    // Uncompress logs its own failure: a stream that is damaged, empty or too large
    if (Brenmor::Core::Uncompress(m_aData.data() + QorGhostHeader::kSize, m_aData.size() - QorGhostHeader::kSize, out,
                                  uMax) != 0)
        return kFailure;
    return 0;
}

int QorGhostData::LoadInto(QorReplayManager& replay, QorGhostHeader& headerOut, const char* pFunction,
                           bool bWholeReplay) const
{
    // the run's own clock goes into the results beside the player's: one no run could show
    // refuses the ghost before anything is read
    if (!IsCurrentFormat()) {
        QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : No ghost of the current format is held", pFunction);
        return kFailure;
    }
    if (const int iStatus = QorReplayCheck::CheckRunTime(GetF32(m_aData.data() + kOffTime), pFunction))
        return iStatus;
    std::vector<uint8_t> replayBytes;
    if (const int iStatus = Decompress(replay, replayBytes, pFunction))
        return iStatus;
    Brenmor::StrongPtr<Brenmor::Core::MemoryFile> memory;
    if (const int iStatus = Brenmor::Core::MemoryFile::CreateReadOnly(
            replayBytes.data(), static_cast<uint32_t>(replayBytes.size()), memory))
        return iStatus;
    Brenmor::StrongPtr<Brenmor::Core::VirtualFile> file(memory.Get());
    // a ghost car takes only the car's own tracks; a watched ghost is the whole replay
    if (const int iStatus = bWholeReplay ? replay.Serialize(file, true) : replay.LoadGhostFromFile(file))
        return iStatus; // the manager logged why (the car's track checked against the stage there)
    if (bWholeReplay && QorReplayCheck::CheckRunTime(replay.GetRecordedLength(), pFunction) != 0) {
        // a replay of no length shows nothing: the manager is left as before the read
        replay.ClearRecording();
        replay.AllocateRecordingMemory();
        return kFailure;
    }
    headerOut = QorGhostHeader::Read(m_aData.data());
    return 0;
}

int QorGhostData::LoadAsGhost(QorReplayManager& replay, QorGhostHeader& headerOut) const
{
    const int iStatus = LoadInto(replay, headerOut, "QorGhostData::LoadAsGhost", false);
    // refused before the manager read it (not this format, a run time no run shows, a blob
    // that does not unpack): a ghost loaded before for the same car must not run on in its place
    if (iStatus != 0)
        replay.DropGhost();
    return iStatus;
}

int QorGhostData::LoadAsReplay(QorReplayManager& replay, QorGhostHeader& headerOut) const
{
    return LoadInto(replay, headerOut, "QorGhostData::LoadAsReplay", true);
}

int QorGhostData::SetData(const uint8_t* pData, size_t uSize)
{
    Settle(); // a refused blob leaves the held one as it is
    if (uSize > kMaxBlobBytes || (uSize > 0 && !pData)) {
        QMU_LOG_FN(LOG_ERROR, 0, "QorGhostData::SetData", "A ghost of %zu bytes is refused (at most %zu)", uSize,
                   kMaxBlobBytes);
        return kFailure;
    }
    m_aData.assign(pData, pData + uSize);
    return 0;
}

void QorGhostData::Clear()
{
    m_pending = {}; // a compression under way is waited for and its blob dropped
    std::vector<uint8_t>().swap(m_aData); // the buffer itself goes
}

bool QorGhostData::IsCurrentFormat() const
{
    Settle();
    return m_aData.size() >= QorGhostHeader::kSize && std::memcmp(m_aData.data(), "REPB", 4) == 0 &&
           GetU32(m_aData.data() + kOffVersion) == QorGhostHeader::kVersion;
}

bool QorGhostData::IsLegacyFormat() const
{
    Settle();
    return m_aData.size() == kLegacySize && GetU32(m_aData.data() + 4) == 1 &&
           std::memcmp(m_aData.data(), "QORS", 4) == 0 && std::memcmp(m_aData.data() + kLegOffEndMarker, "QORE", 4) == 0;
}

float QorGhostData::GetGhostTime() const
{
    if (IsLegacyFormat())
        return GetF32(m_aData.data() + kLegOffTime);
    if (IsCurrentFormat())
        return GetF32(m_aData.data() + kOffTime);
    return 0.f;
}

int32_t QorGhostData::GetGhostCarIndex() const
{
    if (IsLegacyFormat())
        return static_cast<int32_t>(GetU32(m_aData.data() + kLegOffCar));
    if (IsCurrentFormat())
        return static_cast<int32_t>(GetU32(m_aData.data() + kOffCar));
    return 0;
}

QorGhostHeader QorGhostData::GetHeader() const
{
    return IsCurrentFormat() ? QorGhostHeader::Read(m_aData.data()) : QorGhostHeader();
}

bool QorGhostData::LegacySampleCount(int32_t& iCount, const char* pFunction) const
{
    if (!IsLegacyFormat())
        return false;
    iCount = static_cast<int32_t>(GetU32(m_aData.data() + kLegOffCount));
    if (iCount < -1 || iCount > kLegacyMaxSamples) {
        QMU_LOG_FN(LOG_ERROR, 0, pFunction, "%s : The ghost claims %d samples (at most %d)", pFunction, iCount,
                   kLegacyMaxSamples);
        return false;
    }
    return true;
}

void QorGhostData::GetLegacyTransforms(std::vector<QorGhostTransform>& path) const
{
    int32_t iCount = -1;
    if (!LegacySampleCount(iCount, "QorGhostData::GetLegacyTransforms") || iCount == -1)
        return;
    path.clear();
    path.reserve(static_cast<size_t>(iCount));
    const uint8_t* pPositions = m_aData.data() + kLegOffPositions;
    const uint8_t* pRotations = m_aData.data() + kLegOffRotations;
    for (int32_t i = 0; i < iCount; ++i) {
        const uint8_t* p = pPositions + static_cast<size_t>(i) * 12;
        const uint8_t* q = pRotations + static_cast<size_t>(i) * 16;
        QorGhostTransform transform;
        transform.position = Brenmor::Math::Vector3(GetF32(p), GetF32(p + 4), GetF32(p + 8));
        transform.rotation = Brenmor::Math::Quaternion(GetF32(q), GetF32(q + 4), GetF32(q + 8), GetF32(q + 12));
        path.push_back(transform);
    }
}

void QorGhostData::GetLegacySampleTimes(std::vector<int32_t>& times) const
{
    int32_t iCount = -1;
    if (!LegacySampleCount(iCount, "QorGhostData::GetLegacySampleTimes") || iCount == -1)
        return;
    times.clear();
    times.reserve(static_cast<size_t>(iCount));
    for (int32_t i = 0; i < iCount; ++i)
        times.push_back(static_cast<int32_t>(GetU32(m_aData.data() + kLegOffTimes + static_cast<size_t>(i) * 4)));
}

int QorGhostData::LoadLegacyAsGhost(QorReplayManager& replay) const
{
    const int iStatus = LoadLegacyPath(replay);
    if (iStatus != 0)
        replay.DropGhost(); // nothing of a ghost loaded before runs in its place
    return iStatus;
}

int QorGhostData::LoadLegacyPath(QorReplayManager& replay) const
{
    static constexpr const char* kFunction = "QorGhostData::LoadLegacyAsGhost";
    using ChassisElement = QorReplayableElement<QorVehicleReplayable, QorVehicleReplayable::QorVehicleReplayableInterp>;
    int32_t iCount = -1;
    if (!LegacySampleCount(iCount, kFunction) || iCount < 1) {
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : No legacy ghost path to load", kFunction);
        return kFailure;
    }
    std::vector<int32_t> times;
    std::vector<QorGhostTransform> path;
    GetLegacySampleTimes(times);
    GetLegacyTransforms(path);
    for (size_t i = 0; i < times.size(); ++i) {
        const QorGhostTransform& t = path[i];
        const bool bFinite = std::isfinite(t.position.x) && std::isfinite(t.position.y) &&
                             std::isfinite(t.position.z) && std::isfinite(t.rotation.x) &&
                             std::isfinite(t.rotation.y) && std::isfinite(t.rotation.z) && std::isfinite(t.rotation.w);
        const bool bInOrder = times[i] >= 0 && times[i] <= QorReplayManager::MAX_RECORDING_TIME_MS &&
                              (i == 0 || times[i] >= times[i - 1]);
        if (!bFinite || !bInOrder) {
            QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : Sample %zu of the legacy ghost is damaged", kFunction, i);
            return kFailure;
        }
    }
    if (const int iStatus = QorReplayCheck::CheckRunTime(GetF32(m_aData.data() + kLegOffTime), kFunction))
        return iStatus;
    const std::vector<QorReplayManager::ElementEntry>& extras = replay.GetExtraList();
    auto* pGhost = extras.empty() ? nullptr : dynamic_cast<ChassisElement*>(extras.front().pElement);
    if (!pGhost || replay.GetState() != QorReplayManager::STATE_IDLE) {
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : No idle ghost car to load the legacy ghost into", kFunction);
        return kFailure;
    }
    replay.ClearRecording();
    replay.SetGhostLength(static_cast<float>(times.back()));
    replay.AllocateRecordingMemory();
    if (pGhost->GetTracks().empty() || pGhost->GetTracks()[0].Capacity() == 0) {
        replay.SetGhostLength(0.f);
        QMU_LOG_FN(LOG_ERROR, 0, kFunction, "%s : The ghost car has no track for the path", kFunction);
        return kFailure;
    }
    auto& track = pGhost->GetTracks()[0];
    // a path sampled more densely than the track holds keeps evenly spread samples, the first
    // and the last among them
    const size_t uCount = times.size();
    const size_t uKept = std::min<size_t>(uCount, track.Capacity());
    for (size_t j = 0; j < uKept; ++j) {
        const size_t i = uKept > 1 ? j * (uCount - 1) / (uKept - 1) : uCount - 1;
        track.AddPoint(QorVehicleReplayable::Make(path[i].position, path[i].rotation, 0.f, 0.f),
                       static_cast<float>(times[i]));
    }
    // the same check as a current ghost's track: a path from another stage, or one that
    // could not be normalised into a pose, does not run
    if (const int iStatus = QorReplayCheck::CheckChassisTrack(track, replay.GetStageArea(), true, kFunction)) {
        pGhost->ClearTracks();
        replay.SetGhostLength(0.f);
        return iStatus;
    }
    return 0;
}
