/*
 * Reads sticker layouts from a Lua file and bakes a car's crew names, flags, numbers and rally
 * plates onto its body texture. Create loads the two fonts and then the declarations, which pass
 * through ReadLiveries into m_vLiveries, upper-cased, sorted and free of duplicates. Generate
 * looks up the car's layout and the optional plate layouts of the current rally's country.
 * BuildStickerNodes turns them into a HUD node list with BuildStickerList and passes it to the
 * texture baker. The pointers handed along this path refer into m_vLiveries, so the liveries must
 * not be reloaded while it runs.
 */
#include "game/vehicle/QorLiveryManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "game/enums/QorNationality.h"
#include "game/race/QorRaceManager.h"
#include "game/race/data/RallyData.h"
#include "game/vehicle/QorLiveryInfo.h"
#include "platform/core/Log.h"
#include "platform/files/VirtualPath.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/render/TextureBaker.h"

QMU_IMPLEMENT_TYPE(QorLiveryManager, "QorLiveryManager", Brenmor::Game::BaseObject)

using Brenmor::StrongPtr;
using Brenmor::Core::LuaObject;
using Brenmor::Core::LuaTableIterator;
using namespace Brenmor::Graphics;

namespace {

constexpr const char* kLoadFunction = "QorLiveryManager::LoadLiveries";
constexpr double kDegreesToRadians = 0.017453293;

std::string UpperCase(std::string sText)
{
    // The cast to unsigned char matters: toupper is undefined for negative values, which bytes
    // above 127 become where char is signed.
    for (char& c : sText)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return sText;
}

bool IsUsableNumber(const LuaObject& value, float fLimit)
{
    // Infinities and NaN are refused along with values beyond the limit, so the later narrowing to
    // float stays in range.
    return value.IsNumber() && std::isfinite(value.GetNumber()) && std::fabs(value.GetNumber()) <= fLimit;
}

// A table of exactly two usable numbers {a, b}.
bool ReadPair(const LuaObject& table, float& fA, float& fB)
{
    // Count and indexes are both needed. {1, 2, z = 3} fails on the count of three; {x = 1, y = 2}
    // has two entries but none at index 1. The outputs are written only when both numbers are
    // usable.
    if (!table.IsTable() || table.GetTableCount() != 2)
        return false;
    const LuaObject a = table.GetByIndex(1);
    const LuaObject b = table.GetByIndex(2);
    if (!IsUsableNumber(a, QorLiveryManager::kMaxCoordinate) || !IsUsableNumber(b, QorLiveryManager::kMaxCoordinate))
        return false;
    fA = a.GetFloat();
    fB = b.GetFloat();
    return true;
}

// One sticker table; false (logged) when it is unusable.
bool ReadSticker(const LuaObject& table, const std::string& sLivery, int iIndex, QorLiverySticker& sticker)
{
    // Logs the reason and returns false, so each check below can leave with a single return.
    auto refuse = [&](const char* pWhy) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kLoadFunction, "Livery %s: sticker %d skipped: %s", sLivery.c_str(),
                   iIndex, pWhy);
        return false;
    };
    if (!table.IsTable())
        return refuse("not a table");
    const LuaObject type = table.GetByName("Type");
    if (!type.IsInteger() || type.GetInteger() < 0 || type.GetInteger() >= LIVERY_STICKER_TYPE_COUNT)
        return refuse("Type must be an integer from 0 to 11");
    sticker.iType = type.GetInteger();
    if (!ReadPair(table.GetByName("Position"), sticker.fX, sticker.fY))
        return refuse("Position must be a table of two numbers {x, y}");
    if (!ReadPair(table.GetByName("Size"), sticker.fWidth, sticker.fHeight))
        return refuse("Size must be a table of two numbers {width, height}");
    // A size of zero is accepted; only negative sizes are refused.
    if (sticker.fWidth < 0.f || sticker.fHeight < 0.f)
        return refuse("Size must not be negative");
    const LuaObject rotation = table.GetByName("Rotation");
    // Rotation is optional and counts as 0 degrees when absent. The conversion runs in double and
    // is narrowed last: 90 degrees become about 1.5708 radians.
    double dDegrees = 0.0;
    if (!rotation.IsNil()) {
        if (!IsUsableNumber(rotation, 3600.f))
            return refuse("Rotation must be a number of degrees from -3600 to 3600");
        dDegrees = rotation.GetNumber();
    }
    sticker.fRotation = static_cast<float>(dDegrees * kDegreesToRadians);
    const LuaObject order = table.GetByName("Order");
    // A sticker without an Order gets 0, so it sorts after those with a negative order and before
    // those with a positive one.
    sticker.iOrder = 0;
    if (!order.IsNil()) {
        if (!order.IsInteger())
            return refuse("Order must be an integer");
        sticker.iOrder = order.GetInteger();
    }
    return true;
}

std::u16string NumberText(int iNumber)
{
    // The number -1 is shown as 1. to_string yields only digits and perhaps a minus sign, all
    // ASCII, so widening character by character is correct.
    const std::string sNumber = std::to_string(iNumber == -1 ? 1 : iNumber);
    return std::u16string(sNumber.begin(), sNumber.end());
}

StrongPtr<HudPanel> MakeTexturePanel(const TexturePtr& pTexture)
{
    StrongPtr<HudPanel> pPanel(new HudPanel());
    HudPanel::Desc desc;
    desc.eAnchor = PIVOT_CENTER;
    desc.ePivot = PIVOT_CENTER;
    // The creation size lasts only until addPanel applies the sticker's own size.
    desc.size = HC_HUDCOORDS_1;
    pPanel->Create(desc);
    pPanel->SetTexture(pTexture);
    pPanel->SetColor(Brenmor::Math::Color(1.f, 1.f, 1.f, 1.f));
    return pPanel;
}

// A label as the livery draws it: pivot top-left, the font and text, centred or not; the
// colour is applied after creation.
StrongPtr<HudTextLabel> CreateStickerLabel(const char* pName, const std::u16string& sText, const FontPtr& pFont,
                                           bool bCentred, const Brenmor::Math::Color& color, bool bSmall)
{
    StrongPtr<HudTextLabel> pLabel(new HudTextLabel());
    HudTextLabel::Desc desc;
    desc.sName = pName;
    desc.ePivot = PIVOT_TOP_LEFT;
    desc.uColor = MakeColor32(255, 255, 255, 255);
    // Without a font the path is empty and the size stays at the descriptor's default. A font
    // handle that holds no font still gives its name but no size.
    desc.sFontPath = pFont ? pFont->GetName() : "";
    if (pFont && pFont->Get())
        desc.fFontSize = pFont->Get()->m_fSize;
    desc.sText = sText;
    desc.eAlign = bCentred ? 2 : 0;
    pLabel->Create(desc);
    pLabel->SetColor(color);
    if (bSmall)
        pLabel->SetScale(Brenmor::Math::Vector2(0.5f, 0.5f)); // half-size text
    return pLabel;
}

void ApplyStickerTransform(HudNode& node, const QorLiverySticker& sticker)
{
    // The sticker's numbers fill the first two coordinates and the other two stay 0. The rotation
    // is already in radians, converted by ReadSticker.
    node.SetSize(HudCoords(sticker.fWidth, sticker.fHeight, 0.f, 0.f));
    node.SetRotation(sticker.fRotation);
    node.SetPosition(HudCoords(sticker.fX, sticker.fY, 0.f, 0.f));
}

const Brenmor::Math::Color kYellow(1.f, 1.f, 0.f, 1.f);
const Brenmor::Math::Color kOrange(1.f, 0.25f, 0.f, 1.f);
const Brenmor::Math::Color kBlack(0.f, 0.f, 0.f, 1.f);

} // namespace

int QorLiveryManager::Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc)
{
    int iResult = BaseObject::Create(pParent, pDesc);
    if (iResult != 0)
        return iResult;
    // A font that cannot be loaded fails the creation, unlike the livery declarations, whose
    // result is ignored below.
    if ((iResult = GetFontManager()->Load(kNamesFontPath, m_pNamesFont)) != 0)
        return iResult;
    if ((iResult = GetFontManager()->Load(kNumbersFontPath, m_pNumbersFont)) != 0)
        return iResult;
    // cars go without liveries rather than the game without cars
    LoadLiveries(kDeclarationPath);
    return 0;
}

int QorLiveryManager::LoadLiveries(const char* pPath)
{
    // Cleared before the file is run, so a failed reload leaves no liveries rather than the old
    // ones. Pointers from FindLivery are invalid from here on.
    m_vLiveries.clear();
    LuaObject result;
    if (Brenmor::Core::LuaSandbox::RunFile(Brenmor::Core::VirtualPath(pPath ? pPath : ""), result) != 0) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kLoadFunction, "Liveries not loaded: %s cannot be run",
                   pPath ? pPath : "");
        return 0x10000;
    }
    const LuaObject liveries = result.GetByName("Liveries");
    if (!liveries.IsTable()) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kLoadFunction, "Liveries not loaded: %s declares no Liveries table",
                   pPath ? pPath : "");
        return 0x10000;
    }
    return ReadLiveries(liveries);
}

int QorLiveryManager::ReadLiveries(const LuaObject& liveries)
{
    m_vLiveries.clear();
    if (!liveries.IsTable())
        return 0x10000;
    // Accepted liveries gather here first; m_vLiveries is filled only after sorting, when
    // duplicates can be told apart.
    std::vector<QorLivery> vRead;
    for (LuaTableIterator it(liveries); it; ++it) {
        const LuaObject& key = it.GetKey();
        // An entry written without a name has an integer key in Lua and is refused here.
        if (!key.IsString()) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kLoadFunction, "Livery skipped: its name is a %s, not a string",
                       key.GetTypeName());
            continue;
        }
        const std::string sName(key.GetString(), key.GetStringLength());
        // Lua strings carry their length and may contain zero characters; such a name would be cut
        // short wherever it is used as a C string, as in the log messages.
        if (sName.empty() || sName.size() > static_cast<size_t>(kMaxNameLength) ||
            sName.find('\0') != std::string::npos) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kLoadFunction,
                       "Livery skipped: a name must have 1 to %d characters (\"%.63s\")", kMaxNameLength,
                       sName.c_str());
            continue;
        }
        // The limit counts liveries accepted so far, before duplicates are dropped, so two
        // spellings of one name take two places.
        if (static_cast<int>(vRead.size()) >= kMaxLiveries) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kLoadFunction, "Livery %s skipped: more than %d liveries",
                       sName.c_str(), kMaxLiveries);
            continue;
        }
        const LuaObject value = it.GetValue();
        const LuaObject stickers = value.GetByName("Stickers");
        if (!value.IsTable() || !stickers.IsTable()) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kLoadFunction, "Livery %s skipped: it needs a Stickers table",
                       sName.c_str());
            continue;
        }
        const int iCount = stickers.GetCount();
        // Compares the length of the list with the number of all entries. {{...}, {...}, name = 1}
        // has length 2 but three entries, so the whole livery is refused instead of quietly
        // ignoring the extra key.
        if (stickers.GetTableCount() != iCount) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kLoadFunction,
                       "Livery %s skipped: Stickers must be a list {{...}, {...}} without other keys", sName.c_str());
            continue;
        }
        if (iCount > kMaxStickersPerLivery) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kLoadFunction, "Livery %s skipped: %d stickers, at most %d",
                       sName.c_str(), iCount, kMaxStickersPerLivery);
            continue;
        }
        QorLivery livery;
        // Stored in upper case because FindLivery upper-cases what it looks for; the two must stay
        // in step.
        livery.sName = UpperCase(sName);
        for (int i = 1; i <= iCount; ++i) {
            QorLiverySticker sticker;
            // An unusable sticker drops out alone: the livery is kept with the others, even if
            // none is left.
            if (ReadSticker(stickers.GetByIndex(i), livery.sName, i, sticker))
                livery.stickers.push_back(sticker);
        }
        // The stable sort keeps the declared sequence among equal orders: stickers with orders 1,
        // 0, 0 come out as second, third, first. BuildStickerList adds them in this sequence.
        std::stable_sort(livery.stickers.begin(), livery.stickers.end(),
                         [](const QorLiverySticker& a, const QorLiverySticker& b) { return a.iOrder < b.iOrder; });
        vRead.push_back(std::move(livery));
    }
    // Sorted by name so that the layout kept for two spellings of one name does not
    // depend on the order Lua walks its table in.
    std::stable_sort(vRead.begin(), vRead.end(),
                     [](const QorLivery& a, const QorLivery& b) { return a.sName < b.sName; });
    for (QorLivery& livery : vRead) {
        // Sorting has put equal names side by side, so comparing with the last kept livery is
        // enough. "fi" and "FI" both arrive as "FI", and the first one stays.
        if (!m_vLiveries.empty() && m_vLiveries.back().sName == livery.sName) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, kLoadFunction,
                       "Livery %s declared twice (names ignore case); the second is skipped", livery.sName.c_str());
            continue;
        }
        m_vLiveries.push_back(std::move(livery));
    }
    return 0;
}

const QorLivery* QorLiveryManager::FindLivery(const std::string& sName) const
{
    // The result points into m_vLiveries and stays valid only until the liveries are read again;
    // null means no livery of that name.
    const std::string sUpper = UpperCase(sName);
    for (const QorLivery& livery : m_vLiveries)
        if (livery.sName == sUpper)
            return &livery;
    return nullptr;
}

int QorLiveryManager::Generate(QorLiveryInfo& info, const std::string& sCarName, const Brenmor::CallbackPtr& onBaked)
{
    // The fonts are written into the caller's info, which should therefore be the bake's working
    // copy and not the description kept for the car.
    info.pNamesFont = m_pNamesFont;
    info.pNumbersFont = m_pNumbersFont;
    const QorLivery* pPlate = nullptr;
    const QorLivery* pLeft = nullptr;
    const QorLivery* pRight = nullptr;
    const QorRaceManager* pRaceManager = QorRaceManager::s_pSingletonInstance;
    // The plate layouts are optional: without a race manager, a rally or a valid country they stay
    // null, and plates appear without numbers. For Finland the names are "FI", "FI_Left" and
    // "FI_Right"; FindLivery ignores their case.
    if (const RallyData* pRally = pRaceManager ? pRaceManager->GetCurrentRallyData() : nullptr) {
        QorNationality country;
        country.SetValue(pRally->m_eCountry);
        if (country.CheckEnumIsValid()) {
            const std::string sCountry = country.GetName();
            pPlate = FindLivery(sCountry);
            pLeft = FindLivery(sCountry + "_Left");
            pRight = FindLivery(sCountry + "_Right");
        }
    }
    const QorLivery* pCar = FindLivery(sCarName);
    // Only the car's own layout is required. The return comes before onBaked is handed on, so the
    // caller has to go by the -1.
    if (!pCar) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorLiveryManager::Generate", "Livery %s not found",
                   sCarName.c_str());
        return -1;
    }
    return BuildStickerNodes(info, *pCar, onBaked, pPlate, pLeft, pRight);
}

StrongPtr<HudItemList> QorLiveryManager::BuildStickerList(const QorLiveryInfo& info, const QorLivery& carLivery,
                                                          const QorLivery* pPlate, const QorLivery* pLeft,
                                                          const QorLivery* pRight) const
{
    StrongPtr<HudItemList> pList(new HudItemList());
    pList->SetName(("Livery " + carLivery.sName).c_str());

    // The body texture goes in as the first node, ahead of every sticker, so the stickers are laid
    // over the car's existing paint.
    StrongPtr<HudPanel> pBackground(new HudPanel());
    HudPanel::Desc background;
    background.eAnchor = PIVOT_CENTER;
    background.ePivot = PIVOT_CENTER;
    background.size = HC_HUDCOORDS_1;
    background.eColorMode = 3;
    pBackground->Create(background);
    pBackground->SetTexture(info.pBodyTexture);
    pBackground->SetColor(Brenmor::Math::Color(1.f, 1.f, 1.f, 1.f));
    pList->AddNode(pBackground.Get());

    const std::u16string sDriver = QorLiveryInfo::MakeCrewDisplayName(info.sDriverFirstName, info.sDriverLastName);
    const std::u16string sCopilot = QorLiveryInfo::MakeCrewDisplayName(info.sCopilotFirstName, info.sCopilotLastName);
    const std::u16string sNumber = NumberText(info.iNumber);
    const QorRallyStickerTextures& rally = m_rallyStickers;

    // AddSkin puts the flag into the list itself, so unlike the other helpers this one adds no
    // node.
    auto addFlag = [&](const std::string& sNationality, const QorLiverySticker& sticker) {
        // a nationality the flag sheet does not hold is logged by AddSkin and shows nothing
        if (HudPanel* pFlag = pList->AddSkin("", kFlagSheetPath, sNationality.c_str(), HC_HUDCOORDS_1,
                                             PIVOT_TOP_LEFT, PIVOT_TOP_LEFT))
            ApplyStickerTransform(*pFlag, sticker);
    };
    auto addPanel = [&](const TexturePtr& pTexture, const QorLiverySticker& sticker) {
        StrongPtr<HudPanel> pPanel = MakeTexturePanel(pTexture);
        ApplyStickerTransform(*pPanel, sticker);
        pList->AddNode(pPanel.Get());
        return pPanel;
    };
    // The parent is passed in because numbers on a plate become children of the plate's panel,
    // while the car's own labels go directly into the list.
    auto addLabel = [&](HudNode& parent, const char* pName, const std::u16string& sText, const FontPtr& pFont,
                        bool bCentred, const Brenmor::Math::Color& color, bool bSmall, bool bFit,
                        const QorLiverySticker& sticker) {
        StrongPtr<HudTextLabel> pLabel = CreateStickerLabel(pName, sText, pFont, bCentred, color, bSmall);
        pLabel->SetFit(bFit);
        ApplyStickerTransform(*pLabel, sticker);
        parent.AddNode(pLabel.Get());
    };
    // The plate's panel is added even without a layout; only the number on it depends on one. Of
    // the layout's stickers only LIVERY_NUMBER_SMALL counts here, while the front plate takes all
    // three number kinds.
    auto addSidePlate = [&](const TexturePtr& pTexture, const QorLiverySticker& sticker, const QorLivery* pLayout) {
        StrongPtr<HudPanel> pPanel = addPanel(pTexture, sticker);
        if (!pLayout)
            return;
        for (const QorLiverySticker& plate : pLayout->stickers)
            if (plate.iType == LIVERY_NUMBER_SMALL)
                addLabel(*pPanel, "NumberSmall", sNumber, info.pNumbersFont, true, kYellow, true, false, plate);
    };

    // Names and flags come from the crew alone. Plates and the top and back stickers need the
    // current rally's textures and are left out without them.
    for (const QorLiverySticker& sticker : carLivery.stickers) {
        switch (sticker.iType) {
        case LIVERY_DRIVER_NAME:
            addLabel(*pList, "DriverName", sDriver, info.pNamesFont, false, Brenmor::Math::Color(1.f, 1.f, 1.f, 1.f),
                     false, false, sticker);
            break;
        case LIVERY_DRIVER_FLAG:
            addFlag(info.sDriverNationality, sticker);
            break;
        case LIVERY_COPILOT_NAME:
            addLabel(*pList, "CoDriverName", sCopilot, info.pNamesFont, false,
                     Brenmor::Math::Color(1.f, 1.f, 1.f, 1.f), false, false, sticker);
            break;
        case LIVERY_COPILOT_FLAG:
            addFlag(info.sCopilotNationality, sticker);
            break;
        case LIVERY_FRONT_PLATE:
            // Without a front texture both the plate and its numbers are dropped, whatever the
            // country's layout holds.
            if (rally.pFront) {
                StrongPtr<HudPanel> pPlatePanel = addPanel(rally.pFront, sticker);
                if (pPlate) {
                    for (const QorLiverySticker& plate : pPlate->stickers) {
                        if (plate.iType == LIVERY_NUMBER_SMALL)
                            addLabel(*pPlatePanel, "RallyStickerNumberSmall", sNumber, info.pNumbersFont, true,
                                     kYellow, true, true, plate);
                        else if (plate.iType == LIVERY_NUMBER_BIG)
                            addLabel(*pPlatePanel, "RallyStickerNumberBig", sNumber, info.pNumbersFont, true,
                                     kOrange, false, true, plate);
                        else if (plate.iType == LIVERY_NUMBER_BLACK)
                            addLabel(*pPlatePanel, "RallyStickerNumberBlack", sNumber, info.pNumbersFont, true,
                                     kBlack, false, true, plate);
                    }
                }
            }
            break;
        case LIVERY_NUMBER_SMALL:
            // The car's own small number needs both side textures, even though it is not attached
            // to either plate; one missing texture hides it.
            if (rally.pLeft && rally.pRight)
                addLabel(*pList, "NumberSmall", sNumber, info.pNumbersFont, true, kYellow, true, false, sticker);
            break;
        case LIVERY_NUMBER_BIG:
            // The big number is the only one of the car's three number kinds that needs no rally
            // texture.
            addLabel(*pList, "NumberBig", sNumber, info.pNumbersFont, true, kOrange, false, true, sticker);
            break;
        case LIVERY_NUMBER_BLACK:
            // The black number appears only together with the top sticker's texture.
            if (rally.pTop)
                addLabel(*pList, "NumberBlack", sNumber, info.pNumbersFont, true, kBlack, false, true, sticker);
            break;
        case LIVERY_LEFT_PLATE:
            if (rally.pLeft)
                addSidePlate(rally.pLeft, sticker, pLeft);
            break;
        case LIVERY_RIGHT_PLATE:
            if (rally.pRight)
                addSidePlate(rally.pRight, sticker, pRight);
            break;
        case LIVERY_TOP:
            if (rally.pTop)
                addPanel(rally.pTop, sticker);
            break;
        case LIVERY_BACK:
            if (rally.pBack)
                addPanel(rally.pBack, sticker);
            break;
        // ReadSticker has already refused types outside 0 to 11, so this is reached only if a type
        // is added without a case, and such a sticker draws nothing.
        default:
            break;
        }
    }
    return pList;
}

int QorLiveryManager::BuildStickerNodes(const QorLiveryInfo& info, const QorLivery& carLivery,
                                        const Brenmor::CallbackPtr& onBaked, const QorLivery* pPlate,
                                        const QorLivery* pLeft, const QorLivery* pRight)
{
    // The body texture has to be set and loaded by the caller: it is the list's background and is
    // also passed to the baker. The test comes before any node is built.
    if (!info.pBodyTexture || !info.pBodyTexture->Get())
        return -1;
    StrongPtr<HudItemList> pList = BuildStickerList(info, carLivery, pPlate, pLeft, pRight);
    const int iId = TextureBaker::GetInstance()->Bake(pList, info.pBodyTexture->Get(), onBaked);
    // An id of -1 means the baker took no job, so m_iGenerated counts accepted bakes, not
    // attempts.
    if (iId != -1)
        ++m_iGenerated;
    return iId;
}
