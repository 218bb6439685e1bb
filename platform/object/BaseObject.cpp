/*
 * Keeps the engine's managers alive through strong references and runs their lifetime hooks.
 * CreateObject finds a creator by name, runs the object's Create and Register and leaves it on the
 * stack; DestroyObject undoes this through Destroy and Unregister. Register and Unregister are
 * virtual and lead back to Push and Remove, which tolerate repeats, so the stack can call those
 * two again itself and the outcome does not depend on an override. CallAll walks a copy of the
 * list, so hooks may change the stack.
 */
#include "platform/object/BaseObject.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace Brenmor::Game {
namespace {

std::unique_ptr<BaseObjectStack>& Instance()
{
    static std::unique_ptr<BaseObjectStack> s_pInstance;
    return s_pInstance;
}

} // namespace

QMU_IMPLEMENT_ROOT_TYPE(BaseObject, "Brenmor::Game::BaseObject")

int BaseObject::Create(BaseObject* pParent, const Desc* pDesc)
{
    m_pParent = pParent;
    if (pDesc)
        m_name = pDesc->name;
    return 0;
}

// An object that no stack created, such as one made with new and registered by hand, falls back to
// the engine's stack, which is built on demand.
BaseObjectStack* BaseObject::GetStack() const { return m_pStack ? m_pStack : BaseObjectStack::GetInstance(); }

int BaseObject::Register()
{
    GetStack()->Push(this);
    return 0;
}

int BaseObject::Unregister() { return GetStack()->Remove(this) ? 0 : BaseObjectStack::kStatusFailed; }

BaseObjectStack* BaseObjectStack::GetInstance()
{
    if (!Instance())
        Instance() = std::make_unique<BaseObjectStack>();
    return Instance().get();
}

void BaseObjectStack::ResetInstance()
{
    // The instance stays in place while DestroyAll runs, so an Unregister that asks GetInstance
    // still reaches this stack instead of building a second one.
    if (Instance())
        Instance()->DestroyAll();
    Instance().reset();
}

// Only drops the references; Destroy and Unregister do not run from here, which is why
// ResetInstance calls DestroyAll first.
BaseObjectStack::~BaseObjectStack() { m_objects.clear(); }

void BaseObjectStack::RegisterCreator(StringId name, CreatorFn pfnCreate)
{
    for (auto& entry : m_creators) {
        if (entry.first == name) {
            entry.second = pfnCreate;
            return;
        }
    }
    m_creators.emplace_back(name, pfnCreate);
}

bool BaseObjectStack::HasCreator(StringId name) const
{
    return std::any_of(m_creators.begin(), m_creators.end(), [name](const auto& e) { return e.first == name; });
}

BaseObject* BaseObjectStack::CreateObject(StringId name, BaseObject* pParent, const BaseObject::Desc* pDesc)
{
    CreatorFn pfnCreate = nullptr;
    for (const auto& entry : m_creators) {
        if (entry.first == name)
            pfnCreate = entry.second;
    }
    if (!pfnCreate) {
        QMU_LOG(Core::LOG_ERROR, 0, "no engine object type named \"%s\"", name.c_str());
        return nullptr;
    }
    // Takes a reference at once, so the early returns below release the object without further
    // clean-up.
    StrongPtr<BaseObject> pObject = pfnCreate();
    if (!pObject) {
        QMU_LOG(Core::LOG_ERROR, 0, "could not create engine object \"%s\"", name.c_str());
        return nullptr;
    }
    // Set before Create runs, so that GetStack already gives this stack inside Create and
    // Register.
    pObject->m_pStack = this;
    // Without a description the object is named after its creator, so FindObject finds it under
    // that name. Create then gets a plain Desc, not a type derived from it.
    BaseObject::Desc defaultDesc;
    defaultDesc.name = name;
    const int iStatus = pObject->Create(pParent, pDesc ? pDesc : &defaultDesc);
    if (iStatus != 0) {
        QMU_LOG(Core::LOG_ERROR, 0, "engine object \"%s\" failed to create (0x%x)", name.c_str(), iStatus);
        return nullptr; // released with pObject
    }
    pObject->Register();
    Push(pObject.Get()); // the stack holds it even when an override of Register forgot to
    return pObject.Get();
}

int BaseObjectStack::DestroyObject(BaseObject* pObject)
{
    auto it = std::find_if(m_objects.begin(), m_objects.end(), [pObject](const auto& p) { return p.Get() == pObject; });
    if (it == m_objects.end())
        return kStatusFailed;
    StrongPtr<BaseObject> pKeep = *it; // alive until both steps ran
    pKeep->Destroy();
    pKeep->Unregister();
    Remove(pObject); // an Unregister override may have left it on
    return kStatusOk;
}

void BaseObjectStack::DestroyAll()
{
    // The last entry is read afresh on each pass, because Destroy may itself add or remove
    // objects.
    while (!m_objects.empty()) {
        const size_t uBefore = m_objects.size();
        DestroyObject(m_objects.back().Get());
        if (m_objects.size() >= uBefore)
            m_objects.pop_back(); // never loop on an object that will not leave
    }
}

BaseObject* BaseObjectStack::FindObject(StringId name) const
{
    for (const auto& pObject : m_objects) {
        if (pObject->GetName() == name)
            return pObject.Get();
    }
    return nullptr;
}

int BaseObjectStack::CallAll(int (BaseObject::*hook)(GameContext*), GameContext* pContext)
{
    int iFirst = 0;
    std::vector<StrongPtr<BaseObject>> nested;
    // A nested call must not refill m_aCallList while the outer loop is iterating over it.
    const bool bNested = m_bCalling;
    std::vector<StrongPtr<BaseObject>>& objects = bNested ? nested : m_aCallList;
    // The copies hold references, so an object destroyed by an earlier hook stays valid and still
    // gets its call in this pass.
    objects.assign(m_objects.begin(), m_objects.end()); // hooks may create or destroy objects
    m_bCalling = true;
    for (const auto& pObject : objects) {
        const int iStatus = ((*pObject).*hook)(pContext);
        // Statuses 0, 5, 7 give 5.
        if (iStatus != 0 && iFirst == 0)
            iFirst = iStatus;
    }
    // Dropping the references can run destructors, so the flag is restored only afterwards.
    objects.clear();
    m_bCalling = bNested;
    return iFirst;
}

void BaseObjectStack::Push(BaseObject* pObject)
{
    if (!pObject)
        return;
    auto it = std::find_if(m_objects.begin(), m_objects.end(), [pObject](const auto& p) { return p.Get() == pObject; });
    if (it == m_objects.end())
        m_objects.emplace_back(pObject);
}

bool BaseObjectStack::Remove(BaseObject* pObject)
{
    auto it = std::find_if(m_objects.begin(), m_objects.end(), [pObject](const auto& p) { return p.Get() == pObject; });
    if (it == m_objects.end())
        return false;
    m_objects.erase(it);
    return true;
}

} // namespace Brenmor::Game
