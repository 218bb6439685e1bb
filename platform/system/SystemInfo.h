#pragma once
// What the operating system says about the machine: the user's language and region.
// Headless, the machine is an English one in Europe unless a run or a test says
// otherwise (SetLanguageName, SetRegionName).
#include <cstdint>

#include "platform/core/StringEnumeration.h"

namespace Brenmor::SystemInfo {

// The languages the engine knows, by value; "EN" is value 0, the fallback everywhere.
class SystemLanguages : public Core::StringEnumeration {
public:
    enum Value : int { EN = 0, FR, GE, IT, SP, POR, POL, RU, JAP, KO, Count };
    const Core::StringEnumerator* GetEnumerators() const override;
    uint32_t GetEnumeratorCount() const override;
    // Value of the name, -1 when unknown.
    static int FindName(const char* pName);
    // Name of the value, "" when out of range.
    static const char* GetEnumName(int iValue);
};

// The regions of the world the engine tells apart; OTHER for any other one.
class SystemRegions : public Core::StringEnumeration {
public:
    enum Value : int { EUROPE = 0, EASTERN_EUROPE, NORTHAMERICA, JAPAN, KOREA, OTHER, Count };
    const Core::StringEnumerator* GetEnumerators() const override;
    uint32_t GetEnumeratorCount() const override;
    static int FindName(const char* pName);
    static const char* GetEnumName(int iValue);
};

class SystemInfo {
public:
    int GetLanguage() const { return m_iLanguage; }
    void SetLanguage(int iLanguage) { m_iLanguage = iLanguage; }
    const char* GetLanguageName() const { return SystemLanguages::GetEnumName(m_iLanguage); }
    int GetRegion() const { return m_iRegion; }
    void SetRegion(int iRegion) { m_iRegion = iRegion; }
    const char* GetRegionName() const { return SystemRegions::GetEnumName(m_iRegion); }
    // By name; an unknown language name is refused (false), an unknown region is OTHER.
    bool SetLanguageName(const char* pName);
    void SetRegionName(const char* pName);
    // Back to the headless machine: "EN", "EUROPE".
    void Reset();

    static SystemInfo& GetSystemInfo();

private:
    int m_iLanguage = SystemLanguages::EN;
    int m_iRegion = SystemRegions::EUROPE;
};

} // namespace Brenmor::SystemInfo
