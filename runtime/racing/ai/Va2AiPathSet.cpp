/*
 * Turns a level's AI racing lines into closed paths and shares them out among the cars. Build
 * empties the set, collects path components from the caller's list or by actor name, then fills
 * one slot per line with the line itself and the borders found through the same actor's name.
 * AssignPath works on those slots and marks the one it returns as taken, so Build has to run first
 * and each call changes what the next one can get.
 */
#include "runtime/racing/ai/Va2AiPathSet.h"

#include <cstdio>
#include <limits>
#include <string>

#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/paths/Va2FastPath.h"
#include "runtime/racing/paths/Va2FastPathComp.h"

using namespace Brenmor;

namespace {

GameServices::Actor* FindActor(const std::string& sName)
{
    const GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    return pFactory ? pFactory->GetActorByName(StringId(sName.c_str())) : nullptr;
}

// A closed path through the named actor's children, or null when there is no such actor.
std::unique_ptr<Va2FastPath> ClosedPathOf(const std::string& sName)
{
    const GameServices::Actor* pActor = FindActor(sName);
    if (!pActor)
        return nullptr;
    auto pPath = std::make_unique<Va2FastPath>(*pActor);
    pPath->SetClosed(true);
    return pPath;
}

} // namespace

Va2AiPathSet::Va2AiPathSet() = default;

// Defined here, where the path types are complete: the header only forward-declares them, and the
// unique_ptr members need the full types to delete their paths.
Va2AiPathSet::~Va2AiPathSet() = default;

void Va2AiPathSet::Clear()
{
    m_iCount = 0;
    for (int i = 0; i < kMaxLines; ++i) {
        m_abFree[i] = false;
        m_apLines[i].reset();
        m_apLeftBorders[i].reset();
        m_apRightBorders[i].reset();
    }
    m_pCommonLeft.reset();
    m_pCommonRight.reset();
}

void Va2AiPathSet::Build(const std::vector<Va2FastPathComp*>& aiPaths)
{
    Clear();
    std::vector<Va2FastPathComp*> working;
    if (aiPaths.empty()) {
        for (int n = 1; n <= kMaxLines; ++n) {
            char acName[16];
            std::snprintf(acName, sizeof(acName), "AIPath%d", n);
            if (GameServices::Actor* pActor = FindActor(acName))
                if (auto* pComp = GameServices::GetComponent<Va2FastPathComp>(pActor))
                    working.push_back(pComp);
        }
    } else {
        working = aiPaths;
    }
    const size_t uEntries = working.size() < kMaxLines ? working.size() : kMaxLines;
    for (size_t u = 0; u < uEntries; ++u) {
        const GameServices::Actor* pActor = working[u] ? working[u]->GetOwner() : nullptr;
        if (!pActor)
            continue;
        auto pLine = std::make_unique<Va2FastValuePath>(*pActor);
        pLine->SetClosed(true);
        // Slots are indexed by m_iCount and not by u, so they stay packed when an entry is
        // skipped: entries A, null, C fill slots 0 and 1.
        m_apLines[m_iCount] = std::move(pLine);
        m_abFree[m_iCount] = true;
        const std::string sName = pActor->GetName().c_str();
        m_apLeftBorders[m_iCount] = ClosedPathOf(sName + "_Left");
        m_apRightBorders[m_iCount] = ClosedPathOf(sName + "_Right");
        ++m_iCount;
    }
    m_pCommonLeft = ClosedPathOf("CommonPathBorderLeft");
    m_pCommonRight = ClosedPathOf("CommonPathBorderRight");
}

int Va2AiPathSet::AssignPath(const Math::Vector3& carPosition)
{
    if (m_iCount == 0)
        return -1;
    int iNearest = -1;
    int iNearestFree = -1;
    float fNearest = std::numeric_limits<float>::max();
    float fNearestFree = std::numeric_limits<float>::max();
    for (int i = 0; i < m_iCount; ++i) {
        const float d = m_apLines[i]->MinSquaredDistanceToPolygon(carPosition);
        // strict comparisons: the first line wins a tie
        if (iNearest < 0 || d < fNearest) {
            fNearest = d;
            iNearest = i;
        }
        if (m_abFree[i] && (iNearestFree < 0 || d < fNearestFree)) {
            fNearestFree = d;
            iNearestFree = i;
        }
    }
    // Two lines at squared distances 4 and 9 from the same spot go to the first and second car; a
    // third finds none free and shares the nearer one. With at least one line, iNearest is set on
    // the first pass, so the index is valid here.
    const int iIndex = iNearestFree >= 0 ? iNearestFree : iNearest;
    m_abFree[iIndex] = false;
    return iIndex;
}
