#pragma once
// The post-processes of a render loop: full-screen passes known by name, each enabled or
// not per viewport, each with the materials it draws with. A material keeps named float
// parameters that the game sets each frame (a blur's width, a mask's radii). Headless,
// nothing is drawn; the states and parameters are kept for whoever reads them.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Brenmor::Graphics {

class PostProcessMaterial {
public:
    explicit PostProcessMaterial(std::string sPath) : m_sPath(std::move(sPath)) {}

    const std::string& GetPath() const { return m_sPath; }
    // Sets the parameter (made on first use).
    void SetFloat(const char* pName, float fValue);
    // The parameter, or fDefault when it was never set.
    float GetFloat(const char* pName, float fDefault = 0.f) const;
    bool HasFloat(const char* pName) const;

private:
    std::string m_sPath;
    std::map<std::string, float, std::less<>> m_floats;
};

class PostProcessManager {
public:
    static constexpr int kViewportCount = 4;

    // Adds a post-process drawn with the materials (by path), disabled on every viewport;
    // answers its index. A name already present keeps its entry and answers its index;
    // -1 for an empty name.
    int AddPostProcess(const char* pName, const std::vector<std::string>& materialPaths);
    // Index of the post-process of that name, -1 when absent.
    int GetPostProcessIndex(const char* pName) const;
    int GetPostProcessCount() const { return static_cast<int>(m_entries.size()); }
    // The post-process's material of that path; null for an unknown index or path.
    PostProcessMaterial* GetPostProcessMaterial(int iIndex, const char* pPath) const;
    // Per viewport (0..kViewportCount-1); an unknown index or viewport reads false and
    // changes nothing.
    bool IsPostProcessEnabled(int iIndex, int iViewport) const;
    void EnablePostProcess(int iIndex, int iViewport);
    void DisablePostProcess(int iIndex, int iViewport);

private:
    struct Entry {
        std::string sName;
        std::vector<std::unique_ptr<PostProcessMaterial>> materials;
        bool abEnabled[kViewportCount] = {};
    };
    Entry* Find(int iIndex, int iViewport);
    const Entry* Find(int iIndex, int iViewport) const;

    std::vector<Entry> m_entries; // in adding order; the index is the position
};

} // namespace Brenmor::Graphics
