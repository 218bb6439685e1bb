/*
 * Turns descriptions into live actors and owns them until they are destroyed. CreateActorFromDesc
 * works in two passes: BuildActor makes the actor, its components and then its children
 * recursively, and PostObjectInitActor follows once the tree is complete. Archetypes and clones
 * prepare a description and end in the same path. A component type must be registered before a
 * description names it, since CreateComponent looks up its creator by name. Actor pointers handed
 * out are not owning and end with DestroyActor, DestroyAllActors or ResetInstance.
 */
#include "platform/object/ObjectFactory.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace Brenmor::GameServices {
namespace {

std::unique_ptr<ObjectFactory>& Instance()
{
    static std::unique_ptr<ObjectFactory> s_pInstance;
    return s_pInstance;
}

const char* FileOf(const SerializationContext& context)
{
    return context.sFile.empty() ? "<code>" : context.sFile.c_str();
}

} // namespace

ObjectFactory* ObjectFactory::GetInstance()
{
    if (!Instance())
        Instance() = std::make_unique<ObjectFactory>();
    return Instance().get();
}

// Pointers from earlier GetInstance calls are dead after this; the next call builds a factory with
// no registrations and UIDs counting from 1 again.
void ObjectFactory::ResetInstance() { Instance().reset(); }

ObjectFactory::~ObjectFactory() { DestroyAllActors(); }

void RegisterComponentIntern(ObjectFactory* pFactory, GenericComponentCreator* pCreator, StringId name)
{
    pFactory->RegisterComponentIntern(pCreator, name);
}

// Takes ownership of pCreator, which must come from new. m_creators and m_names hold the same
// names, so a change to one needs the matching change to the other.
void ObjectFactory::RegisterComponentIntern(GenericComponentCreator* pCreator, StringId name)
{
    if (!pCreator)
        return;
    auto it = m_creators.find(name);
    if (it != m_creators.end()) {
        QMU_LOG(Core::LOG_WARNING, 0, "component type %s registered again; the new creator replaces the old one",
                name.c_str());
        it->second.reset(pCreator);
        return;
    }
    m_creators.emplace(name, std::unique_ptr<GenericComponentCreator>(pCreator));
    m_names.push_back(name);
}

int ObjectFactory::UnregisterComponent(StringId name)
{
    auto it = m_creators.find(name);
    if (it == m_creators.end())
        return kStatusFailed;
    m_creators.erase(it);
    m_names.erase(std::remove(m_names.begin(), m_names.end(), name), m_names.end());
    return kStatusOk;
}

GenericComponentCreator* ObjectFactory::FindCreator(StringId name) const
{
    auto it = m_creators.find(name);
    return it == m_creators.end() ? nullptr : it->second.get();
}

Component* ObjectFactory::CreateComponent(Actor& actor, StringId typeName, CreationDesc& desc)
{
    GenericComponentCreator* pCreator = FindCreator(typeName);
    if (!pCreator) {
        const SerializationContext empty;
        const SerializationContext& context = desc.pContext ? *desc.pContext : empty;
        QMU_LOG(Core::LOG_ERROR, 0, "%s:%d: unknown component type \"%s\" on actor %s", FileOf(context),
                desc.pComponentDesc ? desc.pComponentDesc->iLine : 0, typeName.c_str(), actor.GetName().c_str());
        if (desc.pContext)
            ++desc.pContext->iErrorCount;
        return nullptr;
    }
    Component* pComponent = pCreator->Create(actor, desc);
    if (!pComponent) {
        QMU_LOG(Core::LOG_ERROR, 0, "could not create a component %s on actor %s", typeName.c_str(),
                actor.GetName().c_str());
        return nullptr;
    }
    // The component joins the actor before its values are read: BuildActor calls Deserialize on
    // the returned pointer, and post-initialisation comes later still.
    actor.AddComponent(pComponent);
    if (pComponent->ShouldOwnerBeDynamic())
        actor.AddFlags(Actor::ACTOR_FLAG_DYNAMIC);
    return pComponent;
}

int ObjectFactory::PostObjectInitActor(Actor& actor, CreationDesc& desc)
{
    int iFirstFailure = kStatusOk;
    // A copy: a component may add or remove siblings while it initialises.
    std::vector<StrongPtr<Component>> components = actor.GetComponents();
    // The strong pointers in the copy keep a component alive if a sibling removes it during the
    // loop; one added during the loop is not visited here.
    for (const StrongPtr<Component>& pComponent : components) {
        const int iStatus = pComponent->PostObjectInit(desc);
        if (iStatus != kStatusOk) {
            QMU_LOG(Core::LOG_ERROR, 0, "post-initialisation of %s on actor %s failed with 0x%x",
                    pComponent->GetTypeInfo()->GetTypeName().c_str(), actor.GetName().c_str(), iStatus);
            if (iFirstFailure == kStatusOk)
                iFirstFailure = iStatus;
        }
    }
    return iFirstFailure;
}

unsigned long ObjectFactory::NextFreeUID()
{
    // UIDs given explicitly can lie ahead of the counter. With 1 and 2 taken and the counter at 1,
    // the loop stops at 3, which is returned, and 4 is left for the next call.
    while (GetActorByUID(m_uNextUID))
        ++m_uNextUID;
    return m_uNextUID++;
}

Actor* ObjectFactory::CreateActor(StringId name, unsigned long uUID, Actor* pParent)
{
    if (uUID != 0 && GetActorByUID(uUID)) {
        const unsigned long uFree = NextFreeUID();
        QMU_LOG(Core::LOG_WARNING, 0, "actor %s: UID %lu already in use, given %lu", name.c_str(), uUID, uFree);
        uUID = uFree;
    } else if (uUID == 0) {
        uUID = NextFreeUID();
    }
    // The vector may reallocate as it grows, but the actors stay at their heap addresses, so the
    // returned pointer remains valid.
    m_actors.push_back(std::make_unique<Actor>(name, uUID));
    Actor* pActor = m_actors.back().get();
    if (pParent)
        pActor->SetParent(pParent);
    return pActor;
}

Actor* ObjectFactory::BuildActor(const ActorDesc& desc, Actor* pParent, SerializationContext& context,
                                 std::vector<Actor*>& built)
{
    Actor* pActor = CreateActor(desc.name, desc.uUID, pParent);
    pActor->SetFlags(pActor->GetFlags() | desc.uFlags);
    pActor->SetLocalTransform(desc.localTransform);
    for (const ComponentDesc& componentDesc : desc.components) {
        CreationDesc creation{&desc, &componentDesc, &context};
        Component* pComponent = CreateComponent(*pActor, componentDesc.typeName, creation);
        if (pComponent)
            pComponent->Deserialize(context, &componentDesc);
    }
    // Listed before its children, so post-initialisation reaches a parent ahead of its
    // descendants.
    built.push_back(pActor);
    for (const ActorDesc& child : desc.children)
        BuildActor(child, pActor, context, built);
    return pActor;
}

Actor* ObjectFactory::CreateActorFromDesc(const ActorDesc& desc, Actor* pParent, SerializationContext* pContext)
{
    SerializationContext local;
    SerializationContext& context = pContext ? *pContext : local;
    std::vector<Actor*> built;
    // A refused property value was logged where it was read (file, line, why) and left the
    // property at its default: the actor and the rest of its tree are built all the same.
    Actor* pActor = BuildActor(desc, pParent, context, built);
    // Post-initialisation once the whole tree exists, so components find their siblings
    // and the actors they link to.
    for (Actor* pBuilt : built) {
        // One call covers a whole actor, so there is no single component description to pass and
        // that field is null.
        CreationDesc creation{&desc, nullptr, &context};
        PostObjectInitActor(*pBuilt, creation);
    }
    return pActor;
}

void ObjectFactory::RegisterArchetype(StringId name, const ActorDesc& desc) { m_archetypes[name] = desc; }

const ActorDesc* ObjectFactory::FindArchetype(StringId name)
{
    auto it = m_archetypes.find(name);
    if (it != m_archetypes.end())
        return &it->second;
    ActorDesc desc;
    // A failed load is not remembered, so the next request asks the loader again.
    if (!m_archetypeLoader || !m_archetypeLoader(name, desc))
        return nullptr;
    // Map nodes do not move, so the returned pointer survives the addition of other archetypes.
    return &(m_archetypes[name] = std::move(desc));
}

Actor* ObjectFactory::CreateActorFromArchetype(StringId archetype, StringId actorName, Actor* pParent)
{
    const ActorDesc* pDesc = FindArchetype(archetype);
    if (!pDesc) {
        QMU_LOG(Core::LOG_ERROR, 0, "archetype \"%s\" for actor %s is unknown or did not load", archetype.c_str(),
                actorName.c_str());
        return nullptr;
    }
    // Works on a copy so the stored archetype keeps its own name, UID and flags. UID 0 asks for a
    // fresh one for the root; a child whose described UID is held by an earlier instance gets a
    // new one in CreateActor.
    ActorDesc desc = *pDesc;
    desc.name = actorName;
    desc.uUID = 0;
    desc.uFlags |= Actor::ACTOR_FLAG_FROM_PREFAB;
    return CreateActorFromDesc(desc, pParent);
}

ActorDesc ObjectFactory::DescribeActor(const Actor& actor) const
{
    ActorDesc desc;
    desc.name = actor.GetName();
    desc.uFlags = actor.GetFlags();
    desc.localTransform = actor.GetLocalTransform();
    SerializationContext context;
    for (const StrongPtr<Component>& pComponent : actor.GetComponents()) {
        ComponentDesc componentDesc;
        pComponent->SerializeStep(context, componentDesc);
        desc.components.push_back(std::move(componentDesc));
    }
    for (const Actor* pChild : actor.GetChildren())
        desc.children.push_back(DescribeActor(*pChild));
    return desc;
}

Actor* ObjectFactory::CloneActor(const Actor& source, StringId newName, Actor* pParent)
{
    // The description is complete before anything is created, so even a parent inside the source's
    // own tree does not make the copy grow endlessly. With pParent null the clone becomes a
    // sibling of the source.
    ActorDesc desc = DescribeActor(source);
    desc.name = newName;
    return CreateActorFromDesc(desc, pParent ? pParent : source.GetParent());
}

Actor* ObjectFactory::GetActorByName(StringId name) const
{
    // Names need not be unique; the earliest created match wins.
    for (const auto& pActor : m_actors) {
        if (pActor->GetName() == name)
            return pActor.get();
    }
    return nullptr;
}

Actor* ObjectFactory::GetActorByUID(unsigned long uUID) const
{
    for (const auto& pActor : m_actors) {
        if (pActor->GetUID() == uUID)
            return pActor.get();
    }
    return nullptr;
}

// pActor must still be alive, since its children are read before it is looked up in m_actors. The
// child loop relies on a destroyed child leaving its parent's list; otherwise it would not end.
void ObjectFactory::DestroyActor(Actor* pActor)
{
    if (!pActor)
        return;
    // Children first, last one first.
    while (!pActor->GetChildren().empty())
        DestroyActor(pActor->GetChildren().back());
    auto it = std::find_if(m_actors.begin(), m_actors.end(), [pActor](const auto& p) { return p.get() == pActor; });
    if (it != m_actors.end())
        m_actors.erase(it);
}

std::vector<Component*> ObjectFactory::GetComponentsFor(CallbackType type) const
{
    std::vector<Component*> components;
    for (const auto& pActor : m_actors) {
        for (const StrongPtr<Component>& pComponent : pActor->GetComponents()) {
            if (pComponent->IsCallbackRegistered(type))
                components.push_back(pComponent.Get());
        }
    }
    // Stability matters: orders 5, 0, 5 come out as 0, 5, 5 with the two fives still in the
    // sequence they were collected.
    std::stable_sort(components.begin(), components.end(),
                     [](const Component* a, const Component* b) { return a->GetOrder() < b->GetOrder(); });
    return components;
}

void ObjectFactory::DestroyAllActors()
{
    // Newest first, so children (always newer than or re-parented under older actors) are
    // usually gone before their parents.
    while (!m_actors.empty()) {
        // Taken out of the vector before it is deleted, so code run by the actor's destructor sees
        // m_actors without it.
        std::unique_ptr<Actor> pActor = std::move(m_actors.back());
        m_actors.pop_back();
        pActor.reset();
    }
}

} // namespace Brenmor::GameServices
