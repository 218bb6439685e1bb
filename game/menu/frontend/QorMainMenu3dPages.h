#pragma once
// The pages of the 3D home menu, declared in one data file ("DATA:/TUNING/Main3dPages.LUA")
// read by a factory named "MainMenuPages":
//   MainMenuPages = {
//     Main = { Title = 12, Icon = "Home", IconSkinset = "DATA:/.../Icons.psk", RootActor = "HUD_Target_Tree",
//              Items = { { Type = QorMainMenu3dItemType.St_Fond_01, Loca = 40, Description = 41,
//                          Callback = "QorMainMenu3d.OpenPage(\"Solo\")", Skin = "Solo",
//                          Skinset = "DATA:/.../Tiles.psk", CamId = "CamSolo",
//                          LockID = QorMenuEntryId.eMenuMainSolo, DataType = 0 }, ... } },
//     Solo = { ..., PreviousPage = "Main" },
//   }
// A page carries at most one tile per slot. A page whose "Title", "Icon", "IconSkinset",
// "Items" or "RootActor" is missing or of the wrong type, or which has a tile without a
// valid "Type" or two tiles in one slot, is left out with a message; the other pages load.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/enums/QorMenuEnums.h"
#include "game/enums/QorStringEnumerationClass.h"
#include "platform/core/StringId.h"
#include "platform/gui/GuiResources.h"
#include "platform/lua/LuaCustomLoader.h"

namespace Brenmor::Core {
class LuaObject;
}
namespace Brenmor::GameServices {
class Actor;
}
struct lua_State;

// The places of a page's board. Slots 0-7 are the standard tiles, 8-9 the two large event
// tiles, 10-13 the four wide event tiles, 14-21 the eight small event tiles; the names are
// also the nodes of the board model and of the tiles' scenes.
class QorMainMenu3dItemType : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int {
        St_Fond_01 = 0, St_Fond_02 = 1, St_Fond_03 = 2, St_Fond_04 = 3,
        St_Fond_05 = 4, St_Fond_06 = 5, St_Fond_07 = 6, St_Fond_08 = 7,
        Ev1_Fond_01 = 8, Ev1_Fond_02 = 9,
        Ev2_Fond_01 = 10, Ev2_Fond_02 = 11, Ev2_Fond_03 = 12, Ev2_Fond_04 = 13,
        Ev3_Fond_01 = 14, Ev3_Fond_02 = 15, Ev3_Fond_03 = 16, Ev3_Fond_04 = 17,
        Ev3_Fond_05 = 18, Ev3_Fond_06 = 19, Ev3_Fond_07 = 20, Ev3_Fond_08 = 21,
    };
    static constexpr int kSlotCount = 22;
    static bool IsSlot(int iValue) { return iValue >= 0 && iValue < kSlotCount; }
    // The slot's name ("St_Fond_01"), or "" outside the slots.
    static const char* GetSlotName(int iSlot);
    QOR_STRING_ENUMERATION_MEMBERS(QorMainMenu3dItemType, 23)
};

// The flavour of a tile's data; kept, not acted on.
class QorMainMenuItemDataType : public Brenmor::Core::StringEnumeration {
public:
    enum Value : int { Standard = 0, Weekly = 1 };
    QOR_STRING_ENUMERATION_MEMBERS(QorMainMenuItemDataType, 3)
};

// Publishes both enumerations to Lua under their class names.
void QorPublishMainMenu3dEnumerations(lua_State* pState);

// One tile of a page, read from an element of the page's "Items".
class MainMenuItemData : public Brenmor::Core::LuaCustomLoader {
public:
    static constexpr int kNoSlot = -1;

    size_t SizeOf() const override { return sizeof(MainMenuItemData); }
    // Reads the table on top of the stack; each key only when it holds the expected type.
    // "Loca" (number) else "PlatformLoca" (string: the id of the key with "_PC"), the same
    // for "Description" / "PlatformDescription"; "Type" (an integer); "CamId", "Callback",
    // "Skin", "Skinset" (strings); "DataType", "LockID" (integers). False when the named
    // skinset does not load.
    bool Build(lua_State* L) override;
    // Tiles are read from their page only: logs "MainMenuItemData::SetScriptLua not
    // implemented" and answers false.
    bool SetScriptLua() override;

    Brenmor::StringId m_sCameraId;        // the camera wanted while the tile is selected
    std::string m_sCallback;              // Lua run on validation; empty: the tile does nothing
    int m_iLabel = -1;                    // localisation id of the caption; -1 unset
    int m_iDescription = -1;              // localisation id of the information line; -1 unset
    std::string m_sPlatformLabelKey;
    std::string m_sPlatformDescriptionKey;
    int m_eSlot = kNoSlot;                // QorMainMenu3dItemType value; kNoSlot when "Type" is missing
    std::string m_sSkin;
    std::string m_sSkinsetPath;
    Brenmor::Graphics::SkinsetPtr m_pSkinset; // empty without a skinset path
    int m_eDataType = QorMainMenuItemDataType::Standard;
    QorMenuEntryId m_eLockId{QorMenuEntryId::eMenuEntryUndef};
};

// One page of the board: its title bar entry, its tiles by slot and its parent page.
class MainMenu3dPage {
public:
    // Reads one entry of "MainMenuPages" (see the top of the file). False, with the reason
    // logged, when the page is refused.
    bool Build(const Brenmor::Core::LuaObject& table, const Brenmor::StringId& name);

    // The tile in the slot, or null (also outside the slots).
    MainMenuItemData* GetTile(int iSlot) const { return QorMainMenu3dItemType::IsSlot(iSlot) ? m_apTiles[iSlot] : nullptr; }
    // Empties or refills a slot with one of the page's own tiles (the event slots of "Main").
    void SetTile(int iSlot, MainMenuItemData* pTile)
    {
        if (QorMainMenu3dItemType::IsSlot(iSlot))
            m_apTiles[iSlot] = pTile;
    }

    Brenmor::StringId m_sName;
    int m_iTitle = -1;                    // localisation id of the title
    std::string m_sIcon;                  // skin of the icon in the title bar
    std::string m_sIconSkinset;
    int m_eSelection = QorMainMenu3dItemType::St_Fond_01; // the tile last selected on this page
    std::array<MainMenuItemData*, QorMainMenu3dItemType::kSlotCount> m_apTiles{}; // into m_aTiles
    std::vector<std::unique_ptr<MainMenuItemData>> m_aTiles; // in file order
    std::string m_sRootActorName;         // the level actor the board hangs under on this page
    Brenmor::GameServices::Actor* m_pRootActor = nullptr; // found when the menu starts; not owned
    Brenmor::StringId m_sPreviousPage;    // empty on a root page
};
