#pragma once
// Game data read from Lua: a factory file assigns one table per factory and in it one table
// per element ("Cars = { ... }"). The file runs once, in the Lua sandbox (data helpers only,
// bounded time and memory): data files are edited by users, so nothing of them runs in the
// engine's own Lua state. The factory builds one element of type T per entry
// (T::Build(table, name)) from the data the file left, keyed by the entry's name, and offers
// the elements by name and by position: the rank of the name in byte-wise text order, not
// the order of the file.
//
// After a file loads, what it assigned is also kept, as data, in the global table
// QMUFactories (QMUFactories.Cars), where other game data reads it by name (the par
// modifiers of the rallies file).
//
// T offers a default constructor and bool Build(const Brenmor::Core::LuaObject& table,
// const Brenmor::StringId& name).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/StringEnumeration.h"
#include "platform/core/StringId.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaSandbox.h"
#include "platform/lua/LuaScript.h"

template <class T>
class QMUFactory {
public:
    using ElementMap = std::map<Brenmor::StringId, std::unique_ptr<T>, Brenmor::StringIdAlphaLess>;

    // Name of the element-less entry a factory loaded with bWithNone lists first.
    static constexpr const char* kNoneName = "<NONE>";

    QMUFactory() { RebuildEnumeration(false); }
    virtual ~QMUFactory() = default;
    QMUFactory(const QMUFactory&) = delete;
    QMUFactory& operator=(const QMUFactory&) = delete;

    // Global table that keeps, as data, what each loaded factory file assigned.
    static constexpr const char* kNamespace = "QMUFactories";

    // Runs the file in the Lua sandbox and builds the elements of the table it assigns under
    // sName. An element that fails its build is logged and left out; a name already loaded
    // keeps its first element. False, with the elements loaded before, QMUFactories as it was
    // and an error logged, when the file is missing or does not run as plain data (an endless
    // loop, a call to os or io, ...), or declares no table sName. bWithNone lists "<NONE>"
    // first (value 0) in the name enumeration without an element; the elements then take the
    // values 1, 2, ... while their positions still start at 0.
    virtual bool MorphLoadFromFile(const char* pPath, const char* pName, bool bWithNone)
    {
        m_sPath = pPath ? pPath : "";
        m_sName = pName ? pName : "";
        const Brenmor::Core::VirtualPath path(m_sPath);
        if (!Brenmor::Core::FileSystemController::GetInstance()->Exists(path)) {
            QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QMUFactory::MorphLoadFromFile",
                       "Factory file %s does not exist!", m_sPath.c_str());
            return false;
        }
        // the one run of the file: the sandbox logs why a file fails (with its line)
        Brenmor::Core::LuaObject result;
        if (Brenmor::Core::LuaSandbox::RunFile(path, result, m_readableGlobals) != Brenmor::Core::LuaSandbox::kOk) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QMUFactory::MorphLoadFromFile", "Error parsing config file %s",
                       m_sPath.c_str());
            return false;
        }
        const Brenmor::Core::LuaObject table = result.GetByName(m_sName.c_str());
        if (!table.IsTable()) {
            // a file that declares no such factory is damaged data: say so rather than fail silently
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QMUFactory::MorphLoadFromFile",
                       "Factory file %s declares no factory %s", m_sPath.c_str(), m_sName.c_str());
            return false;
        }
        // before the elements build: an element may read what its file set beside it
        KeepInNamespace(result);
        for (Brenmor::Core::LuaTableIterator it(table); it; it.Next()) {
            Brenmor::Core::LuaObject value = it.GetValue();
            const Brenmor::Core::LuaObject& key = it.GetKey();
            if (!value.IsTable() || !(key.IsString() || key.IsNumber()))
                continue; // not an element: skipped silently
            const Brenmor::StringId name(KeyText(key));
            auto pElement = std::make_unique<T>();
            if (!pElement->Build(value, name)) {
                QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QMUFactory::MorphLoadFromFile",
                           "In factory %s, element %s failed to load; skipping...", m_sPath.c_str(), name.c_str());
                continue;
            }
            m_elements.emplace(name, std::move(pElement)); // a name already loaded keeps its first element
        }
        RebuildEnumeration(bWithNone);
        return true;
    }

    // Names the global tables (enumerations, another factory's names) this factory's files
    // may read; the sandbox hands each file a data copy of them. None unless set.
    void SetReadableGlobals(std::vector<std::string> names) { m_readableGlobals = std::move(names); }
    const std::vector<std::string>& GetReadableGlobals() const { return m_readableGlobals; }

    // Adds an element built in code under its name; false (the element dropped) when the
    // name is taken, as a file's second element of a name is.
    bool AddElement(const Brenmor::StringId& name, std::unique_ptr<T> pElement)
    {
        if (!pElement || m_elements.count(name))
            return false;
        m_elements.emplace(name, std::move(pElement));
        RebuildEnumeration(false);
        return true;
    }

    // Destroys every element and empties the name enumeration.
    void Clear()
    {
        m_elements.clear();
        RebuildEnumeration(false);
    }

    uint32_t GetCount() const { return static_cast<uint32_t>(m_elements.size()); }
    // The element at the position (name order), or null past the count.
    T* GetElementAt(uint32_t uPosition) const
    {
        return uPosition < m_apInOrder.size() ? m_apInOrder[uPosition] : nullptr;
    }
    // Position of the element, -1 when it is not one of this factory's (or null).
    int IndexOfElement(const T* pElement) const
    {
        if (!pElement)
            return -1;
        int iPosition = 0;
        for (const auto& entry : m_elements) {
            if (entry.second.get() == pElement)
                return iPosition;
            ++iPosition;
        }
        return -1;
    }
    T* Find(const Brenmor::StringId& name) const
    {
        auto it = m_elements.find(name);
        return it == m_elements.end() ? nullptr : it->second.get();
    }
    // Position of the element with that name, -1 when none.
    int IndexOfName(const char* pName) const
    {
        auto it = m_elements.find(Brenmor::StringId(pName ? pName : ""));
        return it == m_elements.end() ? -1 : static_cast<int>(std::distance(m_elements.begin(), it));
    }
    const ElementMap& GetElements() const { return m_elements; }
    // The elements in name order (positions), kept as a list for walks that run every frame.
    const std::vector<T*>& GetElementList() const { return m_apInOrder; }
    // Changes whenever elements are added or cleared: a list of the elements taken at one
    // revision is still every element, in the same order, while it holds.
    uint64_t GetRevision() const { return m_uRevision; }
    // The name enumeration: one enumerator (value, name) per element in name order,
    // closed by "The end" like every enumeration table.
    const std::vector<Brenmor::Core::StringEnumerator>& GetEnumerators() const { return m_enumerators; }
    // Publishes the names to Lua as a global table name -> value.
    void PublishNamesToLua(const char* pTableName) const
    {
        Brenmor::Core::StringEnumeration::LuaRegister(pTableName, m_enumerators.data(),
                                                      static_cast<uint32_t>(m_enumerators.size()));
    }
    const std::string& GetPath() const { return m_sPath; }
    const std::string& GetName() const { return m_sName; }

private:
    // Stores every global the file assigned in QMUFactories (created when missing), each
    // replacing the entry of that name; the copies of the readable globals stay out.
    void KeepInNamespace(const Brenmor::Core::LuaObject& result) const
    {
        Brenmor::Core::LuaState* pState = Brenmor::Core::LuaScript::GetInstance()->GetLuaState();
        if (!pState)
            return;
        Brenmor::Core::LuaObject factories = pState->GetGlobal(kNamespace);
        if (!factories.IsTable())
            factories = pState->GetGlobals().CreateTable(kNamespace);
        for (Brenmor::Core::LuaTableIterator it(result); it; it.Next()) {
            const Brenmor::Core::LuaObject& key = it.GetKey();
            if (!key.IsString())
                continue;
            const std::string sKey(key.GetString(), key.GetStringLength());
            if (sKey.find('\0') == std::string::npos &&
                std::find(m_readableGlobals.begin(), m_readableGlobals.end(), sKey) == m_readableGlobals.end())
                factories.SetObject(sKey.c_str(), it.GetValue());
        }
    }

    // The element's name: a string key as it is, a number key as Lua prints it.
    static std::string KeyText(const Brenmor::Core::LuaObject& key)
    {
        if (key.IsString())
            return key.GetString();
        if (key.IsNumber()) {
            char acText[32];
            std::snprintf(acText, sizeof(acText), "%.14g", key.GetNumber());
            return acText;
        }
        return ""; // other keys are never elements
    }

    // (follows every change of the elements)
    void RebuildEnumeration(bool bWithNone)
    {
        ++m_uRevision;
        m_apInOrder.clear();
        for (const auto& entry : m_elements)
            m_apInOrder.push_back(entry.second.get());
        m_enumerators.clear();
        int32_t iValue = 0;
        if (bWithNone)
            m_enumerators.emplace_back(iValue++, kNoneName);
        for (const auto& entry : m_elements)
            m_enumerators.emplace_back(iValue++, entry.first.c_str());
        m_enumerators.emplace_back(iValue, Brenmor::Core::StringEnumeration::kEndName);
    }

    std::vector<Brenmor::Core::StringEnumerator> m_enumerators;
    std::string m_sName;
    std::string m_sPath;
    std::vector<std::string> m_readableGlobals;
    ElementMap m_elements;
    std::vector<T*> m_apInOrder; // m_elements' values in their order
    uint64_t m_uRevision = 0;
};
