/*
 * Translates language and region names to values and back through two static tables, and keeps the
 * machine's current pair in one shared object. Names are searched for row by row, while values
 * index the tables directly, so row order matters. The two name setters share the lookup but treat
 * an unknown name differently.
 */
#include "platform/system/SystemInfo.h"

#include <cstring>

namespace Brenmor::SystemInfo {

namespace {

const Core::StringEnumerator* LanguageTable()
{
    // Rows must follow the enum's order without gaps, since NameIn uses the value as the row
    // index. The closing Count row marks the end and is not a language.
    static const Core::StringEnumerator kTable[] = {
        {SystemLanguages::EN, "EN"},   {SystemLanguages::FR, "FR"},   {SystemLanguages::GE, "GE"},
        {SystemLanguages::IT, "IT"},   {SystemLanguages::SP, "SP"},   {SystemLanguages::POR, "POR"},
        {SystemLanguages::POL, "POL"}, {SystemLanguages::RU, "RU"},   {SystemLanguages::JAP, "JAP"},
        {SystemLanguages::KO, "KO"},   {SystemLanguages::Count, Core::StringEnumeration::kEndName},
    };
    return kTable;
}

const Core::StringEnumerator* RegionTable()
{
    static const Core::StringEnumerator kTable[] = {
        {SystemRegions::EUROPE, "EUROPE"},       {SystemRegions::EASTERN_EUROPE, "EASTERN_EUROPE"},
        {SystemRegions::NORTHAMERICA, "NORTHAMERICA"}, {SystemRegions::JAPAN, "JAPAN"},
        {SystemRegions::KOREA, "KOREA"},         {SystemRegions::OTHER, "OTHER"},
        {SystemRegions::Count, Core::StringEnumeration::kEndName},
    };
    return kTable;
}

// Matches exactly, case included: "FR" gives 1, "fr" gives -1. The count passed in leaves out the
// closing row, so its end name cannot be found.
int FindIn(const Core::StringEnumerator* pTable, int iCount, const char* pName)
{
    if (!pName)
        return -1;
    for (int i = 0; i < iCount; ++i)
        if (std::strcmp(pTable[i].firstName.c_str(), pName) == 0)
            return pTable[i].iValue;
    return -1;
}

const char* NameIn(const Core::StringEnumerator* pTable, int iCount, int iValue)
{
    // The range check keeps both -1 and Count from reaching the table. The returned text belongs
    // to the static table, so callers must not free it.
    return iValue >= 0 && iValue < iCount ? pTable[iValue].firstName.c_str() : "";
}

} // namespace

const Core::StringEnumerator* SystemLanguages::GetEnumerators() const { return LanguageTable(); }
// One more than the languages, for the closing row: 10 + 1 = 11.
uint32_t SystemLanguages::GetEnumeratorCount() const { return Count + 1; }
int SystemLanguages::FindName(const char* pName) { return FindIn(LanguageTable(), Count, pName); }
const char* SystemLanguages::GetEnumName(int iValue) { return NameIn(LanguageTable(), Count, iValue); }

const Core::StringEnumerator* SystemRegions::GetEnumerators() const { return RegionTable(); }
uint32_t SystemRegions::GetEnumeratorCount() const { return Count + 1; }
int SystemRegions::FindName(const char* pName) { return FindIn(RegionTable(), Count, pName); }
const char* SystemRegions::GetEnumName(int iValue) { return NameIn(RegionTable(), Count, iValue); }

bool SystemInfo::SetLanguageName(const char* pName)
{
    const int iLanguage = SystemLanguages::FindName(pName);
    // Returning before the assignment keeps the previous language after an unknown or null name.
    if (iLanguage < 0)
        return false;
    m_iLanguage = iLanguage;
    return true;
}

void SystemInfo::SetRegionName(const char* pName)
{
    const int iRegion = SystemRegions::FindName(pName);
    // A null name also ends up as OTHER, because FindName answers -1 for it.
    m_iRegion = iRegion < 0 ? SystemRegions::OTHER : iRegion;
}

void SystemInfo::Reset()
{
    m_iLanguage = SystemLanguages::EN;
    m_iRegion = SystemRegions::EUROPE;
}

SystemInfo& SystemInfo::GetSystemInfo()
{
    static SystemInfo s_info;
    return s_info;
}

} // namespace Brenmor::SystemInfo
