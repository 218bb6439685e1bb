#pragma once
// The shared holder a resource manager hands out for one loaded resource. Whoever keeps a
// StrongPtr to the holder keeps the resource loaded.
#include "platform/core/Intrusive.h"

#include <string>

namespace Brenmor::Core {

template <typename T>
class ResourcePtrHolder : public Intrusive {
public:
    ResourcePtrHolder() = default;
    explicit ResourcePtrHolder(T* pResource, std::string sName = {})
        : m_pResource(pResource), m_sName(std::move(sName))
    {
    }

    size_t SizeOf() const override { return sizeof(ResourcePtrHolder); }
    T* Get() const { return m_pResource.Get(); }
    T* operator->() const { return m_pResource.Get(); }
    // The normalised resource id, or the requested path for a private copy.
    const std::string& GetName() const { return m_sName; }

private:
    StrongPtr<T> m_pResource;
    std::string m_sName;
};

} // namespace Brenmor::Core
