/*
 * Finds a localisation id by its name in a table built on the first call, answering -1 for an
 * unknown name.
 */
#include "game/menu/QorMenuTextIds.h"

#include <string>
#include <unordered_map>

#include "game/locale/QorLocalisationIds.h"

int QorMenuTextId(const char* pKey)
{
    static const std::unordered_map<std::string, int> s_ids = [] {
        std::unordered_map<std::string, int> ids;
        for (int i = 0; i < static_cast<int>(kQorLocalisationIdCount); ++i)
            if (const char* pName = QorGetLocalisationIdName(i))
                ids.emplace(pName, i);
        return ids;
    }();
    const auto it = s_ids.find(pKey ? pKey : "");
    return it != s_ids.end() ? it->second : -1;
}
