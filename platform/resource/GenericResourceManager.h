#pragma once
// Load-by-path cache for one kind of resource (Flash scenes, skin sets, fonts, effects,
// textures). A path is loaded once; later requests receive the same holder, or a private
// copy when the manager hands out copies. A file that cannot be opened or parsed falls back
// to the manager's default resource when it has one.
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/resource/ResourceFile.h"
#include "platform/resource/ResourcePtrHolder.h"

#include <map>
#include <string>
#include <vector>

namespace Brenmor::Core {

inline constexpr int RESOURCE_LOG_CHANNEL = 5;
inline constexpr int RESOURCE_STATUS_DEFAULT_USED = 0x10036; // the default resource stands in
inline constexpr int RESOURCE_STATUS_NOT_LOADED = 0x10037;   // no resource and no default

// Resource ids: forward slashes, upper case, so "data:/gui\\a.fls" and "DATA:/GUI/A.FLS" meet.
inline std::string NormalizeResourceID(const std::string& sPath) { return Core::VirtualPath::ToLookupKey(sPath); }

template <typename T>
class GenericResourceManager {
public:
    using Holder = ResourcePtrHolder<T>;
    using HolderPtr = StrongPtr<Holder>;

    virtual ~GenericResourceManager() = default;

    int Load(const char* pPath, HolderPtr& out);

    // Forgets every loaded resource and copy (holders already handed out stay valid).
    void Clear()
    {
        m_loaded.clear();
        m_copies.clear();
        m_iFileOpens = 0; // a cleared manager counts its file opens afresh
    }
    size_t GetLoadedCount() const { return m_loaded.size(); }
    size_t GetCopyCount() const { return m_copies.size(); }
    // How many files this manager opened; a cached load opens none.
    int GetFileOpenCount() const { return m_iFileOpens; }

    void SetDefaultResource(T* pDefault) { m_pDefault = pDefault; }
    T* GetDefaultResource() const { return m_pDefault.Get(); }
    void SetHandsOutCopies(bool bCopies) { m_bPrivateCopies = bCopies; }
    // Whether loads from files are grouped in the archive-building log.
    void SetLogsArchiveLoads(bool bLog) { m_bLogArchiveLoads = bLog; }

protected:
    virtual int Initialise() { return 0; }
    // Builds the resource from the file's bytes; null when the contents are not usable.
    virtual T* CreateResource(const std::string& sPath, const std::string& sContents) = 0;
    // A private copy of a shared resource, for managers that hand out copies.
    virtual T* CopyResource(const T& resource) { return nullptr; }
    virtual void OnHolderCreated(Holder* pHolder, const std::string& sPath) {}
    virtual const char* GetLoadFunctionName() const = 0;

private:
    bool m_bInitialised = false;
    bool m_bPrivateCopies = false;
    bool m_bLogArchiveLoads = false;
    int m_iFileOpens = 0;
    StrongPtr<T> m_pDefault;
    std::map<std::string, HolderPtr> m_loaded; // by normalised id
    std::vector<HolderPtr> m_copies;
};

template <typename T>
int GenericResourceManager<T>::Load(const char* pPath, HolderPtr& out)
{
    if (!m_bInitialised) {
        const int iStatus = Initialise();
        if (iStatus != 0)
            return iStatus;
        m_bInitialised = true;
    }
    out = nullptr;
    const std::string sPath = pPath ? pPath : "";
    const std::string sId = NormalizeResourceID(sPath);

    bool bCreatedHere = false;
    auto it = m_loaded.find(sId);
    if (it != m_loaded.end()) {
        out = it->second;
    } else {
        // Groups what this load opens (and what its creation loads in turn) in the
        // archive-building log.
        struct PacLogSection {
            bool bOpen;
            explicit PacLogSection(bool b) : bOpen(b)
            {
                if (bOpen)
                    FileSystemController::GetInstance()->BeginRecursivePacLogSection();
            }
            ~PacLogSection()
            {
                if (bOpen)
                    FileSystemController::GetInstance()->EndRecursivePacLogSection();
            }
        } section(m_bLogArchiveLoads);
        std::string sContents;
        ++m_iFileOpens;
        const bool bOpened = ReadResourceFile(sPath, sContents);
        if (!bOpened)
            QMU_LOG_FN(LOG_ERROR, RESOURCE_LOG_CHANNEL, GetLoadFunctionName(), "Unable to open resource file %s",
                       sPath.c_str());
        if (bOpened) {
            T* pResource = CreateResource(sPath, sContents);
            if (pResource) {
                HolderPtr pHolder(new Holder(pResource, sId));
                out = pHolder;
                OnHolderCreated(pHolder.Get(), sPath);
                m_loaded[sId] = pHolder;
                bCreatedHere = true;
            } else {
                QMU_LOG_FN(LOG_ERROR, RESOURCE_LOG_CHANNEL, GetLoadFunctionName(), "Unable to create resource %s.",
                           sPath.c_str());
            }
        }
    }

    bool bDefaulted = false;
    if (!out) {
        if (!m_pDefault)
            return RESOURCE_STATUS_NOT_LOADED;
        QMU_LOG_FN(LOG_ERROR, RESOURCE_LOG_CHANNEL, GetLoadFunctionName(), "Switching to default resource.");
        out = HolderPtr(new Holder(m_pDefault.Get(), sId));
        bDefaulted = true;
    }

    if (!bCreatedHere && m_bPrivateCopies) {
        if (T* pCopy = CopyResource(*out->Get())) {
            HolderPtr pHolder(new Holder(pCopy, sPath));
            m_copies.push_back(pHolder);
            OnHolderCreated(pHolder.Get(), sPath);
            out = pHolder;
        }
    }
    return bDefaulted ? RESOURCE_STATUS_DEFAULT_USED : 0;
}

} // namespace Brenmor::Core
