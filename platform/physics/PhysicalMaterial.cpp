/*
 * Keeps one table of surface materials, searched linearly by exact name, and reads material files
 * into it. Load fetches the text and works out a fallback name, Parse checks the whole text, and
 * GetOrCreate then finds or adds the entry, so a rejected file leaves the table untouched. Each
 * entry stores its explicit flag bits apart from the material's combined word, which lets the
 * callback's share be recomputed whenever the callback changes. Entries leave the table only
 * through Clear, so an index stays equal to the position in the table.
 */
#include "platform/physics/PhysicalMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/core/WordLineReader.h"
#include "platform/files/DiskFile.h"
#include "platform/files/FileSystemController.h"

namespace Brenmor::Physics {

PhysicalMaterial::PhysicalMaterial(std::string sName, float fStaticFriction, float fDynamicFriction,
                                   float fRestitution, uint32_t uFlags)
    : m_sName(std::move(sName)), m_uFlags(uFlags)
{
    // Both setters run here so that constructor values pass the same clamps as later changes.
    SetFriction(fStaticFriction, fDynamicFriction);
    SetRestitution(fRestitution);
}

void PhysicalMaterial::SetFriction(float fStatic, float fDynamic)
{
    // clamp: a negative or NaN friction would make contacts push instead of hold
    m_fStaticFriction = fStatic >= 0.f ? fStatic : 0.f;
    m_fDynamicFriction = fDynamic >= 0.f ? fDynamic : 0.f;
}

void PhysicalMaterial::SetRestitution(float f)
{
    // NaN fails the comparison and becomes 0; 1.5 becomes 1.
    m_fRestitution = f >= 0.f ? std::min(f, 1.f) : 0.f;
}

PhysicalMaterialManager* PhysicalMaterialManager::GetInstance()
{
    static PhysicalMaterialManager s_manager;
    return &s_manager;
}

void PhysicalMaterialManager::RegisterGenerateFlagCallback(GenerateFlagCallback pCallback)
{
    m_pCallback = pCallback;
    // The word is rebuilt from the stored explicit bits, not ORed onto the old one, so bits from a
    // previous callback disappear. Explicit 0x1 with a callback result of 0x4 gives 0x5;
    // registering null afterwards brings it back to 0x1.
    for (Entry& e : m_materials) {
        const uint32_t uGenerated = m_pCallback ? m_pCallback(e.pMaterial->GetName().c_str()) : 0u;
        e.pMaterial->SetFlags(e.uExplicitFlags | uGenerated);
    }
}

PhysicalMaterial* PhysicalMaterialManager::GetOrCreate(const std::string& sName, float fFriction, float fRestitution,
                                                       uint32_t uExplicitFlags)
{
    // For a name that exists the other arguments are ignored; the caller gets the material with
    // the values it already has.
    if (PhysicalMaterial* pFound = Find(sName))
        return pFound;
    const uint32_t uGenerated = m_pCallback ? m_pCallback(sName.c_str()) : 0u;
    auto pMaterial = std::make_unique<PhysicalMaterial>(sName, fFriction, fFriction, fRestitution,
                                                        uExplicitFlags | uGenerated);
    // The index is taken before the push, so it equals the slot the entry is about to fill.
    pMaterial->m_uIndex = static_cast<uint32_t>(m_materials.size());
    PhysicalMaterial* pResult = pMaterial.get();
    // The vector may reallocate here. Materials sit behind unique_ptr and keep their address, but
    // an Entry pointer obtained earlier would dangle.
    m_materials.push_back({std::move(pMaterial), uExplicitFlags});
    return pResult;
}

PhysicalMaterial* PhysicalMaterialManager::Find(const std::string& sName) const
{
    for (const Entry& e : m_materials)
        if (e.pMaterial->GetName() == sName)
            return e.pMaterial.get();
    return nullptr;
}

PhysicalMaterial* PhysicalMaterialManager::GetDefaultMaterial()
{
    // Created on first use, and again on the first call after Clear, so a pointer to it must not
    // be kept across a Clear.
    return GetOrCreate("Default", 1.f, 0.f, 0u);
}

PhysicalMaterial* PhysicalMaterialManager::GetByIndex(uint32_t u) const
{
    return u < m_materials.size() ? m_materials[u].pMaterial.get() : nullptr;
}

PhysicalMaterialManager::Entry* PhysicalMaterialManager::FindEntry(const PhysicalMaterial* pMaterial)
{
    for (Entry& e : m_materials)
        if (e.pMaterial.get() == pMaterial)
            return &e;
    return nullptr;
}

// Reads one 'KEY VALUE' pair per line, the header first. Values collect in locals and reach the
// table only after the last line has passed, and a key given twice keeps its later value.
PhysicalMaterial* PhysicalMaterialManager::Parse(const std::string& sText, const std::string& sSourceName,
                                                 const std::string& sDefaultName)
{
    Core::WordLineReader reader(sText);
    bool bHeader = false;
    std::string sName = sDefaultName;
    float fFriction = 1.f, fRestitution = 0.f;
    uint32_t uFlags = 0;
    auto fail = [&](const char* pWhat) -> PhysicalMaterial* {
        QMU_LOG(Core::LOG_ERROR, 0, "physical material %s line %d: %s", sSourceName.c_str(), reader.GetLineNumber(),
                pWhat);
        return nullptr;
    };
    std::vector<std::string> words;
    while (reader.NextWords(words)) {
        if (words.size() != 2)
            return fail("expected 'KEY VALUE'");
        const std::string& sKey = words[0];
        const std::string& sValue = words[1];
        if (!bHeader) {
            if (sKey != "qormaterial" || sValue != "1")
                return fail("expected header 'qormaterial 1'");
            bHeader = true;
            continue;
        }
        char* pEnd = nullptr;
        if (sKey == "name") {
            sName = sValue;
        } else if (sKey == "friction" || sKey == "restitution") {
            const float f = std::strtof(sValue.c_str(), &pEnd);
            // The end pointer must reach the terminator, so "0.5x" is refused. strtof also accepts
            // "inf" and "nan", which the finite test catches. Friction has no upper limit, while
            // restitution stops at 1.
            if (!pEnd || *pEnd != '\0' || !std::isfinite(f) || f < 0.f || (sKey == "restitution" && f > 1.f))
                return fail("bad number");
            (sKey == "friction" ? fFriction : fRestitution) = f;
        } else if (sKey == "flags") {
            // decimal or 0x hexadecimal; a leading zero does not mean octal
            const bool bHex = sValue.size() > 2 && sValue[0] == '0' && (sValue[1] == 'x' || sValue[1] == 'X');
            // "010" reads as 10 and "0x10" as 16. A bare "0x" is too short to count as
            // hexadecimal, so decimal parsing stops at the 'x' and the line fails.
            const unsigned long long v = std::strtoull(sValue.c_str(), &pEnd, bHex ? 16 : 10);
            // strtoull accepts a minus sign and wraps the result, which could land back inside 32
            // bits, so signs are refused by looking at the text.
            if (!pEnd || *pEnd != '\0' || sValue[0] == '-' || sValue[0] == '+' || v > 0xFFFFFFFFull)
                return fail("bad flag word");
            uFlags = static_cast<uint32_t>(v);
        } else {
            return fail("unknown key");
        }
    }
    if (!bHeader)
        return fail("expected header 'qormaterial 1'");
    if (sName.empty())
        return fail("the material has no name");
    PhysicalMaterial* pMaterial = GetOrCreate(sName, fFriction, fRestitution, uFlags);
    // The entry is looked up after GetOrCreate, because creating a material can move the entries.
    if (Entry* e = FindEntry(pMaterial)) {
        // A level may name a material (a floor's "Tarmac") before any file of that name is read;
        // the file is what the material is, so its first load replaces the made-up values.
        if (e->uLoads == 0 && !e->bFromFile) {
            pMaterial->SetFriction(fFriction, fFriction);
            pMaterial->SetRestitution(fRestitution);
            e->uExplicitFlags = uFlags;
            pMaterial->SetFlags(uFlags | (m_pCallback ? m_pCallback(sName.c_str()) : 0u));
        }
        // This stays set when Release brings the count back to 0, so a later load of the same name
        // counts again but leaves the values alone.
        e->bFromFile = true;
        ++e->uLoads;
    }
    return pMaterial;
}

PhysicalMaterial* PhysicalMaterialManager::Load(const std::string& sPath)
{
    std::string sText;
    if (sPath.find(":/") != std::string::npos) {
        const Core::VirtualPath path(sPath);
        if (!path.IsValid() || Core::FileSystemController::GetInstance()->ReadWholeFile(path, sText) != 0) {
            QMU_LOG(Core::LOG_ERROR, 0, "physical material %s: cannot read", sPath.c_str());
            return nullptr;
        }
    } else {
        if (!Core::DiskFile::ReadWhole(sPath, sText)) {
            QMU_LOG(Core::LOG_ERROR, 0, "physical material %s: cannot read", sPath.c_str());
            return nullptr;
        }
    }
    // the file's stem names a material whose file gives no name
    size_t uStart = sPath.find_last_of("/\\:");
    uStart = uStart == std::string::npos ? 0 : uStart + 1;
    // The search starts behind the last separator, so dots in directory names don't matter, and it
    // stops at the first dot: "mats/wet.road.txt" gives "wet".
    const size_t uDot = sPath.find('.', uStart);
    const std::string sStem = sPath.substr(uStart, uDot == std::string::npos ? std::string::npos : uDot - uStart);
    return Parse(sText, sPath, sStem);
}

void PhysicalMaterialManager::Release(PhysicalMaterial* pMaterial)
{
    Entry* e = FindEntry(pMaterial);
    // The count stops at 0, so releasing a material that was created but never loaded changes
    // nothing.
    if (e && e->uLoads > 0)
        --e->uLoads;
}

uint32_t PhysicalMaterialManager::GetLoadCount(const PhysicalMaterial* pMaterial) const
{
    for (const Entry& e : m_materials)
        if (e.pMaterial.get() == pMaterial)
            return e.uLoads;
    return 0u;
}

void PhysicalMaterialManager::Clear()
{
    // Load counts go with the entries, and indices start from 0 again. The callback stays
    // registered and applies to materials created afterwards.
    m_materials.clear();
}

void PhysicalMaterialManager::RegisterFlagName(const std::string& sName, uint32_t uFlags)
{
    for (auto& [sKnown, uKnown] : m_flagNames) {
        if (sKnown == sName) {
            uKnown = uFlags;
            return;
        }
    }
    m_flagNames.emplace_back(sName, uFlags);
}

uint32_t PhysicalMaterialManager::GetFlagsOfName(const std::string& sName) const
{
    uint32_t uFlags = 0;
    for (const auto& [sKnown, uKnown] : m_flagNames)
        if (sKnown == sName)
            uFlags |= uKnown;
    // Group and material bits combine: a group of 0x3 and a material of the same name with flags
    // 0x4 give 0x7.
    if (const PhysicalMaterial* pMaterial = Find(sName))
        uFlags |= pMaterial->GetFlags();
    return uFlags;
}

} // namespace Brenmor::Physics
