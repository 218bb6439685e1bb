#pragma once
// One recorded sample of the car's breakable parts, in one of two forms chosen by its
// kind byte:
//  - transform (kind 0): where a part that came off the car is (its physics body's
//    position and packed rotation), which element it shows and which of its joints broke;
//  - state list (kind non-zero): the element shown by each part that never comes off, one
//    byte each, at most kMaxStates.
// File form: the kind byte; a transform then holds 3 x 32-bit position, 3 x 16-bit
// rotation, the state byte and the joint-flags byte; a state list its count byte and that
// many state bytes. A stored count above kMaxStates is refused (the record cannot hold it).
#include "platform/files/VirtualFile.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

#include <cstdint>

struct QorVehicleBreakablesReplayable {
    static constexpr uint8_t kKindTransform = 0;
    static constexpr uint8_t kKindStateList = 1;
    static constexpr uint32_t kMaxStates = 19;

    struct Transform {
        Brenmor::Math::Vector3 m_vPosition;         // m, world
        Brenmor::Math::Quat3s16Normalized m_Rotation; // world
        uint8_t m_uState = 0;      // BreakableType of the part's current element
        uint8_t m_uJointFlags = 0; // bit i: joint i (0..3) of the current element is broken
    };
    struct StateList {
        uint8_t m_aStates[kMaxStates] = {}; // BreakableType of each part without a physics element, in part order
        uint8_t m_uCount = 0;               // values in use, <= kMaxStates
    };

    uint8_t m_uKind = kKindTransform;
    union {
        Transform m_Transform;
        StateList m_StateList;
    };

    QorVehicleBreakablesReplayable() : m_Transform() {}
    QorVehicleBreakablesReplayable(const QorVehicleBreakablesReplayable& o) = default;
    QorVehicleBreakablesReplayable& operator=(const QorVehicleBreakablesReplayable& o) = default;

    static QorVehicleBreakablesReplayable MakeTransform(const Brenmor::Math::Vector3& vPosition,
                                                        const Brenmor::Math::Quat3s16Normalized& rotation,
                                                        uint8_t uState, uint8_t uJointFlags);
    static QorVehicleBreakablesReplayable MakeStateList();
    bool IsStateList() const { return m_uKind != kKindTransform; }
    // Appends a state value to a state list; false when it is full.
    bool AddState(uint8_t uState);

    bool operator==(const QorVehicleBreakablesReplayable& o) const;
    bool operator!=(const QorVehicleBreakablesReplayable& o) const { return !(*this == o); }

    int Read(Brenmor::Core::VirtualFile& file);
    int Write(Brenmor::Core::VirtualFile& file) const;

    // A state list is held as it is; a part that jumped (more than 25 m between the two
    // samples, or 50 m from the one before) snaps to the next sample; otherwise the position
    // follows a cubic Bezier (a straight line when the sample after is over 50 m away) and
    // the rotation a spherical interpolation, state and joints from the earlier sample.
    struct QorVehicleBreakablesInterp {
        void Interpolate(const QorVehicleBreakablesReplayable& s0, const QorVehicleBreakablesReplayable& s1,
                         const QorVehicleBreakablesReplayable& s2, const QorVehicleBreakablesReplayable& s3, float t0,
                         float t1, float t2, float t3, QorVehicleBreakablesReplayable* pOut, float f,
                         float fDivisor) const;
        // Shortest-arc spherical interpolation from a to b, unit length.
        static Brenmor::Math::Quaternion Slerp(const Brenmor::Math::Quaternion& a, const Brenmor::Math::Quaternion& b,
                                               float f);
    };
};
