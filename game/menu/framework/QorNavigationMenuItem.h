#pragma once
// One item of a navigation menu, read from an element of a declaration's "Items" array:
//   { Loca = 12, Info = 13, Callback = "QorMainMenu.OpenQuickRace()", WantedCamera = "Cam",
//     LockID = 8 }
// An item without a callback is shown grey and cannot be validated.
#include "game/enums/QorMenuEnums.h"
#include "platform/core/Callback.h"
#include "platform/core/StringId.h"
#include "platform/lua/LuaCustomLoader.h"

class QorNavigationMenuItem : public Brenmor::Core::LuaCustomLoader {
public:
    // Keys an item table may hold.
    static constexpr const char* kKeys[] = {"Loca", "Info", "Callback", "WantedCamera", "LockID"};
    static constexpr int kEmptyInformation = 1; // the "EMPTY" text

    QorNavigationMenuItem() = default;
    size_t SizeOf() const override { return sizeof(QorNavigationMenuItem); }

    // Reads the table on top of the stack: "Loca" when an integer, "WantedCamera" when a
    // string, "Info" when an integer (else kEmptyInformation), "Callback" when a string,
    // "LockID" when an integer (else eMenuEntryUndef). Answers true.
    bool Build(lua_State* L) override;
    // Not supported: logs "QorNavigationMenuItem::SetScriptLua not implemented", answers false.
    bool SetScriptLua() override;

    int m_iTitle = -1;       // localisation id
    int m_iInformation = -1; // localisation id of the information line
    Brenmor::CallbackPtr m_pCallback;
    Brenmor::StringId m_sWantedCamera;
    QorMenuEntryId m_eLockId{QorMenuEntryId::eMenuEntryUndef};
};
