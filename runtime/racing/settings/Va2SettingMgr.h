#pragma once
// The racing library's live-tunable settings: one tree of named values addressed by the
// CRC-32 of their dotted path ("Car.Va2VehicleSDK.Torque factor"), with listeners that
// are told whenever a value is set, and an on-screen browser for developers.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/racing/settings/Va2SettingNode.h"

class Va2SettingListener;

class Va2SettingMgr {
public:
    static constexpr int kFailure = 0x10000;
    static constexpr int kLogChannel = 2;
    static constexpr size_t kMaxPrototypes = 32;

    // Engine input events of the browser keys (each has two bindings where two are listed).
    enum BrowserEvent : int {
        EVENT_TOGGLE = 200,
        EVENT_SAVE = 201,
        EVENT_UP = 202,
        EVENT_DOWN = 204,
        EVENT_FAST_UP = 206,
        EVENT_FAST_DOWN = 208,
        EVENT_COLLAPSE = 210,
        EVENT_EXPAND = 212,
        EVENT_STEP_UP = 214,
        EVENT_STEP_DOWN = 216,
        EVENT_DOUBLE = 218,
        EVENT_HALVE = 219,
    };

    static Va2SettingMgr* s_pInstance;
    static Va2SettingMgr* GetInstance() { return s_pInstance; }

    static int Create();
    static int Destroy();

    // Id of a dotted path (CRC-32 of the exact text).
    static uint32_t ComputeId(const std::string& sPath);
    // Id of "UNDEFINED SETTING ID": asks a listener to re-read every setting.
    static uint32_t GetRereadAllId();

    Va2SettingValue* AddSetting(const std::string& sPath, int iType, float fDefault, float fStep, float fMin,
                                float fMax);
    uint32_t GetID(const std::string& sPath) const; // warns when no setting has the id
    Va2SettingGroup* GetGroup(uint32_t uId) const;  // warns when missing
    Va2SettingValue* FindSetting(uint32_t uId) const;

    float GetFloat(uint32_t uId) const;
    int GetInt(uint32_t uId) const;
    std::string GetText(uint32_t uId) const;
    void SetFloat(uint32_t uId, float fValue); // no clamping
    void SetInt(uint32_t uId, int iValue);     // no clamping
    void SetText(uint32_t uId, const std::string& sText);

    void AddListener(uint32_t uId, Va2SettingListener* pListener);
    // Takes the listener out of every slot of every setting, so a listener that was added
    // twice leaves nothing behind that could call it after it is gone.
    void RemoveListener(Va2SettingListener* pListener);
    void NotifyNeedRestart(uint32_t uId) const;

    // Per frame: drives the setting browser from the engine's input events.
    void Manage();
    // The browser step with the key states given (Manage reads them from the input manager).
    struct BrowserInput {
        bool bToggle = false, bSave = false, bUp = false, bDown = false, bFastUp = false, bFastDown = false;
        Va2BrowserKeys keys;
        float fFrameTime = 0.f;
    };
    void ManageBrowser(const BrowserInput& input);

    Va2SettingNode* AddNode(const std::string& sName, Va2SettingNode* pParent, const std::string& sClass);
    Va2SettingNode* AddSettingNode(const std::string& sName, const std::string& sParentPath);
    Va2SettingNode* AddGroupNode(const std::string& sName, const std::string& sParentPath);

    Va2SettingGroup* GetTopNode() const { return m_pTopNode.get(); }
    bool IsBrowserVisible() const { return m_bBrowserVisible; }
    bool GetKeepValues() const { return m_bKeepValues; }
    void SetKeepValues(bool bKeep) { m_bKeepValues = bKeep; }
    int GetCursor() const { return m_iCursor; }
    void SetCursor(int iCursor) { m_iCursor = iCursor; }
    // XML text of the whole tree as the top group's element.
    std::string BuildXmlText() const;

    // The browser's save key writes the tree here, in the user folder (the data tree stays
    // read-only): a "ROOT" document holding the top group's children.
    static constexpr const char* kSaveFileName = "RacingSettings.xml";
    // Text of that document.
    std::string BuildSaveDocumentText() const;
    // Host path of the save: the user folder's kSaveFileName; empty without a user folder.
    static std::string GetSaveHostPath();
    // Writes the document to the host path; false (logged) when it cannot be written.
    bool SaveXmlFile(const std::string& sHostPath) const;

private:
    Va2SettingMgr();
    ~Va2SettingMgr();
    void CreateTopGroup();
    void RegisterPrototypes();

    bool m_bBrowserVisible = false;
    bool m_bKeepValues = false;
    std::unique_ptr<Va2SettingGroup> m_pTopNode;
    int m_iCursor = 0;
    float m_fFastUpTime = 0.f;
    float m_fFastDownTime = 0.f;
    std::vector<std::unique_ptr<Va2SettingNode>> m_prototypes;
    std::map<uint32_t, Va2SettingValue*> m_settingsById;
    std::map<uint32_t, Va2SettingGroup*> m_groupsById;
};
