/*
 * Runs the setting tree's nodes: cloning and reference counts, groups that own and search their
 * children, and values kept as text with a typed cache. SetFloat, SetInt and the step methods end
 * in SetText, which stores the text, refreshes the cache and then calls the listeners. The browser
 * is one depth-first walk sharing a Va2BrowseState; each node must advance its line and counter,
 * or later nodes draw on the wrong line and miss the cursor. Type and limits must be set before a
 * number, as parsing and clamping use them.
 */
#include "runtime/racing/settings/Va2SettingNode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/render/RenderUtils.h"
#include "runtime/racing/settings/Va2SettingListener.h"

namespace {

constexpr Brenmor::Math::Color kBrowserColor{0.5f, 1.f, 0.5f, 1.f};

void DrawBrowserLine(const Va2BrowseState& state, const char* pFormat, const char* pName, const char* pValue = "",
                     const char* pUnit = "")
{
    if (state.iLine < 0 || state.iLine >= Va2SettingNode::kVisibleLines)
        return;
    Brenmor::Graphics::RenderUtils::Printf2D(static_cast<float>(state.iIndent * 32), static_cast<float>(state.iLine * 20),
                                             kBrowserColor, 1.f, pFormat, pName, pValue, pUnit);
}

std::string FormatFloat(float f)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(f));
    return buffer;
}

std::string FormatInt(int i)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d", i);
    return buffer;
}

} // namespace

// ---------------------------------------------------------------------------- node

Va2SettingNode* Va2SettingNode::AddRef()
{
    ++m_iRefCount;
    return this;
}

// The copy gets only the class string; name, id, parent and children start empty. It begins with
// one reference, so a single Release deletes it.
Va2SettingNode* Va2SettingNode::Clone() const
{
    Va2SettingNode* pCopy = CreateInstance();
    pCopy->CopyFrom(*this);
    pCopy->m_bHeapOwned = true;
    return pCopy;
}

void Va2SettingNode::CopyFrom(const Va2SettingNode& other)
{
    m_sClass = other.m_sClass;
}

void Va2SettingNode::Release()
{
    // The count before the decrement is tested, so 1 means the last reference went. A node not
    // made by Clone is never deleted here.
    const int iOld = m_iRefCount--;
    if (m_bHeapOwned && iOld == 1)
        delete this;
}

void Va2SettingNode::SetName(const std::string& sName)
{
    m_sName = sName.substr(0, kMaxNameLength);
    m_sKeyName = sName;
}

std::string Va2SettingNode::ComputePath() const
{
    std::string sPath = m_sName;
    for (const Va2SettingNode* pAncestor = m_pParent; pAncestor; pAncestor = pAncestor->m_pParent) {
        // Settings, Car and Torque nested in that order give "Car.Torque". Only ancestors are
        // tested: a node itself named "Settings" keeps its name.
        if (pAncestor->m_sName == "Settings")
            continue;
        sPath = pAncestor->m_sName + "." + sPath;
    }
    return sPath;
}

void Va2SettingNode::DebugBrowse(Va2BrowseState& state)
{
    ++state.iLine;
    ++state.iCounter;
}

void Va2SettingNode::ReadXml(const Va2XmlNode& element)
{
    const auto* pName = element.first_attribute("name");
    SetName(pName ? pName->value() : "");
}

// ---------------------------------------------------------------------------- group

Va2SettingGroup::~Va2SettingGroup()
{
    for (Va2SettingNode* pChild : m_children)
        delete pChild;
}

bool Va2SettingGroup::AddChild(Va2SettingNode* pNode)
{
    // The group now owns the node, but its parent is not set here; without SetParent, ComputePath
    // would stop at the child.
    m_children.push_back(pNode);
    return true;
}

bool Va2SettingGroup::RemoveChild(Va2SettingNode* pNode)
{
    auto it = std::find(m_children.begin(), m_children.end(), pNode);
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    return true;
}

Va2SettingNode* Va2SettingGroup::FindChild(const char* pPath) const
{
    if (!pPath)
        return nullptr;
    // Only the first 48 characters are searched for the segment's end.
    constexpr size_t kSearch = kMaxNameLength + 1;
    size_t iLength = 0;
    bool bLast = false;
    for (; iLength < kSearch; ++iLength) {
        if (pPath[iLength] == '\0') {
            bLast = true;
            break;
        }
        if (pPath[iLength] == '.')
            break;
    }
    // A 47-character segment still finds its end at index 47. A longer one does not, and could
    // match no child anyway, since names are cut to 47.
    if (iLength == kSearch)
        iLength = 0; // neither "." nor end found: an empty segment
    const std::string sSegment(pPath, iLength);
    for (Va2SettingNode* pChild : m_children) {
        if (pChild->GetName() != sSegment)
            continue;
        if (bLast)
            return pChild;
        // A leaf cannot hold the rest of the path, but a later group of the same name may, so the
        // search goes on.
        if (pChild->IsLeaf())
            continue;
        if (Va2SettingNode* pFound = pChild->FindChild(pPath + iLength + 1))
            return pFound;
    }
    return nullptr;
}

void Va2SettingGroup::DebugBrowse(Va2BrowseState& state)
{
    // Taken before the keys move the cursor, so this line keeps its marker for the current draw.
    // Collapsing a closed group moves the cursor up instead; expanding an open one moves it on.
    const bool bSelected = state.pCursor && state.iCounter == *state.pCursor;
    if (bSelected) {
        if (state.keys.bCollapse) {
            if (m_bCollapsed)
                --*state.pCursor;
            else
                m_bCollapsed = true;
        } else if (state.keys.bExpand) {
            if (m_bCollapsed)
                m_bCollapsed = false;
            else
                ++*state.pCursor;
        }
    }
    // Tested after the keys, so folding shows in the same draw. Hidden children advance neither
    // line nor counter, which keeps the cursor counting visible lines only.
    if (m_bCollapsed) {
        DrawBrowserLine(state, bSelected ? ">+ %s%s%s" : " + %s%s%s", GetName().c_str());
        Va2SettingNode::DebugBrowse(state);
        return;
    }
    DrawBrowserLine(state, bSelected ? ">- %s%s%s" : " - %s%s%s", GetName().c_str());
    Va2SettingNode::DebugBrowse(state);
    ++state.iIndent;
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->DebugBrowse(state);
    --state.iIndent;
}

// ---------------------------------------------------------------------------- value

float Va2SettingValue::Clamp(float f) const
{
    if (!(f > m_fMin)) // NaN lands on the minimum too
        return m_fMin;
    if (!(f < m_fMax))
        return m_fMax;
    return f;
}

void Va2SettingValue::SetText(const std::string& sText)
{
    // Text and cache are updated before the listeners run, because they receive only the id and
    // have to read the new value back. Nothing is clamped here, and setting an unchanged text
    // still notifies.
    m_sValue = sText;
    if (m_iType == TYPE_FLOAT)
        m_fValue = static_cast<float>(std::atof(m_sValue.c_str()));
    else if (m_iType == TYPE_INT)
        m_iValue = std::atoi(m_sValue.c_str());
    // Slots are read one at a time: a listener may remove itself or set other settings.
    for (int i = 0; i < kMaxListeners; ++i)
        if (Va2SettingListener* pListener = m_listeners[i])
            pListener->UpdateSettingValue(GetId());
}

void Va2SettingValue::SetFloat(float fValue)
{
    m_fValue = Clamp(fValue);
    // SetText parses the cache again from six decimals, so 0.12345678 is kept as 0.123457 and
    // 0.0000001 as 0.
    SetText(FormatFloat(m_fValue));
}

int Va2SettingValue::TruncateToInt(float f)
{
    if (!(f == f))
        return 0;
    // As a float this literal rounds to 2147483648, the first value an int cannot hold, so the
    // cast below stays defined.
    if (f >= 2147483647.f)
        return 2147483647;
    if (f <= -2147483648.f)
        return -2147483647 - 1;
    return static_cast<int>(f);
}

void Va2SettingValue::SetInt(int iValue)
{
    // The default maximum, 2147483648, is one above the largest int, so the clamped value still
    // needs the saturating conversion.
    m_iValue = TruncateToInt(Clamp(static_cast<float>(iValue)));
    SetText(FormatInt(m_iValue));
}

// Starts from the text, not the cache. The int sum is truncated: with a step of 0.5, a value of 3
// stays at 3.
void Va2SettingValue::StepUp()
{
    if (m_iType == TYPE_INT)
        SetInt(TruncateToInt(static_cast<float>(std::atoi(m_sValue.c_str())) + m_fStep));
    else
        SetFloat(static_cast<float>(std::atof(m_sValue.c_str())) + m_fStep);
}

void Va2SettingValue::StepDown()
{
    if (m_iType == TYPE_INT)
        SetInt(TruncateToInt(static_cast<float>(std::atoi(m_sValue.c_str())) - m_fStep));
    else
        SetFloat(static_cast<float>(std::atof(m_sValue.c_str())) - m_fStep);
}

void Va2SettingValue::Double()
{
    if (m_iType == TYPE_INT)
        SetInt(TruncateToInt(static_cast<float>(std::atoi(m_sValue.c_str())) * 2.f));
    else
        SetFloat(static_cast<float>(std::atof(m_sValue.c_str())) * 2.f);
}

void Va2SettingValue::Halve()
{
    // Truncation goes toward zero: 7 becomes 3 and -7 becomes -3.
    if (m_iType == TYPE_INT)
        SetInt(TruncateToInt(static_cast<float>(std::atoi(m_sValue.c_str())) * 0.5f));
    else
        SetFloat(static_cast<float>(std::atof(m_sValue.c_str())) * 0.5f);
}

bool Va2SettingValue::AddListener(Va2SettingListener* pListener)
{
    // The first free slot is taken with no check for duplicates, so a listener added twice is
    // called twice. With all 32 slots full the answer is false.
    for (auto& pSlot : m_listeners) {
        if (!pSlot) {
            pSlot = pListener;
            return true;
        }
    }
    return false;
}

int Va2SettingValue::RemoveListener(Va2SettingListener* pListener)
{
    int iRemoved = 0;
    for (auto& pSlot : m_listeners) {
        if (pSlot == pListener) {
            // The slot is emptied rather than closed up, so a SetText loop that is calling this
            // listener keeps its place.
            pSlot = nullptr;
            ++iRemoved;
        }
    }
    return iRemoved;
}

int Va2SettingValue::CountListeners() const
{
    return static_cast<int>(std::count_if(std::begin(m_listeners), std::end(m_listeners),
                                          [](const Va2SettingListener* p) { return p != nullptr; }));
}

void Va2SettingValue::BuildFullPath()
{
    // Built once and then kept: later renames or moves do not change it, so the node must already
    // have its name and parents.
    if (m_sFullPath.empty())
        m_sFullPath = ComputePath();
}

void Va2SettingValue::DebugBrowse(Va2BrowseState& state)
{
    const bool bSelected = state.pCursor && state.iCounter == *state.pCursor;
    // Drawn before the keys are applied, so a changed value appears on the next draw.
    DrawBrowserLine(state, bSelected ? "> %s : %s %s" : "  %s : %s %s", GetName().c_str(), m_sValue.c_str(),
                    m_sUnit.c_str());
    if (bSelected && m_bTunable) {
        if (state.keys.bStepUp)
            StepUp();
        else if (state.keys.bStepDown)
            StepDown();
        else if (state.keys.bDouble)
            Double();
        else if (state.keys.bHalve)
            Halve();
    }
    Va2SettingNode::DebugBrowse(state);
}
