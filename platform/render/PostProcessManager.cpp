/*
 * Keeps named post-processes in a growing list, with an on/off flag per viewport and float
 * parameters per material. A caller adds a post-process once, keeps the index it gets back and
 * uses that index for the later calls. The calls that take an index go through Find, which holds
 * the range checks, so a bad index or viewport ends as null, false or no change.
 */
#include "platform/render/PostProcessManager.h"

#include <cstring>
#include <string_view>

namespace Brenmor::Graphics {

void PostProcessMaterial::SetFloat(const char* pName, float fValue)
{
    if (!pName)
        return;
    // set every frame: a parameter already made is found without building a key
    if (const auto it = m_floats.find(std::string_view(pName)); it != m_floats.end())
        it->second = fValue;
    else
        m_floats.emplace(pName, fValue);
}

float PostProcessMaterial::GetFloat(const char* pName, float fDefault) const
{
    if (!pName)
        return fDefault;
    // The map's transparent comparator lets a string_view be looked up directly, with no temporary
    // std::string.
    const auto it = m_floats.find(std::string_view(pName));
    return it != m_floats.end() ? it->second : fDefault;
}

bool PostProcessMaterial::HasFloat(const char* pName) const
{
    return pName && m_floats.find(std::string_view(pName)) != m_floats.end();
}

int PostProcessManager::AddPostProcess(const char* pName, const std::vector<std::string>& materialPaths)
{
    if (!pName || !*pName)
        return -1;
    if (const int iExisting = GetPostProcessIndex(pName); iExisting >= 0)
        return iExisting;
    // Growing the list may move the entries, but each material sits behind its own unique_ptr, so
    // pointers handed out by GetPostProcessMaterial stay valid.
    Entry& entry = m_entries.emplace_back();
    entry.sName = pName;
    for (const std::string& sPath : materialPaths)
        entry.materials.push_back(std::make_unique<PostProcessMaterial>(sPath));
    return static_cast<int>(m_entries.size()) - 1;
}

int PostProcessManager::GetPostProcessIndex(const char* pName) const
{
    if (!pName)
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].sName == pName)
            return static_cast<int>(i);
    return -1;
}

PostProcessMaterial* PostProcessManager::GetPostProcessMaterial(int iIndex, const char* pPath) const
{
    // Materials are shared by the viewports; 0 is passed just to satisfy Find's viewport check,
    // leaving the index as the real test.
    const Entry* pEntry = Find(iIndex, 0);
    if (!pEntry || !pPath)
        return nullptr;
    for (const auto& pMaterial : pEntry->materials)
        if (pMaterial->GetPath() == pPath)
            return pMaterial.get();
    return nullptr;
}

bool PostProcessManager::IsPostProcessEnabled(int iIndex, int iViewport) const
{
    const Entry* pEntry = Find(iIndex, iViewport);
    // Find has already checked the viewport, so the array read stays in bounds.
    return pEntry && pEntry->abEnabled[iViewport];
}

void PostProcessManager::EnablePostProcess(int iIndex, int iViewport)
{
    if (Entry* pEntry = Find(iIndex, iViewport))
        pEntry->abEnabled[iViewport] = true;
}

void PostProcessManager::DisablePostProcess(int iIndex, int iViewport)
{
    if (Entry* pEntry = Find(iIndex, iViewport))
        pEntry->abEnabled[iViewport] = false;
}

PostProcessManager::Entry* PostProcessManager::Find(int iIndex, int iViewport)
{
    // Reuses the const overload's checks; casting const away is allowed because this object is not
    // const here.
    return const_cast<Entry*>(static_cast<const PostProcessManager*>(this)->Find(iIndex, iViewport));
}

const PostProcessManager::Entry* PostProcessManager::Find(int iIndex, int iViewport) const
{
    if (iIndex < 0 || iIndex >= static_cast<int>(m_entries.size()) || iViewport < 0 || iViewport >= kViewportCount)
        return nullptr;
    return &m_entries[static_cast<size_t>(iIndex)];
}

} // namespace Brenmor::Graphics
