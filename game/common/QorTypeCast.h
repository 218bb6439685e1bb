#pragma once
// Down-casts between the engine's reflected types, asked every frame by the race and the HUD
// (the race car behind a race statistics, the game's car behind a race car). The object
// nearly always is of the very type asked for: its type record says so in one compare, and
// only an object of another type (a derived one, or a foreign one) pays for the language's
// cast. The answer is the language's cast's answer either way.
#include <type_traits>

// To* (const To* from a const From*): null when p is null or not a To.
template <class To, class From>
auto QorTypeCast(From* p) -> std::conditional_t<std::is_const_v<From>, const To, To>*
{
    using Target = std::conditional_t<std::is_const_v<From>, const To, To>;
    static_assert(std::is_base_of_v<std::remove_const_t<From>, To>, "a down-cast along the hierarchy");
    if (!p)
        return nullptr;
    // A To without a record of its own shares its parent's: the record cannot tell them apart.
    static const bool bOwnRecord = To::GetStaticTypeInfo() != std::remove_const_t<From>::GetStaticTypeInfo();
    // A type record is only ever returned by its own class or by classes derived from it
    // that have none of their own: either way the object is a To.
    if (bOwnRecord && p->GetTypeInfo() == To::GetStaticTypeInfo())
        return static_cast<Target*>(p);
    return dynamic_cast<Target*>(p);
}
