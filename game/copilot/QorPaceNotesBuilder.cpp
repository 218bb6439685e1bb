/*
 * Loads a special stage's pace notes and ties them to the trigger actors under the owner's actor
 * by shared name. PostObjectInit, Reload and Rebuild all go through LoadFile, which picks the
 * path, empties m_notes and reads the file. m_notes owns the notes and the triggers hold plain
 * pointers into it, so both editor actions write new links once the load has succeeded. Rebuild
 * passes each note's name to the actor it creates, and Reload uses actor names to find the notes
 * again.
 */
#include "game/copilot/QorPaceNotesBuilder.h"

#include <cstdio>

#include "game/copilot/QorCopilotTrigger.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/MemberMap.h"
#include "platform/object/ObjectFactory.h"
#include "runtime/racing/paths/Va2FastPath.h"

using namespace Brenmor;

QMU_IMPLEMENT_TYPE(QorPaceNotesBuilder, "QorPaceNotesBuilder", Brenmor::GameServices::Component)

namespace {

// "Main/Stage/Note" for the messages: the actor's place in the level.
std::string ActorPath(const GameServices::Actor* pActor)
{
    // Walks from the actor up to the root and puts each parent in front: "Note", then
    // "Stage/Note", then "Main/Stage/Note". A null actor gives an empty string.
    std::string sPath;
    for (const GameServices::Actor* p = pActor; p; p = p->GetParent())
        sPath = sPath.empty() ? std::string(p->GetName().c_str()) : std::string(p->GetName().c_str()) + "/" + sPath;
    return sPath;
}

} // namespace

QorPaceNotesBuilder::QorPaceNotesBuilder(GameServices::Actor& owner, GameServices::CreationDesc& desc)
    : Component(owner, desc)
{
}

QorPaceNotesBuilder::~QorPaceNotesBuilder() = default;

int QorPaceNotesBuilder::PostObjectInit(GameServices::CreationDesc& desc)
{
    if (LoadFile() != 0) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorPaceNotesBuilder::PostObjectInit", "Error loading pacenote,skipping");
        return 0x10000;
    }
    return 0;
}

// With m_iSS 3 and a rally named Alpha the pattern ends in Alpha/SS3.cfg. Whether the file exists
// is not checked here; a missing one shows up as a failed load in LoadFileForLevel.
std::string QorPaceNotesBuilder::GetStageFilePath(const QorRaceManager* pRaceManager, const std::string& sLevelPath) const
{
    // a level loaded on its own (tools, the editor) has no race manager and so no rally to look for
    if (!pRaceManager)
        return kDefaultFile;
    const RallyData* pRally = pRaceManager->GetRallyDataByName(sLevelPath);
    if (!pRally) {
        QMU_LOG_FN(Core::LOG_WARNING, 0, "QorPaceNotesBuilder::LoadFile", "No RallyData found, using default");
        return kDefaultFile;
    }
    char acPath[512];
    std::snprintf(acPath, sizeof(acPath), kStageFilePattern, pRally->GetName().c_str(), m_iSS);
    return acPath;
}

int QorPaceNotesBuilder::LoadFile()
{
    const Game::GameEngine* pEngine = Game::GameEngine::s_pInstance;
    return LoadFileForLevel(pEngine ? pEngine->GetLevelPath() : std::string());
}

int QorPaceNotesBuilder::LoadFileForLevel(const std::string& sLevelPath)
{
    const std::string sPath = GetStageFilePath(QorRaceManager::s_pSingletonInstance, sLevelPath);
    // Emptied before the read, so notes of the previous file cannot mix with the new ones.
    m_notes.Clear();
    QMU_LOG_FN(Core::LOG_INFO, 0, "QorPaceNotesBuilder::LoadFile", "Loading pacenotes file %s", sPath.c_str());
    const bool bLoaded = m_notes.MorphLoadFromFile(sPath.c_str(), "PaceNotes", false);
    // A file that loads but holds no note fails too. Rebuild relies on this, as it divides by the
    // note count.
    return bLoaded && m_notes.GetCount() > 0 ? 0 : 0x10000;
}

// The result points into the builder's m_notes, so the caller must not delete it or keep it past
// the next load.
const QorCopilotData* QorPaceNotesBuilder::FindNoteForActor(const GameServices::Actor* pActor,
                                                            const QorPaceNotesBuilder* pBuilder)
{
    if (!pActor || !pBuilder)
        return nullptr;
    return pBuilder->m_notes.Find(pActor->GetName());
}

void QorPaceNotesBuilder::Reload()
{
    if (LoadFile() != 0)
        return;
    for (GameServices::Actor* pChild : GetOwner()->GetChildren()) {
        QorCopilotTriggerAction* pAction = GameServices::GetComponent<QorCopilotTriggerAction>(pChild);
        if (!pAction) {
            QMU_LOG_FN(Core::LOG_WARNING, 0, "QorPaceNotesBuilder::Reload",
                       "Actor %s does not have QorCopilotTriggerAction component", ActorPath(pChild).c_str());
            continue; // nothing on it could call a note
        }
        // the old note died with the reload: never keep a link to it
        pAction->m_pBoundNote = FindNoteForActor(pChild, this);
        if (!pAction->m_pBoundNote)
            QMU_LOG_FN(Core::LOG_WARNING, 0, "QorPaceNotesBuilder::Reload", "Can't find pacenote for Actor %s",
                       ActorPath(pChild).c_str());
    }
}

// The spline and the notes are both checked before the first DestroyActor, so a run that fails
// either check leaves the placed triggers standing.
void QorPaceNotesBuilder::Rebuild()
{
    const GameServices::Actor* pSplineActor = m_spline.GetEntity();
    if (!pSplineActor) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, "QorPaceNotesBuilder::Rebuild", "Please spcify a spline");
        return;
    }
    if (LoadFile() != 0)
        return;
    const Va2FastPath path(*pSplineActor);
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    // copy: destroying a child takes it out of the list being walked
    const std::vector<GameServices::Actor*> children = GetOwner()->GetChildren();
    for (GameServices::Actor* pChild : children)
        pFactory->DestroyActor(pChild);

    // With 2000 m and 5 notes the step is 400 m. It is added before each placement, so the
    // triggers stand at 400, 800, 1200, 1600 and 2000 m, and none at the start.
    const float fStep = path.GetLength() / static_cast<float>(m_notes.GetCount());
    float fDistance = 0.f;
    for (const auto& [name, pNote] : m_notes.GetElements()) {
        GameServices::Actor* pActor = pFactory->CreateActorFromArchetype(StringId(kTriggerArchetype), name, GetOwner());
        if (!pActor) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, "QorPaceNotesBuilder::Rebuild", "%s: no pace-note trigger archetype",
                       kTriggerArchetype);
            break;
        }
        if (QorCopilotTriggerAction* pAction = GameServices::GetComponent<QorCopilotTriggerAction>(pActor)) {
            // Only the simple level gets distances here: a note with 3 signs gets {10, 10, 10}.
            pAction->m_aDistances[QorCopilotTriggerAction::LEVEL_SIMPLE].assign(pNote->signs.size(), kDefaultSignDistance);
            pAction->m_pBoundNote = pNote.get();
        }
        fDistance += fStep;
        Math::Vector3 position, direction;
        if (const GameServices::CatmullSpline* pSpline = path.GetSpline())
            pSpline->GetPosDirAtDistance(fDistance, position, direction);
        // a box 1 m along the road, 8 m across and 5 m high, standing upright on the line
        Math::Matrix34 world;
        const Math::Vector3 along = direction.LengthSquared() > 0.f ? direction.Normalized() : Math::Vector3{1.f, 0.f, 0.f};
        // For a road along X, (0,0,1) x (1,0,0) gives across = (0,1,0), and along x across gives
        // up = (0,0,1). On a slope across stays level while up tilts with the road. Up needs no
        // Normalized because it comes from two perpendicular unit vectors.
        const Math::Vector3 across = Math::Vector3{0.f, 0.f, 1.f}.Cross(along).Normalized();
        const Math::Vector3 up = along.Cross(across);
        world.xAxis = along * 1.f;
        world.yAxis = across * 8.f;
        world.zAxis = up * 5.f;
        world.translation = position;
        pActor->SetWorldTransform(world);
    }
    ++m_iEditorRefreshes;
}

void QorPaceNotesBuilder::RegisterMembers()
{
    Core::MemberTable<QorPaceNotesBuilder> t;
    if (!t.IsNew())
        return;
    t.Field("SS", &QorPaceNotesBuilder::m_iSS);
    t.Field("Spline", &QorPaceNotesBuilder::m_spline);
    t.Callback("Rebuild", &QorPaceNotesBuilder::Rebuild, 0x10);
    t.Callback("Reload", &QorPaceNotesBuilder::Reload);
}
