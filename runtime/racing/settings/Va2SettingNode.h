#pragma once
// Nodes of the racing setting tree: settings (leaves holding one value as text) and
// groups (named lists of children). New nodes are made by cloning a prototype found by
// its class string ("SETTING", "GROUP", "ROOT").
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidxml/rapidxml.hpp>

class Va2SettingListener;
class Va2SettingMgr;

using Va2XmlDocument = rapidxml::xml_document<char>;
using Va2XmlNode = rapidxml::xml_node<char>;

// Keys of the setting browser that are active this frame.
struct Va2BrowserKeys {
    bool bCollapse = false;
    bool bExpand = false;
    bool bStepUp = false;
    bool bStepDown = false;
    bool bDouble = false;
    bool bHalve = false;
};

// Walk state of one browser draw.
struct Va2BrowseState {
    int iIndent = 0;
    int iLine = 0;    // screen line, drawn only when 0 <= line < 20
    int iCounter = 0; // visited lines
    int* pCursor = nullptr;
    Va2BrowserKeys keys;
};

class Va2SettingNode {
public:
    static constexpr size_t kMaxNameLength = 47;
    static constexpr int kVisibleLines = 20;

    enum Kind : int { KIND_SETTING = 1, KIND_GROUP = 2, KIND_ROOT = 3 };

    virtual ~Va2SettingNode() = default;

    // Prototype part.
    Va2SettingNode* AddRef();
    Va2SettingNode* Clone() const;
    virtual void CopyFrom(const Va2SettingNode& other);
    // Drops one reference; a cloned node whose last reference goes deletes itself.
    void Release();
    virtual Va2SettingNode* CreateInstance() const = 0;

    // Tree part; the base is the leaf behaviour.
    virtual void DebugBrowse(Va2BrowseState& state);
    virtual bool IsLeaf() const { return true; }
    virtual Va2SettingNode* GetChild(size_t i) const { return nullptr; }
    virtual size_t GetChildCount() const { return 0; }
    virtual bool AddChild(Va2SettingNode* pNode) { return false; }
    virtual bool RemoveChild(Va2SettingNode* pNode) { return false; }
    virtual Va2SettingNode* FindChild(const char* pPath) const { return nullptr; }
    virtual void ReadXml(const Va2XmlNode& element);
    // Returns the node as a new element of the document, or null when the node writes
    // itself elsewhere (a nested ROOT writes its own file).
    virtual Va2XmlNode* WriteXml(Va2XmlDocument& document) const = 0;

    const std::string& GetClassString() const { return m_sClass; }
    const std::string& GetName() const { return m_sName; }
    // The name as it was given, before the cut to kMaxNameLength: the ids of the node and
    // of its descendants are computed from it, so that a long name is found under the path
    // its owner declared.
    const std::string& GetKeyName() const { return m_sKeyName; }
    void SetName(const std::string& sName);
    uint32_t GetId() const { return m_uId; }
    void SetId(uint32_t uId) { m_uId = uId; }
    int GetKind() const { return m_iKind; }
    Va2SettingNode* GetParent() const { return m_pParent; }
    void SetParent(Va2SettingNode* pParent) { m_pParent = pParent; }
    int GetRefCount() const { return m_iRefCount; }
    bool IsHeapOwned() const { return m_bHeapOwned; }

    // Dotted path of the node from the top down; ancestors named "Settings" are left out.
    std::string ComputePath() const;

protected:
    Va2SettingNode(const char* pClass, int iKind) : m_sClass(pClass), m_iKind(iKind) {}

private:
    std::string m_sClass;
    int m_iRefCount = 1;
    bool m_bHeapOwned = false;
    std::string m_sName;
    std::string m_sKeyName;
    uint32_t m_uId = 0;
    int m_iKind;
    Va2SettingNode* m_pParent = nullptr;
};

class Va2SettingGroup : public Va2SettingNode {
public:
    Va2SettingGroup() : Va2SettingNode("GROUP", KIND_GROUP) {}
    ~Va2SettingGroup() override;

    Va2SettingNode* CreateInstance() const override { return new Va2SettingGroup(); }
    void DebugBrowse(Va2BrowseState& state) override;
    bool IsLeaf() const override { return false; }
    Va2SettingNode* GetChild(size_t i) const override { return i < m_children.size() ? m_children[i] : nullptr; }
    size_t GetChildCount() const override { return m_children.size(); }
    bool AddChild(Va2SettingNode* pNode) override;
    bool RemoveChild(Va2SettingNode* pNode) override;
    Va2SettingNode* FindChild(const char* pPath) const override;
    Va2XmlNode* WriteXml(Va2XmlDocument& document) const override;

    bool IsCollapsed() const { return m_bCollapsed; }
    void SetCollapsed(bool bCollapsed) { m_bCollapsed = bCollapsed; }

protected:
    Va2SettingGroup(const char* pClass, int iKind) : Va2SettingNode(pClass, iKind) {}
    Va2XmlNode* WriteElement(Va2XmlDocument& document, const char* pElementName) const;

private:
    std::vector<Va2SettingNode*> m_children; // owned
    bool m_bCollapsed = true;
};

// A group that writes its whole subtree to the file named by its path.
class Va2SettingRoot : public Va2SettingGroup {
public:
    static constexpr size_t kMaxPathLength = 127;

    Va2SettingRoot() : Va2SettingGroup("ROOT", KIND_ROOT) {}
    Va2SettingNode* CreateInstance() const override { return new Va2SettingRoot(); }
    Va2XmlNode* WriteXml(Va2XmlDocument& document) const override;

    void SetFilePath(const std::string& sPath) { m_sFilePath = sPath.substr(0, kMaxPathLength); }
    const std::string& GetFilePath() const { return m_sFilePath; }
    // Text of the document this root writes (what WriteXml puts into its file).
    std::string BuildDocumentText() const;

private:
    std::string m_sFilePath;
};

class Va2SettingValue : public Va2SettingNode {
public:
    static constexpr int kMaxListeners = 32;
    static constexpr size_t kMaxUnitLength = 15;
    enum Type : int { TYPE_FLOAT = 0, TYPE_INT = 1, TYPE_TEXT = 2 };

    Va2SettingValue() : Va2SettingNode("SETTING", KIND_SETTING) {}

    Va2SettingNode* CreateInstance() const override { return new Va2SettingValue(); }
    void DebugBrowse(Va2BrowseState& state) override;
    void ReadXml(const Va2XmlNode& element) override;
    Va2XmlNode* WriteXml(Va2XmlDocument& document) const override;

    // Stores the text, refreshes the typed cache and notifies every listener.
    void SetText(const std::string& sText);
    void SetFloat(float fValue); // clamped
    void SetInt(int iValue);     // clamped
    // float -> int by truncation toward zero, saturated so out-of-range values stay defined
    // (NaN gives 0).
    static int TruncateToInt(float f);
    void StepUp();
    void StepDown();
    void Double();
    void Halve();

    bool AddListener(Va2SettingListener* pListener);
    // Empties every slot holding the listener; answers how many were emptied.
    int RemoveListener(Va2SettingListener* pListener);
    int CountListeners() const;

    const std::string& GetText() const { return m_sValue; }
    float GetMax() const { return m_fMax; }
    float GetMin() const { return m_fMin; }
    float GetStep() const { return m_fStep; }
    bool IsTunable() const { return m_bTunable; }
    const std::string& GetUnit() const { return m_sUnit; }
    int GetIntCache() const { return m_iValue; }
    float GetFloatCache() const { return m_fValue; }
    int GetType() const { return m_iType; }
    const std::string& GetFullPath() const { return m_sFullPath; }

    void SetMax(float f) { m_fMax = f; }
    void SetMin(float f) { m_fMin = f; }
    void SetStep(float f) { m_fStep = f; }
    void SetTunable(bool b) { m_bTunable = b; }
    void SetUnit(const std::string& s) { m_sUnit = s.substr(0, kMaxUnitLength); }
    void SetType(int iType) { m_iType = iType; }
    void BuildFullPath();

private:
    float Clamp(float f) const;

    std::string m_sValue;
    float m_fMax = 2147483648.0f;
    float m_fMin = -2147483648.0f;
    float m_fStep = 1.0f;
    bool m_bTunable = true;
    std::string m_sUnit;
    int m_iValue = 0;
    float m_fValue = 0.f;
    int m_iType = TYPE_TEXT;
    Va2SettingListener* m_listeners[kMaxListeners] = {};
    std::string m_sFullPath;
};
