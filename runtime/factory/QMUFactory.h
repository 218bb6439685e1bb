#pragma once
// Game data read from Lua: a factory file declares, inside the global table
// QMUFactories, one table per factory and in it one table per element. The factory
// builds one element of type T per entry (T::Build(table, name)), keyed by the entry's
// name, and offers the elements by name and by position: the rank of the name in
// byte-wise text order, not the order of the file.
//
// T offers a default constructor and bool Build(const Brenmor::Core::LuaObject& table,
// const Brenmor::StringId& name).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/StringEnumeration.h"
#include "platform/core/StringId.h"
#include "platform/files/FileSystemController.h"
#include "platform/lua/LuaObject.h"
#include "platform/lua/LuaScript.h"

template <class T>
class QMUFactory {
public:
    using ElementMap = std::map<Brenmor::StringId, std::unique_ptr<T>, Brenmor::StringIdAlphaLess>;

    QMUFactory() = default;
    virtual ~QMUFactory() = default;
    QMUFactory(const QMUFactory&) = delete;
    QMUFactory& operator=(const QMUFactory&) = delete;

    // Runs the file into the namespace QMUFactories and builds the elements of the table
    // QMUFactories[sName]. An element that fails its build is logged and left out; a name
    // already loaded keeps its first element. False when the file is missing or does not
    // run, or either table is missing. bWithNone lists "<NONE>" first (value 0) in the
    // name enumeration without an element.
    virtual bool MorphLoadFromFile(const char* pPath, const char* pName, bool bWithNone)
    {
        m_sPath = pPath ? pPath : "";
        m_sName = pName ? pName : "";
        Brenmor::Core::VirtualPath path(m_sPath);
        if (!Brenmor::Core::FileSystemController::GetInstance()->Exists(path)) {
            QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QMUFactory::MorphLoadFromFile", "Factory file %s does not exist!",
                       m_sPath.c_str());
            return false;
        }
        Brenmor::Core::LuaScript* pLua = Brenmor::Core::LuaScript::GetInstance();
        if (pLua->DoFile(path, "QMUFactories") != 0) {
            QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QMUFactory::MorphLoadFromFile", "Error parsing config file %s",
                       m_sPath.c_str());
            return false;
        }
        Brenmor::Core::LuaState* pState = Brenmor::Core::LuaState::FromCState(pLua->GetState());
        Brenmor::Core::LuaObject factories = pState->GetGlobal("QMUFactories");
        if (!factories.IsTable())
            return false;
        Brenmor::Core::LuaObject table = factories.GetByName(m_sName.c_str());
        if (!table.IsTable())
            return false;
        for (Brenmor::Core::LuaTableIterator it(table); it; it.Next()) {
            Brenmor::Core::LuaObject value = it.GetValue();
            if (!value.IsTable() || !it.GetKey().IsString())
                continue; // not an element: skipped silently
            Brenmor::StringId name(it.GetKey().GetString());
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

    uint32_t GetCount() const { return static_cast<uint32_t>(m_elements.size()); }
    // The element at the position (name order), or null past the count.
    T* GetElementAt(uint32_t uPosition) const
    {
        if (uPosition >= m_elements.size())
            return nullptr;
        auto it = m_elements.begin();
        std::advance(it, uPosition);
        return it->second.get();
    }
    int IndexOfElement(const T* pElement) const
    {
        int iPosition = 0;
        for (const auto& entry : m_elements) {
            if (entry.second.get() == pElement)
                return pElement ? iPosition : -1;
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
        auto it = m_elements.find(Brenmor::StringId(pName));
        return it == m_elements.end() ? -1 : static_cast<int>(std::distance(m_elements.begin(), it));
    }
    const ElementMap& GetElements() const { return m_elements; }
    // The name enumeration: one enumerator (position, name) per element in name order.
    const std::vector<Brenmor::Core::StringEnumerator>& GetEnumerators() const { return m_enumerators; }
    const std::string& GetPath() const { return m_sPath; }
    const std::string& GetName() const { return m_sName; }

private:
    void RebuildEnumeration(bool bWithNone)
    {
        m_enumerators.clear();
        int32_t iValue = 0;
        if (bWithNone)
            m_enumerators.emplace_back(iValue++, "<NONE>");
        for (const auto& entry : m_elements)
            m_enumerators.emplace_back(iValue++, entry.first.c_str());
    }

    std::vector<Brenmor::Core::StringEnumerator> m_enumerators;
    std::string m_sName;
    std::string m_sPath;
    ElementMap m_elements;
};
