#include "game/menu/framework/QorMenuTextIds.h"

#include <string>
#include <unordered_map>

#include "game/locale/QorLocalisationIds.h"
#include "platform/locale/LocaleManager.h"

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

std::u16string QorMenuText(const char* pKey)
{
    const int iId = QorMenuTextId(pKey);
    const Brenmor::Core::LocaleManager* pLocale = Brenmor::Core::LocaleManager::GetInstance();
    return pLocale && iId >= 0 ? std::u16string(pLocale->GetString16(iId).c_str()) : std::u16string();
}
