#pragma once
// Base of every object with reflected properties (components, engine-managed objects that
// want them). Properties are found by their exact name (trailing blanks included) in the
// property tables of the object's type and of its ancestors, most derived first.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Intrusive.h"
#include "platform/core/StringId.h"
#include "platform/object/EngineTypes.h"

struct lua_State;

namespace Brenmor::Core {

class MemberTraitsInterface;
using GameServices::SerializationContext;

// One property of one object: the object and its descriptor.
struct AbstractMember {
    class MemberRegistry* pOwner = nullptr;
    MemberTraitsInterface* pMember = nullptr;
};

class MemberRegistry : public Intrusive {
public:
    // Status of the property operations below.
    static constexpr int kStatusOk = 0;
    static constexpr int kStatusFailed = 0x10000;

    // Engine XML (de)serialisation of all properties. Our levels go through the component
    // descriptions instead (Component::Serialize / Deserialize), so these report failure.
    virtual int DeserializeProperties(SerializationContext& context, TiXmlNode* pNode);
    virtual int SerializeProperties(SerializationContext& context, TiXmlNode* pNode) const;
    virtual void ReleaseDynamicMembers() {}
    // Builds the property tables of the object's type and its ancestors (each once).
    virtual void RegisterMyStaticMember() const {}
    // Called after every write through a descriptor with the property's name.
    virtual void OnPropertyModified(const StringId& name) {}
    virtual std::vector<MemberRegistry*> GetSubRegistries() { return {}; }

    // The descriptor of a property, null when the type has none of that name.
    const MemberTraitsInterface* FindMember(StringId name) const;
    // Every descriptor of the type, ancestors' tables first, each table in its order
    // (category markers and callbacks included).
    std::vector<const MemberTraitsInterface*> GetMembers() const;
    AbstractMember GetAbstractMember(StringId name);

    // Writes a property from its text form through its descriptor (so setters and the
    // modification notice run). kStatusFailed for an unknown name, a read-only member or a
    // text that does not parse; nothing changes then.
    int SetPropertyFromText(StringId name, std::string_view text);
    // The property's value as text; false for an unknown name or a member without a value.
    bool GetPropertyAsText(StringId name, std::string& out) const;
    // Lua forms: pushes one value (nothing when it returns false), writes from a stack slot.
    bool PushPropertyToLua(StringId name, lua_State* L) const;
    int SetPropertyFromLua(StringId name, lua_State* L, int iIndex);
    // Runs a callback member.
    int InvokeCallbackMember(StringId name);
};

} // namespace Brenmor::Core
