#pragma once
// The stage's route as FindFirstVa2MultiPath answers it (the first actor not kept out of the
// stage that has a route), for callers that ask several times a frame: a scripted drive asks
// for the racing line at every reading. The walk keeps the routes it passed on its way to the
// first one in the stage; they stay the candidates while no actor or component was made or
// destroyed (the actors' callback-list version). Their flags are read at every call, and when
// every kept one is out of the stage the walk runs again (an actor after them may answer).
#include <cstdint>
#include <vector>

class Va2MultiPath;

namespace Brenmor::GameServices {
class Actor;
}

class QorRouteLookup {
public:
    Va2MultiPath* Find();

private:
    struct Candidate {
        const Brenmor::GameServices::Actor* pActor = nullptr;
        Va2MultiPath* pRoute = nullptr;
    };
    bool m_bListed = false;
    uint64_t m_uVersion = 0;             // the actors' callback-list version the walk ran at
    std::vector<Candidate> m_candidates; // the routes the walk passed, in the actors' order
};
