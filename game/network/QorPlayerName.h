#pragma once
// The names a room shows its players. A name comes from another game, so before any screen or
// log shows it: no control, format or direction-override characters (a right-to-left override
// would turn the rest of a results line around), and, within one room, never the name of a
// player before it: the later of two "Alice"s is shown as "Alice (2)".
#include <string>
#include <vector>

namespace QorPlayerName {

// The name as shown: control (C0, C1, DEL), format and direction characters (U+200B-U+200F,
// U+202A-U+202E, U+2060-U+206F, U+061C, U+FEFF, U+FFF9-U+FFFB), line and paragraph separators,
// unpaired surrogates and non-characters dropped, spaces at either end trimmed; "Player" when
// nothing is left.
std::u16string Clean(const std::u16string& sName);

// Whether two names would read as the same (ASCII letters compared without case).
bool SameName(const std::u16string& a, const std::u16string& b);

// The most code units a shown name has (a slot's name on the wire).
constexpr size_t kMaxUnits = 32;

// sName cleaned, and made distinct from the names of the players before it (vTaken): the
// smallest " (n)" from 2 that makes it so, the name cut to keep within kMaxUnits.
std::u16string Distinct(const std::u16string& sName, const std::vector<std::u16string>& vTaken);

} // namespace QorPlayerName
