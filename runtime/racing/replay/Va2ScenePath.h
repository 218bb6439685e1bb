#pragma once
// Replay track: a time-stamped sequence of sample records of one type, recorded at a fixed
// rate and read back at any time, with or without interpolation. Storage comes from the
// recording's linear pool (reserved before recording or loading), so recording a whole
// race never allocates per sample. The serialized track is the body of every recorded
// element in a replay or ghost file; replays and ghosts come from other machines, so the
// reader refuses anything that does not fit and leaves the track empty rather than half
// read (see docs/replay.md for the byte form).
//
// A record type T supplies, through Va2ScenePathRecord<T> (by default its own members):
//   int Read(VirtualFile&)  / int Write(VirtualFile&) const  - its file form, 0 on success;
//   T{}                     - its default value, returned when there is nothing to sample;
// and, for the default interpolation, a + b, a - b and a * float acting on its continuous
// fields (other fields come from the left operand).
#include "platform/core/FixedArrayCustomAllocator.h"
#include "platform/core/Intrusive.h"
#include "platform/core/Log.h"
#include "platform/files/VirtualFile.h"
#include "platform/math/Vector.h"
#include "platform/memory/LinearAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

// File form and default value of a record type; specialise for types without the members.
template <class T>
struct Va2ScenePathRecord {
    static T Default() { return T{}; }
    static int Read(Brenmor::Core::VirtualFile& file, T& record) { return record.Read(file); }
    static int Write(Brenmor::Core::VirtualFile& file, const T& record) { return record.Write(file); }
};

// Positions (old car replays): three 32-bit floats.
template <>
struct Va2ScenePathRecord<Brenmor::Math::Vector3> {
    static Brenmor::Math::Vector3 Default() { return {}; }
    static int Read(Brenmor::Core::VirtualFile& file, Brenmor::Math::Vector3& record)
    {
        float a[3] = {0.f, 0.f, 0.f};
        const int iStatus = file.Read32(a, sizeof(a));
        if (iStatus == 0)
            record = Brenmor::Math::Vector3(a[0], a[1], a[2]);
        return iStatus;
    }
    static int Write(Brenmor::Core::VirtualFile& file, const Brenmor::Math::Vector3& record)
    {
        const float a[3] = {record.x, record.y, record.z};
        return file.Write32(a, sizeof(a));
    }
};

// Cubic Bezier through S1 and S2 whose tangents come from the neighbours S0 and S3. With
// points 200 ms apart and the divisor 6 the tangents are those of a Catmull-Rom spline.
template <class T>
struct Va2ScenePathDefaultInterpolation {
    void Interpolate(const T& s0, const T& s1, const T& s2, const T& s3, float t0, float t1, float t2, float t3,
                     T* pOut, float f, float fDivisor) const
    {
        // Written as 1 / ((1 / (dt / 400)) * D) so that k is 0 when the neighbours share a
        // time (1 / 0 is infinite, and 1 / infinity is 0).
        const float k1 = 1.f / ((1.f / ((t2 - t0) / 400.f)) * fDivisor);
        const float k2 = 1.f / ((1.f / ((t3 - t1) / 400.f)) * fDivisor);
        const T c1 = s1 + (s2 - s0) * k1;
        const T c2 = s2 + (s1 - s3) * k2;
        const float g = 1.f - f;
        const float f2 = f * f;
        const float g2 = g * g;
        *pOut = (((s1 * g) * g2 + ((c1 * 3.f) * f) * g2) + ((c2 * 3.f) * f2) * g) + (s2 * f) * f2;
    }
};

template <class T, class Interp = Va2ScenePathDefaultInterpolation<T>>
class Va2ScenePath {
public:
    using Record = T;
    static constexpr int kOk = 0;
    static constexpr int kFailure = 0x10000;
    // A gap between two points above this (ms) is a cut in the recording (a respawn, a
    // restart): neighbour lookups do not reach across it.
    static constexpr float kMaxNeighbourGapMs = 1500.f;
    static constexpr float kFreshDivisor = 6.f;

    Va2ScenePath() = default;
    // Tracks are copied only when the element's vector of tracks moves them; a copy keeps
    // the settings and starts without points or storage, so a block is never shared.
    Va2ScenePath(const Va2ScenePath& other) : m_bLoop(other.m_bLoop), m_fDivisor(other.m_fDivisor) {}
    Va2ScenePath& operator=(const Va2ScenePath&) = delete;
    ~Va2ScenePath() { Release(); }

    // Storage for uPoints records and times from the pool; a null pool leaves the track
    // without storage. Storage held before is given back first.
    void Reserve(Brenmor::Memory::LinearAllocator* pPool, int iPoints)
    {
        Release();
        const uint32_t uPoints = (pPool && iPoints > 0) ? static_cast<uint32_t>(iPoints) : 0u;
        ReserveArray(m_Points, pPool, uPoints);
        ReserveArray(m_Times, pPool, uPoints);
        m_iNbPoints = 0;
    }

    // Gives both blocks back to the pool; the track holds no point afterwards.
    void Release()
    {
        m_Points.Clear();
        m_Times.Clear();
        m_Points.SetCapacity(0);
        m_Times.SetCapacity(0);
        m_Points.SetSize(0);
        m_Times.SetSize(0);
        m_iNbPoints = 0;
        m_iCursor = 0;
        m_fCursorTime = 0.f;
    }

    // Empties the track and keeps its storage (the start of a recording).
    void Clear()
    {
        m_iNbPoints = 0;
        m_Points.SetSize(0);
        m_Times.SetSize(0);
        m_iCursor = 0;
        m_fCursorTime = 0.f;
        m_bLoop = false;
    }

    // Keeps the leading points whose time is at or before fTimeMs (going back to a saved
    // moment of the race).
    void CutAt(float fTimeMs)
    {
        int n = 0;
        while (n < m_iNbPoints && m_Times[static_cast<uint32_t>(n)] <= fTimeMs)
            ++n;
        m_iNbPoints = n;
        if (m_Points.GetData() && static_cast<int>(m_Points.GetSize()) >= n)
            m_Points.SetSize(static_cast<uint32_t>(n));
        if (m_Times.GetData() && static_cast<int>(m_Times.GetSize()) >= n)
            m_Times.SetSize(static_cast<uint32_t>(n));
        m_fCursorTime = std::min(m_fCursorTime, fTimeMs);
        // keep the cursor on a point that still exists, so a lookup never reads past the cut
        m_iCursor = std::clamp(m_iCursor, 0, std::max(n - 1, 0));
    }

    // Appends one point; a full track (or one without storage) drops it.
    void AddPoint(const T& record, float fTimeMs)
    {
        if (Capacity() == 0 || m_Points.GetSize() >= Capacity() || m_Times.GetSize() >= Capacity()) {
            QMU_LOG_FN(Brenmor::Core::LOG_INFO, 0, "Va2ScenePath::AddPoint",
                       "Va2ScenePath::AddPoint : Not enough memory to add more point");
            return;
        }
        m_Points.Add(record);
        m_Times.Add(fTimeMs);
        m_iNbPoints = static_cast<int>(m_Points.GetSize());
    }

    // The record at fTimeMs, interpolated between the points around it; the default record
    // when fLengthMs is 0 or the track is empty. Returns the cursor index.
    int Sample(float fLengthMs, float fTimeMs, T* pOut)
    {
        int iNext = 0;
        if (!Lookup(fLengthMs, fTimeMs, pOut, iNext))
            return 0;
        float f = 0.f;
        if (iNext >= 0 && iNext < m_iNbPoints) {
            const float fNextTime = TimeAt(iNext);
            if (fNextTime != m_fCursorTime) {
                const float fLo = std::min(m_fCursorTime, fNextTime);
                const float fHi = std::max(m_fCursorTime, fNextTime);
                f = (fTimeMs - fLo) / (fHi - fLo);
            }
        }
        Dispatch(m_iCursor, f, pOut);
        return m_iCursor;
    }

    // The record of the point the cursor lands on, without interpolation.
    int GetPointAt(float fLengthMs, float fTimeMs, T* pOut)
    {
        int iNext = 0;
        if (!Lookup(fLengthMs, fTimeMs, pOut, iNext))
            return 0;
        *pOut = PointAt(m_iCursor);
        return m_iCursor;
    }

    int PrevPointIndex(int i) const
    {
        const int n = m_iNbPoints;
        if (n <= 0)
            return 0;
        i = Wrap(i);
        const int j = i - 1;
        if (j < 0)
            return m_bLoop ? n - 1 : 0;
        return std::fabs(TimeAt(j) - TimeAt(i)) > kMaxNeighbourGapMs ? i : j;
    }

    int NextPointIndex(int i, int iSteps) const
    {
        const int n = m_iNbPoints;
        if (n <= 0)
            return 0;
        i = Wrap(i);
        for (int s = 0; s < iSteps; ++s) {
            const int j = i + 1;
            if (j < n) {
                if (std::fabs(TimeAt(j) - TimeAt(i)) > kMaxNeighbourGapMs)
                    break;
                i = j;
            } else {
                i = m_bLoop ? 0 : n - 1;
            }
        }
        return i;
    }

    // Writes (bRead false) or reads the track. See docs/replay.md for the form.
    int Serialize(Brenmor::StrongPtr<Brenmor::Core::VirtualFile>& pFile, bool bRead)
    {
        if (!pFile) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "Va2ScenePath::Serialize", "Va2ScenePath::Serialize : No file");
            return kFailure;
        }
        return bRead ? ReadFrom(*pFile) : WriteTo(*pFile);
    }

    // Reads past one serialized track without keeping it.
    int Skip(Brenmor::StrongPtr<Brenmor::Core::VirtualFile>& pFile)
    {
        if (!pFile) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "Va2ScenePath::Skip", "Va2ScenePath::Skip : No file");
            return kFailure;
        }
        Brenmor::Core::VirtualFile& file = *pFile;
        float fDivisor = 0.f;
        uint8_t uLoop = 0;
        int32_t iCount = 0;
        int iStatus = ReadHeader(file, "Va2ScenePath::Skip", fDivisor, uLoop, iCount);
        if (iStatus != 0)
            return iStatus;
        if (iCount < 0) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "Va2ScenePath::Skip",
                       "Va2ScenePath::Skip : Negative point count %d", iCount);
            return kFailure;
        }
        // every point holds at least its 4-byte time: a count the file cannot hold ends here
        if (static_cast<uint64_t>(iCount) * 4u > file.GetRemaining()) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "Va2ScenePath::Skip",
                       "Va2ScenePath::Skip : The track ends before its %d points", iCount);
            return kFailure;
        }
        for (int32_t i = 0; i < iCount; ++i) {
            float fTime = 0.f;
            T record{};
            if ((iStatus = file.Read(fTime)) != 0 || (iStatus = Va2ScenePathRecord<T>::Read(file, record)) != 0) {
                QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "Va2ScenePath::Skip",
                           "Va2ScenePath::Skip : Point %d of %d cannot be read", i, iCount);
                return iStatus;
            }
        }
        return kOk;
    }

    int GetNbPoints() const { return m_iNbPoints; }
    // Points the storage holds (0 without storage).
    uint32_t Capacity() const { return m_Points.GetData() && m_Times.GetData() ? m_Points.GetCapacity() : 0u; }
    const T& GetPoint(int i) const { return m_Points[static_cast<uint32_t>(i)]; }
    float GetTime(int i) const { return m_Times[static_cast<uint32_t>(i)]; }
    uint32_t GetPointsSize() const { return m_Points.GetSize(); }
    uint32_t GetTimesSize() const { return m_Times.GetSize(); }
    bool IsLoop() const { return m_bLoop; }
    void SetLoop(bool bLoop) { m_bLoop = bLoop; }
    float GetDivisor() const { return m_fDivisor; }
    int GetCursor() const { return m_iCursor; }
    float GetCursorTime() const { return m_fCursorTime; }
    Interp& GetInterp() { return m_Interp; }
    // Bytes in use: records and their times.
    int GetUsedBytes() const
    {
        return static_cast<int>(m_Points.GetSize() * sizeof(T) + m_Times.GetSize() * sizeof(float));
    }

private:
    template <class E>
    static void ReserveArray(Brenmor::Core::FixedArrayCustomAllocator<E>& array, Brenmor::Memory::LinearAllocator* pPool,
                             uint32_t uPoints)
    {
        array.SetAllocator(pPool);
        array.SetCapacity(pPool ? uPoints : 0u);
        array.SetSize(0);
        if (pPool)
            array.Reserve();
        if (!array.GetData())
            array.SetCapacity(0); // the pool could not supply it: nothing can be recorded
    }

    int Wrap(int i) const
    {
        const int n = m_iNbPoints;
        if (i >= n)
            i = i < 2 * n ? i - n : i % n;
        return std::max(i, 0);
    }

    float TimeAt(int i) const { return m_Times[static_cast<uint32_t>(i)]; }
    const T& PointAt(int i) const { return m_Points[static_cast<uint32_t>(i)]; }

    // Moves the cursor to fTimeMs; false (and the default record) when there is nothing to
    // look up. iNext receives the index of the point after the cursor.
    bool Lookup(float fLengthMs, float fTimeMs, T* pOut, int& iNext)
    {
        const int n = m_iNbPoints;
        if (fLengthMs == 0.f || n <= 0) {
            *pOut = Va2ScenePathRecord<T>::Default();
            return false;
        }
        int c = std::clamp(m_iCursor, 0, n - 1);
        float ct = m_fCursorTime;
        if (ct < fTimeMs) {
            // a point recorded at exactly the time is the one found, as going backwards finds it
            while (c + 1 < n && TimeAt(c + 1) <= fTimeMs) {
                ++c;
                ct = TimeAt(c);
            }
            iNext = c + 1;
        } else if (ct > fTimeMs) {
            while (c - 1 >= 0 && TimeAt(c - 1) > fTimeMs) {
                --c;
                ct = TimeAt(c);
            }
            iNext = c;
            c = std::max(c - 1, 0);
            ct = TimeAt(c);
        } else {
            iNext = c;
        }
        m_iCursor = c;
        m_fCursorTime = ct;
        return true;
    }

    void Dispatch(int c, float f, T* pOut)
    {
        const int n = m_iNbPoints;
        if (n <= 0)
            return;
        if (n < 2 || f == 0.f) {
            *pOut = PointAt(c);
            return;
        }
        const int i0 = PrevPointIndex(c);
        const int i2 = NextPointIndex(c, 1);
        const int i3 = NextPointIndex(c, 2);
        m_Interp.Interpolate(PointAt(i0), PointAt(c), PointAt(i2), PointAt(i3), TimeAt(i0), TimeAt(c), TimeAt(i2),
                             TimeAt(i3), pOut, f, m_fDivisor);
    }

    int WriteTo(Brenmor::Core::VirtualFile& file) const
    {
        if (m_iNbPoints != static_cast<int>(m_Points.GetSize()) || m_Points.GetSize() != m_Times.GetSize()) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "Va2ScenePath::Serialize",
                       "Va2ScenePath::Serialize : Point count %d differs from the %u points held", m_iNbPoints,
                       m_Points.GetSize());
            return kFailure;
        }
        int iStatus;
        const uint8_t uLoop = m_bLoop ? 1 : 0;
        if ((iStatus = file.Write(m_fDivisor)) != 0 || (iStatus = file.Write(uLoop)) != 0 ||
            (iStatus = file.Write(static_cast<int32_t>(m_iNbPoints))) != 0)
            return iStatus;
        for (uint32_t i = 0; i < m_Points.GetSize(); ++i) {
            if ((iStatus = file.Write(m_Times[i])) != 0 || (iStatus = Va2ScenePathRecord<T>::Write(file, m_Points[i])) != 0)
                return iStatus;
        }
        return kOk;
    }

    // The track header (tangent divisor, loop flag, point count); a header cut short is logged
    // under pFunction and its read status answered.
    static int ReadHeader(Brenmor::Core::VirtualFile& file, const char* pFunction, float& fDivisor, uint8_t& uLoop,
                          int32_t& iCount)
    {
        int iStatus;
        if ((iStatus = file.Read(fDivisor)) != 0 || (iStatus = file.Read(uLoop)) != 0 ||
            (iStatus = file.Read(iCount)) != 0)
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, pFunction, "%s : The track ends inside its header", pFunction);
        return iStatus;
    }

    // Outside input: any fault logs one error, empties the track and fails.
    int ReadFrom(Brenmor::Core::VirtualFile& file)
    {
        float fDivisor = 0.f;
        uint8_t uLoop = 0;
        int32_t iCount = 0;
        int iStatus = ReadHeader(file, "Va2ScenePath::Serialize", fDivisor, uLoop, iCount);
        if (iStatus != 0)
            return Fail(iStatus);
        // the divisor scales the tangents: zero, negative or not a number would make every
        // interpolated sample infinite or meaningless
        if (!std::isfinite(fDivisor) || fDivisor <= 0.f) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "Va2ScenePath::Serialize",
                       "Va2ScenePath::Serialize : Tangent divisor %g is not a positive number", fDivisor);
            return Fail(kFailure);
        }
        if (iCount < 0) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "Va2ScenePath::Serialize",
                       "Va2ScenePath::Serialize : Negative point count %d", iCount);
            return Fail(kFailure);
        }
        // refuse rather than keep the first points: the rest would be read as the next track
        if (static_cast<uint32_t>(iCount) > Capacity()) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "Va2ScenePath::Serialize",
                       "Va2ScenePath::Serialize : Not enough memory to read all points");
            return Fail(kFailure);
        }
        m_fDivisor = fDivisor;
        m_bLoop = uLoop == 1;
        m_iNbPoints = 0;
        m_Points.SetSize(0);
        m_Times.SetSize(0);
        float fPrevious = 0.f;
        for (int32_t i = 0; i < iCount; ++i) {
            float fTime = 0.f;
            T record{};
            if ((iStatus = file.Read(fTime)) != 0 || (iStatus = Va2ScenePathRecord<T>::Read(file, record)) != 0) {
                QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "Va2ScenePath::Serialize",
                           "Va2ScenePath::Serialize : Point %d of %d cannot be read", i, iCount);
                return Fail(iStatus ? iStatus : kFailure);
            }
            // lookups walk the times in order: a time out of order or not finite is damage
            if (!std::isfinite(fTime) || (i > 0 && fTime < fPrevious)) {
                QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "Va2ScenePath::Serialize",
                           "Va2ScenePath::Serialize : Point %d has time %g, before the previous point or not finite", i,
                           fTime);
                return Fail(kFailure);
            }
            fPrevious = fTime;
            m_Points.Add(record);
            m_Times.Add(fTime);
        }
        m_iNbPoints = static_cast<int>(m_Points.GetSize());
        m_iCursor = 0;
        m_fCursorTime = 0.f;
        if (m_iNbPoints != iCount)
            return Fail(kFailure);
        return kOk;
    }

    int Fail(int iStatus)
    {
        Clear();
        m_iCursor = 0;
        m_fCursorTime = 0.f;
        return iStatus;
    }

    int m_iNbPoints = 0;
    Brenmor::Core::FixedArrayCustomAllocator<T> m_Points;
    Brenmor::Core::FixedArrayCustomAllocator<float> m_Times; // ms from the start of the recording, non-decreasing
    bool m_bLoop = true;                                      // neighbours wrap around the ends
    float m_fDivisor = kFreshDivisor;                         // tangent divisor of the cubic interpolation, > 0
    int m_iCursor = 0;                                        // point found by the last lookup
    float m_fCursorTime = 0.f;                                // ms, time belonging to the cursor
    Interp m_Interp;
};
