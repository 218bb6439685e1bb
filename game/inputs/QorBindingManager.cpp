#include "game/inputs/QorBindingManager.h"

#include <algorithm>
#include <iterator>

#include "game/profile/QorSaveRecord.h"

namespace {

struct KeyName {
    uint32_t uCode;
    const char* pName;
};

// Keyboard scan codes and their names, by code.
constexpr KeyName kKeyNames[] = {
    {1, "ESCAPE"}, {2, "TOUCH_1"}, {3, "TOUCH_2"}, {4, "TOUCH_3"}, {5, "TOUCH_4"}, {6, "TOUCH_5"},
    {7, "TOUCH_6"}, {8, "TOUCH_7"}, {9, "TOUCH_8"}, {10, "TOUCH_9"}, {11, "TOUCH_0"}, {12, "MINUS"},
    {13, "EQUALS"}, {14, "BACK"}, {15, "TAB"}, {16, "Q"}, {17, "W"}, {18, "E"}, {19, "R"}, {20, "T"}, {21, "Y"},
    {22, "U"}, {23, "I"}, {24, "O"}, {25, "P"}, {26, "LBRACKET"}, {27, "RBRACKET"}, {28, "RETURN"},
    {29, "LCONTROL"}, {30, "A"}, {31, "S"}, {32, "D"}, {33, "F"}, {34, "G"}, {35, "H"}, {36, "J"}, {37, "K"},
    {38, "L"}, {39, "SEMICOLON"}, {40, "APOSTROPHE"}, {41, "GRAVE"}, {42, "LSHIFT"}, {43, "BACKSLASH"},
    {44, "Z"}, {45, "X"}, {46, "C"}, {47, "V"}, {48, "B"}, {49, "N"}, {50, "M"}, {51, "KEY_COMMA"},
    {52, "PERIOD"}, {53, "SLASH"}, {54, "RSHIFT"}, {55, "MULTIPLY"}, {56, "LMENU"}, {57, "SPACE"},
    {58, "CAPITAL"}, {59, "F1"}, {60, "F2"}, {61, "F3"}, {62, "F4"}, {63, "F5"}, {64, "F6"}, {65, "F7"},
    {66, "F8"}, {67, "F9"}, {68, "F10"}, {69, "NUMLOCK"}, {70, "SCROLL"}, {71, "NUMPAD7"}, {72, "NUMPAD8"},
    {73, "NUMPAD9"}, {74, "SUBTRACT"}, {75, "NUMPAD4"}, {76, "NUMPAD5"}, {77, "NUMPAD6"}, {78, "ADD"},
    {79, "NUMPAD1"}, {80, "NUMPAD2"}, {81, "NUMPAD3"}, {82, "NUMPAD0"}, {83, "DECIMAL"}, {86, "OEM_102"},
    {87, "F11"}, {88, "F12"}, {100, "F13"}, {101, "F14"}, {102, "F15"}, {112, "KANA"}, {115, "ABNT_C1"},
    {121, "CONVERT"}, {123, "NOCONVERT"}, {125, "YEN"}, {126, "ABNT_C2"}, {141, "NUMPADEQUALS"},
    {144, "PREVTRACK"}, {145, "AT"}, {146, "COLON"}, {147, "UNDERLINE"}, {148, "KANJI"}, {149, "STOP"},
    {150, "AX"}, {151, "UNLABELED"}, {153, "NEXTTRACK"}, {156, "NUMPADENTER"}, {157, "RCONTROL"}, {160, "MUTE"},
    {161, "CALCULATOR"}, {162, "PLAYPAUSE"}, {164, "MEDIASTOP"}, {174, "VOLUMEDOWN"}, {176, "VOLUMEUP"},
    {178, "WEBHOME"}, {179, "NUMPADCOMMA"}, {181, "DIVIDE"}, {183, "SYSRQ"}, {184, "RMENU"}, {197, "PAUSE"},
    {199, "HOME"}, {200, "UP"}, {201, "PRIOR"}, {203, "LEFT"}, {205, "RIGHT"}, {207, "END"}, {208, "DOWN"},
    {209, "NEXT"}, {210, "INSERT"}, {211, "KEY_DELETE"}, {219, "LWIN"}, {220, "RWIN"}, {221, "APPS"},
    {222, "POWER"}, {223, "SLEEP"}, {227, "WAKE"}, {229, "WEBSEARCH"}, {230, "WEBFAVORITES"},
    {231, "WEBREFRESH"}, {232, "WEBSTOP"}, {233, "WEBFORWARD"}, {234, "WEBBACK"}, {235, "MYCOMPUTER"},
    {236, "MAIL"}, {237, "MEDIASELECT"},
};

static_assert(QorBindingManager::kEntryCount == QorProfileOptions::kBindingCount);

// Keyboard and pad defaults per action index (id - 100); -1 unbound, -2 no action (cleared).
constexpr int32_t kUnbound = -1;
constexpr int32_t kNoAction = -2;
constexpr int32_t kKeyboardDefaults[QorBindingManager::kActionCount] = {
    200, 208, 203, 205, kUnbound, 46, 80, 75, 77, 31, kNoAction, kNoAction, kNoAction, 57, 16, 30,
    kNoAction, kNoAction, 19, 42, 45, kUnbound,
};
constexpr int32_t kPadDefaults[QorBindingManager::kActionCount] = {
    23, 22, kUnbound, kUnbound, 0, 21, kUnbound, kUnbound, kUnbound, 14, kNoAction, kNoAction, kNoAction, 17, 19, 18,
    kNoAction, kNoAction, 15, 16, 13, 2,
};
constexpr int kKindFamilies[QorBindingManager::kKindCount] = {1, 4, 32};

QorBindingEntry DefaultEntry(int iFamily, int32_t iControl)
{
    return iControl == kNoAction ? QorBindingEntry() : QorBindingEntry{iFamily, iControl};
}

} // namespace

QorBindingManager* QorBindingManager::s_pInstance = nullptr;

QMU_IMPLEMENT_TYPE(QorBindingManager, "QorBindingManager", Brenmor::Game::BaseObject)

QorBindingManager::QorBindingManager() { QorBindingManager::s_pInstance = this; }

QorBindingManager::~QorBindingManager()
{
    if (QorBindingManager::s_pInstance == this)
        QorBindingManager::s_pInstance = nullptr;
}

int QorBindingManager::Create(Brenmor::Game::BaseObject* pParent, const Desc* pDesc)
{
    const int iResult = BaseObject::Create(pParent, pDesc);
    if (iResult != 0)
        return iResult;
    m_aDefault.fill(QorBindingEntry());
    m_aApplied.fill(QorBindingEntry());
    m_aEdited.fill(QorBindingEntry());
    InitDefaultBindings();
    ResetToDefaults(1);
    return 0;
}

void QorBindingManager::InitDefaultBindings()
{
    for (int iAction = 0; iAction < kActionCount; ++iAction) {
        m_aDefault[iAction] = DefaultEntry(kKindFamilies[0], kKeyboardDefaults[iAction]);
        m_aDefault[kActionCount + iAction] = DefaultEntry(kKindFamilies[1], kPadDefaults[iAction]);
        m_aDefault[2 * kActionCount + iAction] = QorBindingEntry(); // no wheel reported
    }
}

void QorBindingManager::ResetToDefaults(int iSelector)
{
    int iFirstKind = 0;
    int iLastKind = kKindCount - 1;
    switch (iSelector) {
    case 1: break;
    case 702: iFirstKind = iLastKind = 0; break;
    case 703: iFirstKind = iLastKind = 1; break;
    case 705: iFirstKind = iLastKind = 2; break;
    default: return;
    }
    for (int iEntry = iFirstKind * kActionCount; iEntry < (iLastKind + 1) * kActionCount; ++iEntry) {
        m_aApplied[iEntry] = m_aDefault[iEntry];
        m_aEdited[iEntry] = m_aDefault[iEntry];
    }
}

void QorBindingManager::LoadFromProfile(const QorProfileOptions& options)
{
    for (int iEntry = 0; iEntry < kEntryCount; ++iEntry) {
        const QorBindingCell& cell = options.m_aBindings[iEntry];
        m_aApplied[iEntry] = QorBindingEntry{static_cast<int>(cell.m_uDeviceFamily), cell.m_iBinding};
        m_aEdited[iEntry] = m_aApplied[iEntry];
    }
}

bool QorBindingManager::GetSnapshotBinding(int iFamily, int32_t& iControl) const
{
    constexpr int kSnapshotAction = 119 - 100;
    int iKind = -1;
    if (iFamily == 1)
        iKind = 0;
    else if (iFamily == 4)
        iKind = 1;
    else if (iFamily == 32)
        iKind = 2;
    if (iKind < 0)
        return false;
    const QorBindingEntry& entry = m_aApplied[iKind * kActionCount + kSnapshotAction];
    if (entry.m_eFamily == 0 || entry.m_iControl < 0)
        return false;
    iControl = entry.m_iControl;
    return true;
}

std::string QorBindingManager::GetControlDisplayName(int32_t iControl, int iFamily)
{
    if (iFamily == 1) {
        const char* pName = GetKeyName(static_cast<uint32_t>(iControl));
        if (pName && *pName)
            return pName;
    }
    return "BUTTON_" + std::to_string(iControl);
}

const QorBindingEntry& QorBindingManager::GetBinding(int iEntry) const
{
    static const QorBindingEntry kCleared;
    return iEntry >= 0 && iEntry < kEntryCount ? m_aApplied[iEntry] : kCleared;
}

const char* QorBindingManager::GetKeyName(uint32_t uScanCode)
{
    const KeyName* pEnd = std::end(kKeyNames);
    const KeyName* pFound = std::lower_bound(std::begin(kKeyNames), pEnd, uScanCode,
                                             [](const KeyName& key, uint32_t uCode) { return key.uCode < uCode; });
    return pFound != pEnd && pFound->uCode == uScanCode ? pFound->pName : "";
}
