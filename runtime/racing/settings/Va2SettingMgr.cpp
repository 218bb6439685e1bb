/*
 * Keeps tunable values in a tree of named groups and finds each one by the CRC32 of its dotted
 * path. Create builds the single instance with its top node and prototypes, which must exist
 * before AddSetting can clone nodes into the tree. Values are held as text: the typed setters
 * format into SetText, and the typed getters parse the text back. Once per call, Manage turns
 * input events into a BrowserInput, and ManageBrowser uses it to show, scroll, edit and save the
 * tree.
 */
#include "runtime/racing/settings/Va2SettingMgr.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Crc32.h"
#include "platform/core/Log.h"
#include "platform/debug/MenuDebug.h"
#include "platform/engine/GameContext.h"
#include "platform/input/InputManager.h"
#include "runtime/racing/settings/Va2SettingListener.h"

Va2SettingMgr* Va2SettingMgr::s_pInstance = nullptr;

Va2SettingMgr::Va2SettingMgr() = default;

Va2SettingMgr::~Va2SettingMgr() = default;

// A second call fails and leaves the existing instance and its settings untouched. Otherwise the
// restart flag is cleared, so that a fresh tree starts without a pending request.
int Va2SettingMgr::Create()
{
    if (s_pInstance)
        return kFailure;
    s_pInstance = new Va2SettingMgr();
    Brenmor::Core::MenuDebug::SetNeedRestart(false);
    s_pInstance->CreateTopGroup();
    return 0;
}

int Va2SettingMgr::Destroy()
{
    if (!s_pInstance)
        return kFailure;
    // The tree is torn down first, while s_pInstance still points to a live manager.
    s_pInstance->m_pTopNode.reset();
    delete s_pInstance;
    s_pInstance = nullptr;
    return 0;
}

void Va2SettingMgr::CreateTopGroup()
{
    m_pTopNode = std::make_unique<Va2SettingGroup>();
    // AddNode leaves ancestors with this exact name out of the path. If the two strings differed,
    // ids of nested nodes would no longer match the paths their owners use.
    m_pTopNode->SetName("Settings");
    RegisterPrototypes();
}

// AddNode picks a prototype by its class string and clones it, so a node class can only be created
// by name once it is registered here.
void Va2SettingMgr::RegisterPrototypes()
{
    m_prototypes.reserve(kMaxPrototypes);
    m_prototypes.push_back(std::make_unique<Va2SettingValue>());
    m_prototypes.push_back(std::make_unique<Va2SettingGroup>());
    m_prototypes.push_back(std::make_unique<Va2SettingRoot>());
}

uint32_t Va2SettingMgr::ComputeId(const std::string& sPath)
{
    return Brenmor::Core::Crc32StringCompute(sPath.c_str());
}

// A reserved id that stands for no single setting; NotifyNeedRestart lets it pass without asking
// for a restart.
uint32_t Va2SettingMgr::GetRereadAllId()
{
    static const uint32_t s_uId = ComputeId("UNDEFINED SETTING ID");
    return s_uId;
}

Va2SettingValue* Va2SettingMgr::AddSetting(const std::string& sPath, int iType, float fDefault, float fStep,
                                           float fMin, float fMax)
{
    const uint32_t uId = ComputeId(sPath);
    // Works through the id, so it has an effect only once the setting is in m_settingsById. A type
    // other than float or integer gets no default.
    auto applyDefault = [&]() {
        if (iType == Va2SettingValue::TYPE_FLOAT)
            SetFloat(uId, fDefault);
        else if (iType == Va2SettingValue::TYPE_INT)
            SetInt(uId, Va2SettingValue::TruncateToInt(fDefault));
    };

    // Declaring a known path again returns null, so null does not mean that the setting is absent.
    // Its value goes back to the default unless m_bKeepValues is set, while step, type and limits
    // stay as first declared.
    if (m_settingsById.count(uId)) {
        if (!m_bKeepValues)
            applyDefault();
        return nullptr;
    }

    size_t iPreviousDot = std::string::npos;
    // Creates missing groups from the outermost inwards, so each parent exists when its child
    // looks it up. For "Car.Engine.Size" the dot at 3 adds "Car" at the top, the dot at 10 adds
    // "Engine" under "Car", and "Size" is left as the setting name.
    for (size_t i = 0; i < sPath.size(); ++i) {
        if (sPath[i] != '.')
            continue;
        const std::string sPrefix = sPath.substr(0, i);
        if (!m_groupsById.count(ComputeId(sPrefix))) {
            const size_t iStart = iPreviousDot == std::string::npos ? 0 : iPreviousDot + 1;
            const std::string sParentPath = iPreviousDot == std::string::npos ? "" : sPath.substr(0, iPreviousDot);
            AddGroupNode(sPath.substr(iStart, i - iStart), sParentPath);
        }
        iPreviousDot = i;
    }

    const std::string sName = iPreviousDot == std::string::npos ? sPath : sPath.substr(iPreviousDot + 1);
    const std::string sParentPath = iPreviousDot == std::string::npos ? "" : sPath.substr(0, iPreviousDot);
    auto* pSetting = dynamic_cast<Va2SettingValue*>(AddSettingNode(sName, sParentPath));
    if (!pSetting)
        return nullptr;
    pSetting->SetStep(fStep);
    pSetting->SetType(iType);
    pSetting->SetMax(fMax);
    pSetting->SetMin(fMin);
    // The default goes in last, when the type, step and limits are already in place.
    applyDefault();
    return pSetting;
}

// The id is returned even when the setting is missing; the warning is the only sign of it.
uint32_t Va2SettingMgr::GetID(const std::string& sPath) const
{
    const uint32_t uId = ComputeId(sPath);
    if (!m_settingsById.count(uId))
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, kLogChannel, "Va2SettingMgr::GetID", "Missing setting %s",
                   sPath.c_str());
    return uId;
}

Va2SettingGroup* Va2SettingMgr::GetGroup(uint32_t uId) const
{
    auto it = m_groupsById.find(uId);
    if (it == m_groupsById.end()) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, kLogChannel, "Va2SettingMgr::GetGroup", "Missing group");
        return nullptr;
    }
    return it->second;
}

Va2SettingValue* Va2SettingMgr::FindSetting(uint32_t uId) const
{
    auto it = m_settingsById.find(uId);
    return it == m_settingsById.end() ? nullptr : it->second;
}

// An unknown id and text that is not a number both give 0, so a caller cannot tell them from a
// real 0.
float Va2SettingMgr::GetFloat(uint32_t uId) const
{
    const Va2SettingValue* pSetting = FindSetting(uId);
    return pSetting ? static_cast<float>(std::atof(pSetting->GetText().c_str())) : 0.f;
}

int Va2SettingMgr::GetInt(uint32_t uId) const
{
    const Va2SettingValue* pSetting = FindSetting(uId);
    // Parsing stops at the decimal point, so a float setting stored as "2.750000" reads as 2.
    return pSetting ? std::atoi(pSetting->GetText().c_str()) : 0;
}

std::string Va2SettingMgr::GetText(uint32_t uId) const
{
    const Va2SettingValue* pSetting = FindSetting(uId);
    return pSetting ? pSetting->GetText() : std::string();
}

void Va2SettingMgr::SetFloat(uint32_t uId, float fValue)
{
    char buffer[64];
    // Six decimals are kept: 0.1 is stored as "0.100000", and anything that rounds below 0.000001
    // becomes zero. Even the largest float, with 39 digits before the point, fits the buffer.
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(fValue));
    SetText(uId, buffer);
}

void Va2SettingMgr::SetInt(uint32_t uId, int iValue)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d", iValue);
    SetText(uId, buffer);
}

// Both typed setters end here, so a write to an unknown id is silently dropped for them as well.
void Va2SettingMgr::SetText(uint32_t uId, const std::string& sText)
{
    if (Va2SettingValue* pSetting = FindSetting(uId))
        pSetting->SetText(sText);
}

void Va2SettingMgr::AddListener(uint32_t uId, Va2SettingListener* pListener)
{
    if (Va2SettingValue* pSetting = FindSetting(uId))
        pSetting->AddListener(pListener);
}

// Visits all settings, so one call detaches a listener that was added to many of them, as a curve
// is.
void Va2SettingMgr::RemoveListener(Va2SettingListener* pListener)
{
    for (auto& [uId, pSetting] : m_settingsById)
        pSetting->RemoveListener(pListener);
}

Va2SettingNode* Va2SettingMgr::AddNode(const std::string& sName, Va2SettingNode* pParent, const std::string& sClass)
{
    // The id comes from the names as given, so a name longer than a node keeps is still
    // found under the path its owner declared it with; only the stored names are cut.
    std::string sPath = sName;
    for (const Va2SettingNode* pAncestor = pParent; pAncestor; pAncestor = pAncestor->GetParent())
        if (pAncestor->GetName() != "Settings")
            sPath = pAncestor->GetKeyName() + "." + sPath;
    const uint32_t uId = ComputeId(sPath);
    // Only settings are looked up here, not groups. A caller adding a group must first check that
    // it does not exist, as AddSetting does, or the map entry would be replaced by a new node.
    if (Va2SettingValue* pExisting = FindSetting(uId))
        return pExisting;

    const Va2SettingNode* pPrototype = nullptr;
    for (const auto& prototype : m_prototypes)
        if (prototype->GetClassString() == sClass)
            pPrototype = prototype.get();
    if (!pPrototype)
        return nullptr;

    Va2SettingNode* pNode = pPrototype->Clone();
    pNode->SetId(uId);
    pNode->SetName(sName);
    if (sClass == "SETTING")
        m_settingsById[uId] = static_cast<Va2SettingValue*>(pNode);
    else
        m_groupsById[uId] = static_cast<Va2SettingGroup*>(pNode);

    // A node without a parent hangs under the top node. Its id is the same either way, since the
    // top node's name is left out of the path.
    Va2SettingNode* pHolder = pParent ? pParent : m_pTopNode.get();
    pHolder->AddChild(pNode);
    pNode->SetParent(pHolder);

    // Runs after SetParent, when the node already has its place in the tree.
    if (sClass == "SETTING")
        static_cast<Va2SettingValue*>(pNode)->BuildFullPath();
    return pNode;
}

// An empty parent path means the top level. A path with no matching group also yields a null
// parent, so the groups have to be created first.
Va2SettingNode* Va2SettingMgr::AddSettingNode(const std::string& sName, const std::string& sParentPath)
{
    Va2SettingNode* pParent = sParentPath.empty() ? nullptr : GetGroup(ComputeId(sParentPath));
    return AddNode(sName, pParent, "SETTING");
}

Va2SettingNode* Va2SettingMgr::AddGroupNode(const std::string& sName, const std::string& sParentPath)
{
    Va2SettingNode* pParent = sParentPath.empty() ? nullptr : GetGroup(ComputeId(sParentPath));
    return AddNode(sName, pParent, "GROUP");
}

void Va2SettingMgr::ManageBrowser(const BrowserInput& input)
{
    // The toggle is handled before the visibility test, so the browser appears in the same call
    // that opens it, and a call that closes it neither saves nor scrolls.
    if (input.bToggle)
        m_bBrowserVisible = !m_bBrowserVisible;
    if (!m_bBrowserVisible)
        return;

    if (input.bSave && m_pTopNode) {
        // the top node is a group, which writes no file: the save puts a ROOT over its children
        const std::string sPath = GetSaveHostPath();
        if (sPath.empty())
            QMU_LOG(Brenmor::Core::LOG_ERROR, kLogChannel, "Racing settings not saved: no user folder to write %s to",
                    kSaveFileName);
        else if (SaveXmlFile(sPath))
            QMU_LOG(Brenmor::Core::LOG_INFO, kLogChannel, "Racing settings saved to %s", sPath.c_str());
    }

    Va2BrowseState state;
    // Moves the starting line up once the cursor passes the visible lines, keeping it on the last
    // one. If kVisibleLines were 10, a cursor at 12 would give 9 - 12 = -3, and -3 + 12 is row 9.
    state.iLine = m_iCursor >= Va2SettingNode::kVisibleLines ? (Va2SettingNode::kVisibleLines - 1) - m_iCursor : 0;
    state.pCursor = &m_iCursor;
    state.keys = input.keys;
    if (m_pTopNode)
        m_pTopNode->DebugBrowse(state);

    auto fastScroll = [&](bool bHeld, float& fTime, int iDirection) {
        if (!bHeld) {
            fTime = 0.f;
            return;
        }
        fTime += input.fFrameTime;
        // After about half a second of holding, the cursor moves one line per 0.05 s whatever the
        // frame rate. At 0.77 s, 0.27 / 0.05 gives 5 lines and leaves 0.52 s, so the remainder
        // counts towards the next step. Releasing the key restarts the delay.
        if (fTime > 0.55f) {
            const int n = static_cast<int>((fTime - 0.5f) / 0.05f);
            m_iCursor += iDirection * n;
            fTime -= static_cast<float>(n) * 0.05f;
        }
    };
    fastScroll(input.bFastUp, m_fFastUpTime, -1);
    fastScroll(input.bFastDown, m_fFastDownTime, +1);

    if (input.bUp)
        --m_iCursor;
    else if (input.bDown)
        ++m_iCursor;

    if (m_iCursor < 0)
        m_iCursor = 0;
    // The line count is read after DebugBrowse has walked the tree, and after all scrolling, so a
    // long jump stops at the last line.
    if (m_iCursor >= state.iCounter)
        m_iCursor = state.iCounter - 1;
}

// Edit mode never raises the restart flag. Without a game context the code assumes normal play and
// raises it.
void Va2SettingMgr::NotifyNeedRestart(uint32_t uId) const
{
    const Brenmor::Game::GameContext* pContext = Brenmor::Game::GameContext::s_pInstance;
    if (uId == GetRereadAllId() || (pContext && pContext->IsEditMode()))
        return;
    Brenmor::Core::MenuDebug::SetNeedRestart(true);
}

void Va2SettingMgr::Manage()
{
    const Brenmor::Input::InputManager* pInput = Brenmor::Input::InputManager::GetInstance();
    auto active = [pInput](int iEvent) { return pInput && pInput->GetEventState(iEvent, 4, -1, -1) != 0; };
    // Tests an event and the number after it, so the events passed here must be declared in
    // adjacent pairs. Without an input manager every event reads as inactive.
    auto either = [&](int iEvent) { return active(iEvent) || active(iEvent + 1); };

    BrowserInput input;
    input.bToggle = active(EVENT_TOGGLE);
    // a hidden browser that stays hidden reads none of its other keys
    if (!input.bToggle && !m_bBrowserVisible)
        return;
    input.bSave = active(EVENT_SAVE);
    input.bUp = either(EVENT_UP);
    input.bDown = either(EVENT_DOWN);
    input.bFastUp = either(EVENT_FAST_UP);
    input.bFastDown = either(EVENT_FAST_DOWN);
    input.keys.bCollapse = either(EVENT_COLLAPSE);
    input.keys.bExpand = either(EVENT_EXPAND);
    input.keys.bStepUp = either(EVENT_STEP_UP);
    input.keys.bStepDown = either(EVENT_STEP_DOWN);
    input.keys.bDouble = active(EVENT_DOUBLE);
    input.keys.bHalve = active(EVENT_HALVE);
    const Brenmor::Game::GameContext* pContext = Brenmor::Game::GameContext::s_pInstance;
    // With no game context the frame time is 0, so fast scrolling does not advance while the
    // single steps still work.
    input.fFrameTime = pContext ? pContext->GetUnmodifiedTime() : 0.f;
    ManageBrowser(input);
}
