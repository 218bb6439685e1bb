#pragma once
// Engine-managed objects: the game managers the engine creates by name and drives through
// the hooks below (results are status codes). The engine keeps them on its object stack in
// creation order.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Intrusive.h"
#include "platform/core/StringId.h"
#include "platform/object/TypeInfo.h"

namespace Brenmor::Game {

class GameContext;
class BaseObjectStack;
struct Clonage; // what a deep copy shares and what it duplicates; owned by the copier

class BaseObject : public Core::Reference {
    QMU_DECLARE_TYPE(BaseObject)

public:
    // What an object is created from; managers that need more derive from it.
    struct Desc {
        virtual ~Desc() = default;
        StringId name;
    };

    BaseObject() = default;

    virtual int Copy(Core::Reference* pSource, Clonage* pClonage) { return 0; }
    virtual int Create(BaseObject* pParent, const Desc* pDesc);
    virtual int Destroy() { return 0; }
    virtual int OnManage(GameContext* pContext) { return 0; }
    virtual int OnPostManage(GameContext* pContext) { return 0; }
    virtual int OnUpdate(GameContext* pContext) { return 0; }
    virtual int OnPostUpdate(GameContext* pContext) { return 0; }
    virtual int OnAfterPhysicsStep(GameContext* pContext) { return 0; }
    virtual int OnBeginLevelLoad(GameContext* pContext) { return 0; }
    virtual int OnLevelLoaded(GameContext* pContext) { return 0; }
    virtual int OnBeginLevelUnload(GameContext* pContext) { return 0; }
    virtual int OnLevelUnLoaded(GameContext* pContext) { return 0; }
    virtual int OnLevelReady(GameContext* pContext) { return 0; }
    // Puts the object on its object stack (the one that created it, else the engine's); its
    // hooks run from then on.
    virtual int Register();
    // Takes it off again.
    virtual int Unregister();

    BaseObject* GetParent() const { return m_pParent; }
    StringId GetName() const { return m_name; }

    BaseObjectStack* GetStack() const;

private:
    friend class BaseObjectStack;
    BaseObject* m_pParent = nullptr;
    StringId m_name;
    BaseObjectStack* m_pStack = nullptr; // the stack that created it; null: the engine's
};

// The engine's object stack: creators by name, the live objects in creation order.
class BaseObjectStack {
public:
    static constexpr int kStatusOk = 0;
    static constexpr int kStatusFailed = 0x10000;
    using CreatorFn = BaseObject* (*)();

    static BaseObjectStack* GetInstance();
    // Destroys every object and forgets every creator (tests, shut-down).
    static void ResetInstance();

    ~BaseObjectStack();

    // A name registered again gets the new creator.
    void RegisterCreator(StringId name, CreatorFn pfnCreate);
    bool HasCreator(StringId name) const;

    // Makes the object, runs its Create (a failure is logged, the object released, null
    // returned), then its Register.
    BaseObject* CreateObject(StringId name, BaseObject* pParent = nullptr, const BaseObject::Desc* pDesc = nullptr);
    // Runs Destroy and Unregister and releases the stack's reference; kStatusFailed when
    // the object is not on the stack.
    int DestroyObject(BaseObject* pObject);
    // Destroys every object, newest first.
    void DestroyAll();

    // Live objects in creation order.
    const std::vector<StrongPtr<BaseObject>>& GetObjects() const { return m_objects; }
    BaseObject* FindObject(StringId name) const;
    // Calls the hook on every object in creation order (objects added meanwhile wait for
    // the next call) and returns the first non-zero status; the others still run.
    int CallAll(int (BaseObject::*hook)(GameContext*), GameContext* pContext);

    // Used by BaseObject::Register / Unregister.
    void Push(BaseObject* pObject);
    bool Remove(BaseObject* pObject);

private:
    std::vector<std::pair<StringId, CreatorFn>> m_creators;
    std::vector<StrongPtr<BaseObject>> m_objects;
    // CallAll's list of the objects it calls, kept (cleared, not freed) from call to call;
    // a call made from inside a hook takes a list of its own.
    std::vector<StrongPtr<BaseObject>> m_aCallList;
    bool m_bCalling = false;
};

// The plain creator of a manager type for RegisterCreator.
template <typename T>
BaseObject* CreateBaseObject()
{
    return new T();
}

} // namespace Brenmor::Game
