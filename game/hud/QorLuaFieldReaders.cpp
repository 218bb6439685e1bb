#include "game/hud/QorLuaFieldReaders.h"

bool LuaTryGetStringId(Brenmor::Core::LuaObject value, Brenmor::StringId& member)
{
    if (!value.IsString())
        return false;
    member = Brenmor::StringId(value.GetString());
    return true;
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
