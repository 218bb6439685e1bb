/*
 * Turns a text list of named nodes into a scene node tree. LoadModelNodes reads the file, has
 * ParseModelNodes check its lines into descriptions, then builds a plain node or a mesh for each
 * and hangs it under its parent. Both stages are all or nothing: the parser fills a local list and
 * the builder a local root, dropped on the first failure. Since the parser accepts only parents
 * declared earlier, the builder needs just one pass in file order.
 */
#include "platform/render/ModelNodes.h"

#include <cmath>
#include <map>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/VirtualPath.h"
#include "platform/render/Material.h"

namespace Brenmor::Graphics {

bool ParseModelNodes(const std::string& sText, const std::string& sSourceName, std::vector<ModelNodeDesc>& nodes)
{
    std::vector<ModelNodeDesc> read;
    std::map<std::string, bool> names;
    std::istringstream lines(sText);
    std::string sLine;
    int iLine = 0;
    auto refuse = [&](const char* pReason) {
        QMU_LOG(Core::LOG_ERROR, 0, "Model nodes %s line %d: %s; no node of the file is kept", sSourceName.c_str(),
                iLine, pReason);
        return false;
    };
    while (std::getline(lines, sLine)) {
        // Skipped lines count too, so the logged number matches the line in the file.
        ++iLine;
        std::istringstream fields(sLine);
        ModelNodeDesc node;
        // A blank line fails the read. The test is on the first field, so an indented '#' also
        // starts a comment.
        if (!(fields >> node.sName) || node.sName[0] == '#')
            continue;
        float afPosition[3] = {0.f, 0.f, 0.f};
        if (!(fields >> node.sParent >> afPosition[0] >> afPosition[1] >> afPosition[2]))
            return refuse("expected NAME PARENT X Y Z");
        std::string sExtra;
        bool bLods = false;
        if ((fields >> sExtra) && sExtra == "LODS") {
            bLods = true;
            if (!(fields >> node.iLods) || node.iLods < 1 || node.iLods > kModelNodeLodsMax)
                return refuse("LODS without a count of 1 to 4");
            if (!(fields >> sExtra) || sExtra != "MATERIALS")
                return refuse("LODS without MATERIALS after it");
        }
        // By here sExtra is MATERIALS whether or not LODS came first. For "hub - 1 0 2 LODS 2
        // MATERIALS a b" it goes from LODS to MATERIALS, iLods is 2, and a and b are left for the
        // loop. A line that ends after Z leaves it empty and skips the block.
        if (!sExtra.empty() || bLods) {
            if (sExtra != "MATERIALS")
                return refuse("more than NAME PARENT X Y Z (extra fields start with LODS or MATERIALS)");
            std::string sMaterial;
            while (fields >> sMaterial) {
                if (node.materials.size() >= kModelNodeMaterialsMax)
                    return refuse("more than 4 materials");
                if (sMaterial.size() > kModelNodeMaterialPathMax)
                    return refuse("a material path longer than 256 characters");
                node.materials.push_back(sMaterial);
            }
            if (node.materials.empty())
                return refuse("MATERIALS without a path");
        }
        if (node.sName.size() > kModelNodeNameMax || node.sParent.size() > kModelNodeNameMax)
            return refuse("a name longer than 64 characters");
        // NaN compares false with everything, so the reach test alone would let it through.
        // Exactly 100 is accepted.
        for (float f : afPosition)
            if (!std::isfinite(f) || std::fabs(f) > kModelNodeReach)
                return refuse("a coordinate that is not a number within 100 m");
        // "-" stands for the root in the parent field, so no node may carry it as a name.
        if (node.sName == "-" || names.count(node.sName))
            return refuse("a node name used twice");
        if (node.sParent == "-")
            node.sParent.clear();
        else if (!names.count(node.sParent))
            return refuse("a parent not declared on an earlier line");
        if (read.size() >= kModelNodesMax)
            return refuse("more than 512 nodes");
        node.position = Math::Vector3(afPosition[0], afPosition[1], afPosition[2]);
        // Recorded only after the parent check, so a node cannot name itself as its parent.
        names[node.sName] = true;
        read.push_back(node);
    }
    nodes = std::move(read);
    return true;
}

StrongPtr<GraphNode> LoadModelNodes(const std::string& sPath)
{
    Core::FileSystemController* pFiles = Core::FileSystemController::GetInstance();
    const Core::VirtualPath path(sPath);
    if (sPath.empty() || !pFiles || !pFiles->Exists(path))
        return nullptr;
    std::string sText;
    if (pFiles->ReadWholeFile(path, sText) != 0) {
        QMU_LOG(Core::LOG_ERROR, 0, "Model nodes %s: cannot be read", sPath.c_str());
        return nullptr;
    }
    std::vector<ModelNodeDesc> nodes;
    if (!ParseModelNodes(sText, sPath, nodes))
        return nullptr;
    StrongPtr<GraphNode> pRoot(new GraphNode(StringId(Core::VirtualPath::GetFileStem(sPath))));
    std::map<std::string, GraphNode*> built;
    for (const ModelNodeDesc& node : nodes) {
        StrongPtr<GraphNode> pNode;
        if (node.materials.empty()) {
            pNode = new GraphNode(StringId(node.sName));
        } else {
            StrongPtr<Mesh> pMesh(new Mesh(StringId(node.sName)));
            pMesh->SetLodCount(static_cast<size_t>(node.iLods));
            for (const std::string& sMaterial : node.materials) {
                StrongPtr<Material> pMaterial = LoadSharedMaterial(sMaterial);
                if (!pMaterial) {
                    QMU_LOG(Core::LOG_ERROR, 0,
                            "Model nodes %s: a material of node %s does not load; no node of the file is kept",
                            sPath.c_str(), node.sName.c_str());
                    return nullptr;
                }
                // Each level gets the same loaded material: 2 materials on 3 levels make 6
                // AddMaterial calls.
                for (size_t uLod = 0; uLod < pMesh->GetLodCount(); ++uLod)
                    pMesh->AddMaterial(pMaterial, uLod);
            }
            // pMesh ends with this block; pNode takes its own reference first, which keeps the
            // mesh alive.
            pNode = pMesh.Get();
        }
        Math::Matrix34 m;
        m.translation = node.position;
        pNode->SetLocalMatrix(m);
        (node.sParent.empty() ? pRoot.Get() : built.at(node.sParent))->AddChild(pNode.Get());
        // Raw pointers for later children to find their parent by. They rely on the tree holding
        // the node once pNode ends with this pass.
        built[node.sName] = pNode.Get();
    }
    return pRoot;
}

} // namespace Brenmor::Graphics
