#pragma once
// The decorative children of a car (lamps, exhaust, crew) turned with its drawn body: every
// frame each child's local matrix becomes the body's tilt times the local matrix it had at the
// car's start.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math/Matrix34.h"
#include "platform/math/Vector.h"

namespace Brenmor::GameServices {
class Actor;
}

class QorBodyTiltChildren {
public:
    // Forgets every child.
    void Clear();
    // A child and its local matrix at start. The actor is the car's own child: the car clears
    // the list at its stop, before its children can go.
    void Add(Brenmor::GameServices::Actor* pActor, const Brenmor::Math::Matrix34& mLocal);
    // Sets every child's local matrix (a null child is passed over) to tilt * its start
    // matrix, the very bits of that product.
    void Apply(const Brenmor::Math::Matrix34& tilt);
    size_t GetCount() const { return m_aChildren.size(); }

private:
    // A car's lamps share a few places and none of them is turned: the start matrices' axes and
    // places are kept once per distinct bit pattern, and the tilt turns each of those once a
    // frame. The product's axes are the tilt's turn of the start axes and its place the tilt's
    // transform of the start place, so the shared results are the product's own bits.
    struct Axes {
        Brenmor::Math::Vector3 x, y, z;
    };
    struct Child {
        Brenmor::GameServices::Actor* pActor = nullptr;
        uint32_t uAxes = 0;  // index in m_aAxes
        uint32_t uPlace = 0; // index in m_aPlaces
    };
    std::vector<Axes> m_aAxes;
    std::vector<Brenmor::Math::Vector3> m_aPlaces;
    std::vector<Child> m_aChildren; // in adding order
    // this frame's turned axes and moved places, by the same indices (kept: no allocation a frame)
    std::vector<Axes> m_aTurnedAxes;
    std::vector<Brenmor::Math::Vector3> m_aMovedPlaces;
};
