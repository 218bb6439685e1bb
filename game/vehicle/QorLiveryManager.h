#pragma once
// Livery manager: paints a car's livery (crew names, flags, sticker numbers, the rally's
// plates) over its body texture. The sticker layouts are data, read once from
// "DATA:/TUNING/LIVERIES.LUA": one layout per car (named after the car's element name)
// and, per rally country, a front plate layout (the country's name) and two side plate
// layouts (name + "_Left", name + "_Right"). A bake builds a HUD item list (the body
// texture, then one node per sticker) and hands it to the texture baker.
// Engine-managed object created by the game-engine object under the name
// "QorLiveryManager" when Game.LiveryManager is true.
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/gui/GuiResources.h"
#include "platform/gui/HudWidgets.h"
#include "platform/object/BaseObject.h"

namespace Brenmor::Core {
class LuaObject;
}

struct QorLiveryInfo;

// What a sticker shows (the Type of a sticker in the declaration file).
enum QorLiveryStickerType : int {
    LIVERY_DRIVER_NAME = 0,
    LIVERY_DRIVER_FLAG = 1,
    LIVERY_COPILOT_NAME = 2,
    LIVERY_COPILOT_FLAG = 3,
    LIVERY_FRONT_PLATE = 4,
    LIVERY_NUMBER_SMALL = 5, // on a car: needs the rally's left and right plates
    LIVERY_NUMBER_BIG = 6,
    LIVERY_NUMBER_BLACK = 7, // on a car: needs the rally's top texture
    LIVERY_LEFT_PLATE = 8,
    LIVERY_RIGHT_PLATE = 9,
    LIVERY_TOP = 10,
    LIVERY_BACK = 11,
    LIVERY_STICKER_TYPE_COUNT = 12,
};

struct QorLiverySticker {
    int iType = 0;           // QorLiveryStickerType
    float fX = 0.f;          // HUD units of the baked texture (1920 x 1080 covers it)
    float fY = 0.f;
    float fWidth = 0.f;      // HUD units, >= 0
    float fHeight = 0.f;
    float fRotation = 0.f;   // radians (degrees in the file)
    int iOrder = 0;          // drawing order: higher over lower
};

struct QorLivery {
    std::string sName; // upper case
    std::vector<QorLiverySticker> stickers; // by ascending order; equal orders keep file order
};

// The rally's sticker textures (any may be missing): the front plate, the side plates,
// the roof and the back.
struct QorRallyStickerTextures {
    Brenmor::Graphics::TexturePtr pFront, pLeft, pRight, pTop, pBack;
};

class QorLiveryManager : public Brenmor::Game::BaseObject {
    QMU_DECLARE_TYPE(QorLiveryManager)

public:
    static constexpr const char* kDeclarationPath = "DATA:/TUNING/LIVERIES.LUA";
    static constexpr const char* kNamesFontPath = "DATA:/FONTS/ARIAL.FNT";
    static constexpr const char* kNumbersFontPath = "DATA:/FONTS/QOR_Clean_Bold.FNT";
    static constexpr const char* kFlagSheetPath = "DATA:/GUI_QOR5/TEXTURES/MENUS/Drapeaux.psk";
    // Bounds of the declaration file: more is refused with an error.
    static constexpr int kMaxLiveries = 1024;
    static constexpr int kMaxStickersPerLivery = 256;
    static constexpr int kMaxNameLength = 63;
    static constexpr float kMaxCoordinate = 100000.f; // HUD units, either sign

    QorLiveryManager() = default;
    ~QorLiveryManager() override = default;

    // Loads the two fonts (a failure is returned), then the layouts. A declaration file
    // that cannot be read is logged and leaves the game without liveries.
    int Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc) override;

    // Reads the layouts from the file in the Lua sandbox; 0, or 0x10000 (logged) when it
    // cannot be run or declares no Liveries table. The layouts read before are replaced.
    int LoadLiveries(const char* pPath = kDeclarationPath);
    // Reads the layouts from the Liveries table a declaration file left. Each bad entry
    // is logged and skipped; the good ones are kept. 0, or 0x10000 for a non-table.
    int ReadLiveries(const Brenmor::Core::LuaObject& liveries);

    size_t GetLiveryCount() const { return m_vLiveries.size(); }
    // The layouts, sorted by name.
    const std::vector<QorLivery>& GetLiveries() const { return m_vLiveries; }
    // The layout of that name in any case, or null.
    const QorLivery* FindLivery(const std::string& sName) const;

    // What the race manager has loaded for the current rally.
    void SetRallyStickerTextures(const QorRallyStickerTextures& textures) { m_rallyStickers = textures; }
    const QorRallyStickerTextures& GetRallyStickerTextures() const { return m_rallyStickers; }

    // Starts the bake of the car's livery into info's body texture: info gets the fonts,
    // the layouts come from carName and the current rally's country. The baker's id, or
    // -1 when nothing is baked (no layout for the car, logged; no body texture).
    int Generate(QorLiveryInfo& info, const std::string& sCarName, const Brenmor::CallbackPtr& onBaked);
    // The HUD item list of a livery (the plate layouts may be null); nothing is baked.
    Brenmor::StrongPtr<Brenmor::Graphics::HudItemList> BuildStickerList(const QorLiveryInfo& info,
                                                                        const QorLivery& carLivery,
                                                                        const QorLivery* pPlate,
                                                                        const QorLivery* pLeft,
                                                                        const QorLivery* pRight) const;
    // Builds the list and starts its bake into info's body texture; the baker's id or -1.
    int BuildStickerNodes(const QorLiveryInfo& info, const QorLivery& carLivery, const Brenmor::CallbackPtr& onBaked,
                          const QorLivery* pPlate, const QorLivery* pLeft, const QorLivery* pRight);

    int GetGeneratedCount() const { return m_iGenerated; }

private:
    std::vector<QorLivery> m_vLiveries;
    Brenmor::Graphics::FontPtr m_pNamesFont;
    Brenmor::Graphics::FontPtr m_pNumbersFont;
    QorRallyStickerTextures m_rallyStickers;
    int m_iGenerated = 0; // bakes started
};
