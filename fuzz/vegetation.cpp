// The level's vegetation: the bytes are read as a level whose actors are built and started
// with the vegetation type known (every plant goes into the level's spawner, within the
// bound), then the same bytes, after a first byte choosing the property, are written as the
// text of one property of a vegetation component, which is started as well.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/engine/GameContext.h"
#include "platform/engine/LevelFile.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "platform/world/GenericInstanceComponent.h"
#include "platform/world/GenericInstanceSpawner.h"

using Brenmor::GameServices::Actor;
using Brenmor::GameServices::ActorDesc;
using Brenmor::GameServices::GenericInstanceComponent;
using Brenmor::GameServices::ObjectFactory;

namespace {

Brenmor::Game::GameContext& Context()
{
    static Brenmor::Game::GameContext s_context;
    return s_context;
}

// Starts every component of the actors, checks the spawner's bound, stops them and lets
// the actors go.
void StartStopAndDestroy(const std::vector<Actor*>& actors)
{
    size_t uComponents = 0;
    for (Actor* pActor : actors)
        for (const auto& pComponent : pActor->GetComponents()) {
            pComponent->Start(Context());
            ++uComponents;
        }
    if (const Brenmor::Game::GenericInstanceSpawner* pSpawner = Brenmor::Game::GenericInstanceSpawner::GetInstance())
        if (pSpawner->GetInstanceCount() > uComponents * GenericInstanceComponent::kMaxInstances) {
            std::fprintf(stderr, "%zu plants from %zu components\n", pSpawner->GetInstanceCount(), uComponents);
            std::abort();
        }
    for (Actor* pActor : actors)
        for (const auto& pComponent : pActor->GetComponents())
            pComponent->Stop(Context());
    for (Actor* pActor : actors)
        ObjectFactory::GetInstance()->DestroyActor(pActor);
    if (Brenmor::Game::GenericInstanceSpawner::GetInstance()) {
        std::fprintf(stderr, "the spawner outlived the level's vegetation\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    Brenmor::GameServices::RegisterComponent<GenericInstanceComponent>(ObjectFactory::GetInstance());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), uSize);
    std::vector<ActorDesc> descs;
    Brenmor::Game::LevelFile::ParseLevelText(sText, "DATA:/LEVELS/FUZZ.PLM", descs);
    std::vector<Actor*> built;
    for (const ActorDesc& desc : descs)
        if (Actor* pActor = ObjectFactory::GetInstance()->CreateActorFromDesc(desc))
            built.push_back(pActor);
    StartStopAndDestroy(built);

    if (uSize == 0)
        return 0;
    Actor* pActor = ObjectFactory::GetInstance()->CreateActor(Brenmor::StringId("FuzzPlants"));
    auto* pPlants = FuzzSupport::AddComponent<GenericInstanceComponent>(*pActor);
    static const char* const kProperties[] = {"Positions", "Particle Effect", "Model Height", "Scale"};
    pPlants->SetPropertyFromText(Brenmor::StringId(kProperties[pData[0] & 3]), sText.substr(1));
    StartStopAndDestroy({pActor});
    return 0;
}
