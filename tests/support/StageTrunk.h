#pragma once
// A tree trunk of the sample stage, read from its collision mesh (docs/mesh.md): the first
// post of the "Wood" material (the stage's only wooden posts are its trunks), for tests that
// drive the car into it.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/math/Vector.h"

namespace TestSupport {

// The centre of the trunk's foot on the ground; false when the mesh has no wooden post.
inline bool FindStageTrunk(Brenmor::Math::Vector3& base)
{
    std::ifstream file(std::string(QOR_SOURCE_DIR) + "/data/levels/fi_stage01/fi_stage01.qmesh");
    std::string sLine, sSection;
    size_t uLeft = 0;
    int iWood = -1, iMaterials = 0;
    std::vector<Brenmor::Math::Vector3> vertices, wood;
    while (std::getline(file, sLine)) {
        sLine = sLine.substr(0, sLine.find('#'));
        std::istringstream row(sLine);
        std::string sWord;
        if (!(row >> sWord))
            continue;
        if (uLeft == 0) {
            if (sWord == "materials" || sWord == "vertices" || sWord == "triangles") {
                sSection = sWord;
                row >> uLeft;
            }
            continue;
        }
        --uLeft;
        std::istringstream values(sLine);
        if (sSection == "materials") {
            std::string sKind, sName;
            values >> sKind >> sName;
            if (sName == "Wood")
                iWood = iMaterials;
            ++iMaterials;
        } else if (sSection == "vertices") {
            float x = 0.f, y = 0.f, z = 0.f;
            values >> x >> y >> z;
            vertices.emplace_back(x, y, z);
        } else if (sSection == "triangles") {
            uint32_t a = 0, b = 0, c = 0;
            int m = -1;
            values >> a >> b >> c >> m;
            if (m == iWood && iWood >= 0)
                for (uint32_t i : {a, b, c})
                    wood.push_back(vertices.at(i));
        }
    }
    if (wood.empty())
        return false;
    // the post around the first wooden vertex: the mean of its corners, its lowest height
    Brenmor::Math::Vector3 sum;
    int n = 0;
    float fLow = 1e9f;
    for (const Brenmor::Math::Vector3& v : wood) {
        const float dx = v.x - wood[0].x, dy = v.y - wood[0].y;
        if (dx * dx + dy * dy > 1.f)
            continue;
        sum = sum + v;
        ++n;
        fLow = std::min(fLow, v.z);
    }
    base = Brenmor::Math::Vector3(sum.x / n, sum.y / n, fLow + 0.5f); // posts are sunk 0.5 m
    return true;
}

} // namespace TestSupport
