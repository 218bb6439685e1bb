/*
 * Turns Lua values into record members by testing the Lua type first and writing second, so a
 * rejected scalar leaves the default standing. The vector reader is built on the number reader,
 * and the enumeration reader is the one that moves its member on failure too. The two lookups at
 * the end narrow a HUD child with dynamic_cast.
 */
#include "game/hud/QorLuaFieldReaders.h"

#include <cmath>

bool LuaTryGetStringId(Brenmor::Core::LuaObject value, Brenmor::StringId& member)
{
    if (!value.IsString())
        return false;
    member = Brenmor::StringId(value.GetString());
    return true;
}

bool LuaTryGetString(Brenmor::Core::LuaObject value, std::string& member)
{
    if (!value.IsString())
        return false;
    // The length is passed along so that a string holding zero bytes is copied whole.
    member.assign(value.GetString(), value.GetStringLength());
    return true;
}

bool LuaTryGetNumber(Brenmor::Core::LuaObject value, float& member)
{
    if (!value.IsNumber())
        return false;
    const float fValue = value.GetFloat();
    if (!std::isfinite(fValue))
        return false;
    member = fValue;
    return true;
}

bool LuaTryGetBoolean(Brenmor::Core::LuaObject value, bool& member)
{
    if (!value.IsBoolean())
        return false;
    member = value.GetBoolean();
    return true;
}

bool LuaTryGetVector3(Brenmor::Core::LuaObject value, Brenmor::Math::Vector3& member)
{
    if (!value.IsTable())
        return false;
    int iRead = 0;
    // Stops after three components, so a fourth entry is ignored; {1, 2} ends with iRead at 2 and
    // answers false.
    for (Brenmor::Core::LuaTableIterator it(value); it && iRead < 3; it.Next()) {
        float fComponent = 0.f;
        if (!LuaTryGetNumber(it.GetValue(), fComponent))
            return false;
        member[iRead++] = fComponent;
    }
    return iRead == 3;
}

bool LuaTryGetInteger(Brenmor::Core::LuaObject value, int32_t& member)
{
    if (!value.IsInteger())
        return false;
    member = value.GetInteger();
    return true;
}

bool LuaTryGetEnumFromInteger(Brenmor::Core::LuaObject value, Brenmor::Core::StringEnumeration& member)
{
    int iValue = member.GetIntValue();
    const bool bInteger = value.IsInteger();
    if (bInteger)
        iValue = value.GetInteger();
    // Without an integer this looks up the member's own current value, and bInteger makes the
    // answer false whatever entry results.
    member.SetIndex(member.GetIndex(iValue));
    return bInteger && member.CheckEnumIsValid();
}

bool LuaTryLoadCustomLoader(Brenmor::Core::LuaObject value, Brenmor::Core::LuaCustomLoader& record)
{
    return record.LoadFrom(value);
}

Brenmor::Graphics::HudTextLabel* HudFindChildTextLabel(Brenmor::Graphics::HudNode* pNode, const char* pName)
{
    return pNode ? dynamic_cast<Brenmor::Graphics::HudTextLabel*>(pNode->GetChild(pName)) : nullptr;
}

Brenmor::Graphics::FlashRenderer* HudFindChildFlashRenderer(Brenmor::Graphics::HudNode* pNode, const char* pName)
{
    return pNode ? dynamic_cast<Brenmor::Graphics::FlashRenderer*>(pNode->GetChild(pName)) : nullptr;
}
