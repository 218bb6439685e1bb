#pragma once
// The engine's class registry: classes the engine creates by type (not by level data)
// are registered with a creator, and a game can overload an engine class with one of its
// own, so that wherever the engine asks for the engine class it gets the game's.
#include <cstdint>
#include <map>

#include "platform/core/Intrusive.h"
#include "platform/object/TypeInfo.h"

namespace Brenmor::Core {

class ClassRegistry {
public:
    static constexpr int kAlreadyRegistered = 0x10023;
    using Creator = Intrusive* (*)();

    // Registers a type with its creator (may be null until SetCreator). 0, or
    // kAlreadyRegistered when the type is known (its creator is then kept).
    static int Register(const TYPE_INFO* pType, Creator pCreator = nullptr);
    static void SetCreator(const TYPE_INFO* pType, Creator pCreator);
    // Creates pOverload wherever uBaseTypeId is asked for. 0; kAlreadyRegistered when
    // that overload is in place already; 0x10000 when either type is unknown or the
    // overload does not derive from the base.
    static int Overload(uint32_t uBaseTypeId, uint32_t uOverloadTypeId);
    // A new object of the type, or of its overload; null when neither has a creator.
    static Intrusive* Create(const TYPE_INFO* pType);
    template <typename T>
    static T* Create()
    {
        return static_cast<T*>(Create(TypeInfoTraits<T>::GetTypeInfo()));
    }
    static bool IsRegistered(const TYPE_INFO* pType);
    // Forgets every registration (shut-down, tests).
    static void Reset();

private:
    struct Entry {
        const TYPE_INFO* pType = nullptr;
        Creator pCreator = nullptr;
        uint32_t uOverloadId = 0; // 0: none
    };
    static std::map<uint32_t, Entry>& Entries();
};

} // namespace Brenmor::Core
