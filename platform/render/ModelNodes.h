#pragma once
// Headless stand-in for a model file: only the named nodes a model carries, each placed in
// its parent's frame, so that code looking for a model's nodes (breakable parts, effect
// anchors) finds them. Text, one node a line (docs/model-nodes.md):
//   NAME PARENT X Y Z [LODS N] [MATERIALS PATH...]
// PARENT is "-" for a node directly under the model's root, else a node declared on an
// earlier line; X Y Z in metres. A node with materials is a drawn mesh carrying the
// material files named (docs/materials.md), in order, in each of its N levels of detail
// (1 without LODS). Blank lines and lines starting
// with '#' are skipped.
// The file is data users may edit: any bad line refuses the whole file (logged once).
#include <string>
#include <vector>

#include "platform/core/Intrusive.h"
#include "platform/math/Vector.h"
#include "platform/render/SceneGraph.h"

namespace Brenmor::Graphics {

struct ModelNodeDesc {
    std::string sName;
    std::string sParent; // empty: under the model's root
    Math::Vector3 position; // m, in the parent's frame
    std::vector<std::string> materials{}; // material file paths; empty for a plain node
    int iLods = 1;                      // a mesh's levels of detail, each with these materials
};

// Bounds of a model node file: what a car model needs, with room to spare.
constexpr size_t kModelNodesMax = 512;
constexpr size_t kModelNodeNameMax = 64;
constexpr float kModelNodeReach = 100.f; // m, |coordinate| at most
constexpr size_t kModelNodeMaterialsMax = 4;
constexpr size_t kModelNodeMaterialPathMax = 256;
constexpr int kModelNodeLodsMax = 4;

// Reads the lines; false (logged with the source name and line) on the first bad line,
// with nothing kept.
bool ParseModelNodes(const std::string& sText, const std::string& sSourceName, std::vector<ModelNodeDesc>& nodes);
// The node tree of a model file under a root named after the file; null when the file is
// missing (silently: most models have no stand-in) or refused (logged), or when a material
// it names does not load (logged).
StrongPtr<GraphNode> LoadModelNodes(const std::string& sPath);

} // namespace Brenmor::Graphics
