#pragma once
// What every recorded element inherits: its tracks, its registration with the replay
// manager, its storage from the recording's pool and its block in the replay file (its
// name, then its tracks in order; docs/replay.md). A recording component derives from its
// engine component and from this template over its sample record and interpolation
// policy, and supplies RecordFrame, GetPriority and, usually, Start and the replay
// operations.
//
// A block read back comes from another machine (a replay or a downloaded ghost): a name
// that is not the element's, a track that does not fit, a block cut short each log one
// error and fail, and the element then holds no point on any track.
#include "game/race/QorReplayManager.h"
#include "game/replay/QorReplayableInterface.h"
#include "platform/core/Log.h"
#include "runtime/racing/replay/Va2ScenePath.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

template <class T, class Interp = Va2ScenePathDefaultInterpolation<T>>
class QorReplayableElement : public QorReplayableInterface {
public:
    using Track = Va2ScenePath<T, Interp>;
    static constexpr int kOk = 0;
    static constexpr int kFailure = 0x10000;
    // Storage one point takes: its record and its 4-byte time.
    static constexpr int kBytesPerPoint = static_cast<int>(sizeof(T) + sizeof(float));

    QorReplayableElement() = default;
    QorReplayableElement(const QorReplayableElement&) = delete;
    QorReplayableElement& operator=(const QorReplayableElement&) = delete;

    ~QorReplayableElement() override
    {
        if (QorReplayManager* pManager = QorReplayManager::s_pSingletonInstance)
            pManager->UnregisterElement(this);
        ClearTracks();
        ReleaseTracks();
        m_Tracks.clear();
    }

    int Register(const std::string& sName, int32_t iOwnerId, bool bExtraList) override
    {
        m_iOwnerId = iOwnerId;
        m_strName = sName;
        // without a replay manager (a level loaded outside the game) nothing is recorded
        if (QorReplayManager* pManager = QorReplayManager::s_pSingletonInstance)
            pManager->RegisterElement(this, bExtraList);
        return kOk;
    }

    void SetTrackCount(int iCount) override
    {
        ClearTracks();
        ReleaseTracks();
        m_Tracks.clear();
        if (iCount <= 0)
            return;
        m_Tracks.reserve(static_cast<size_t>(iCount));
        for (int i = 0; i < iCount; ++i)
            m_Tracks.emplace_back();
    }

    int CutAt(float fTimeMs) override
    {
        for (Track& track : m_Tracks)
            track.CutAt(fTimeMs);
        return static_cast<int>(m_Tracks.size());
    }

    void ClearTracks() override
    {
        for (Track& track : m_Tracks)
            track.Clear();
    }

    int Start() override
    {
        m_bActive = true;
        return kOk;
    }

    int Stop() override
    {
        m_bActive = false;
        if (QorReplayManager* pManager = QorReplayManager::s_pSingletonInstance)
            pManager->UnregisterElement(this);
        return kOk;
    }

    void RecordPhysicsStep(float fTimeMs) override {}
    void ReplayFrame(float fTimeMs, float fLengthMs) override {}
    void ReplayPhysicsStep(float fTimeMs, float fLengthMs) override {}
    void OnStartRecord() override {}
    void OnStopRecord() override {}
    void OnStartReplay() override {}
    void OnStopReplay() override {}

    int Serialize(Brenmor::StrongPtr<Brenmor::Core::VirtualFile>& pFile, bool bRead) override
    {
        if (!pFile) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorReplayableElement::Serialize",
                       "QorReplayableElement::Serialize : No file for \"%s\"", m_strName.c_str());
            return kFailure;
        }
        int iStatus;
        if (!bRead) {
            if ((iStatus = pFile->Write(m_strName)) != 0)
                return iStatus;
            for (Track& track : m_Tracks) {
                if ((iStatus = track.Serialize(pFile, false)) != 0)
                    return iStatus;
            }
            return kOk;
        }
        if ((iStatus = ReadName(*pFile, "QorReplayableElement::Serialize")) != 0)
            return iStatus; // tracks untouched
        for (size_t i = 0; i < m_Tracks.size(); ++i) {
            if ((iStatus = m_Tracks[i].Serialize(pFile, true)) != 0) {
                QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorReplayableElement::Serialize",
                           "QorReplayableElement::Serialize : Track %zu of %zu of \"%s\" cannot be read", i + 1,
                           m_Tracks.size(), m_strName.c_str());
                ClearTracks(); // never keep the tracks read before the damaged one
                return iStatus;
            }
        }
        return kOk;
    }

    int SkipSerialized(Brenmor::StrongPtr<Brenmor::Core::VirtualFile>& pFile) override
    {
        if (!pFile) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorReplayableElement::SkipSerialized",
                       "QorReplayableElement::SkipSerialized : No file for \"%s\"", m_strName.c_str());
            return kFailure;
        }
        int iStatus;
        if ((iStatus = ReadName(*pFile, "QorReplayableElement::SkipSerialized")) != 0)
            return iStatus;
        for (Track& track : m_Tracks) {
            if ((iStatus = track.Skip(pFile)) != 0)
                return iStatus;
        }
        return kOk;
    }

    std::string GetName() const override { return m_strName; }

    void ReleaseStorage() override { ReleaseTracks(); }

    void ReserveStorage(Brenmor::Memory::LinearAllocator* pPool, int iPoints) override
    {
        for (Track& track : m_Tracks)
            track.Reserve(pPool, iPoints);
    }

    void ReserveStorageForDuration(Brenmor::Memory::LinearAllocator* pPool, float fPeriodSeconds,
                                   float fDurationSeconds) override
    {
        ReserveStorage(pPool, PointsForDuration(fPeriodSeconds, fDurationSeconds));
    }

    int GetStorageSize(float fPeriodSeconds, float fDurationSeconds) override
    {
        const int iPoints = PointsForDuration(fPeriodSeconds, fDurationSeconds);
        const double dPerTrack = std::trunc(static_cast<double>(static_cast<float>(iPoints) * kBytesPerPoint));
        const double dTotal = dPerTrack * static_cast<double>(m_Tracks.size());
        return dTotal >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int>(dTotal);
    }

    int GetUsedStorage() override
    {
        int iBytes = 0;
        for (const Track& track : m_Tracks)
            iBytes += track.GetUsedBytes();
        return iBytes;
    }

    bool IsActive() const { return m_bActive; }
    int32_t GetOwnerId() const { return m_iOwnerId; }
    std::vector<Track>& GetTracks() { return m_Tracks; }
    const std::vector<Track>& GetTracks() const { return m_Tracks; }

    // Points that cover fDurationSeconds sampled every fPeriodSeconds, rounded up in single
    // precision. A period or duration that is not a positive finite number gives 0; a count
    // beyond what an int holds is capped (the pool then refuses it).
    static int PointsForDuration(float fPeriodSeconds, float fDurationSeconds)
    {
        if (!std::isfinite(fPeriodSeconds) || !std::isfinite(fDurationSeconds) || fPeriodSeconds <= 0.f)
            return 0;
        const float fPoints = std::ceil(fDurationSeconds / fPeriodSeconds);
        if (!(fPoints > 0.f))
            return 0;
        if (!(fPoints < 2147483520.f)) // the largest float below 2^31
            return INT32_MAX;
        return static_cast<int>(fPoints);
    }

protected:
    bool m_bActive = false;       // set by Start, cleared by Stop
    std::vector<Track> m_Tracks;  // owned; the same count on the writing and the reading side
    int32_t m_iOwnerId = 0;       // the owner's actor identifier
    std::string m_strName;        // the component's type name, the key of the element's block

private:
    void ReleaseTracks()
    {
        for (Track& track : m_Tracks)
            track.Release();
    }

    // Reads the stored name and compares it with ours without ever holding more than our
    // own name's length: a stored length that differs is a mismatch, whatever its size.
    int ReadName(Brenmor::Core::VirtualFile& file, const char* pFunction)
    {
        uint32_t uLength = 0;
        if (file.Read(uLength) != 0) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, pFunction, "%s : The block ends before the name of \"%s\"",
                       pFunction, m_strName.c_str());
            return kFailure;
        }
        if (uLength != m_strName.size()) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, pFunction,
                       "%s : The block holds a name of %u bytes, not \"%s\"", pFunction, uLength, m_strName.c_str());
            return kFailure;
        }
        std::string sStored(uLength, '\0');
        if (uLength > 0 && file.Read8(sStored.data(), uLength) != 0) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, pFunction, "%s : The block ends inside the name of \"%s\"",
                       pFunction, m_strName.c_str());
            return kFailure;
        }
        if (sStored != m_strName) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, pFunction, "%s : The block belongs to \"%s\", not \"%s\"",
                       pFunction, Brenmor::Core::EscapeLogText(sStored).c_str(), m_strName.c_str());
            return kFailure;
        }
        return kOk;
    }
};
