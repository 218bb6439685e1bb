// Writing levels: live actors or descriptions back to level text (docs/levels.md).
#include <cstdio>
#include <sstream>

#include "platform/engine/LevelFile.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"

namespace Brenmor::Game {

using GameServices::ActorDesc;
using GameServices::ComponentDesc;
using GameServices::PropertyDesc;

namespace {

// Text of a float that reads back to the same float.
std::string FloatText(float f)
{
    char ac[32];
    // Nine significant digits are enough to tell any two 32-bit floats apart. 1234567.0f comes out
    // as "1234567", where plain %g would give "1.23457e+06" and read back as 1234570.
    std::snprintf(ac, sizeof(ac), "%.9g", static_cast<double>(f));
    return ac;
}

// Makes text fit inside a double-quoted attribute. Line breaks and tabs become character
// references because an XML parser turns raw ones in an attribute into spaces. The input is walked
// once, so the & of a reference just produced is not escaped again: a<b&c becomes a&lt;b&amp;c.
std::string Escape(const std::string& s)
{
    std::string sOut;
    for (char c : s) {
        switch (c) {
        case '&': sOut += "&amp;"; break;
        case '<': sOut += "&lt;"; break;
        case '>': sOut += "&gt;"; break;
        case '"': sOut += "&quot;"; break;
        case '\n': sOut += "&#10;"; break;
        case '\r': sOut += "&#13;"; break;
        case '\t': sOut += "&#9;"; break;
        default: sOut += c;
        }
    }
    return sOut;
}

// Writes one actor and recurses into its children before closing the element, so nesting alone
// records who is whose parent. iIndent counts steps of two spaces.
void WriteActor(std::ostringstream& out, const ActorDesc& desc, int iIndent)
{
    const std::string sPad(static_cast<size_t>(iIndent) * 2, ' ');
    out << sPad << "<actor name=\"" << Escape(desc.name.c_str()) << "\"";
    // Zero uid and flags are left out, so a missing attribute stands for 0.
    if (desc.uUID != 0)
        out << " uid=\"" << desc.uUID << "\"";
    if (desc.uFlags != 0)
        out << " flags=\"" << desc.uFlags << "\"";
    out << ">\n";
    const Math::Matrix34& m = desc.localTransform;
    // The nine axis numbers go out as held, x axis first; turning them into a quaternion would add
    // rounding.
    out << sPad << "  <transform position=\"" << FloatText(m.translation.x) << ' ' << FloatText(m.translation.y) << ' '
        << FloatText(m.translation.z) << "\" axes=\"" << FloatText(m.xAxis.x) << ' ' << FloatText(m.xAxis.y) << ' '
        << FloatText(m.xAxis.z) << ' ' << FloatText(m.yAxis.x) << ' ' << FloatText(m.yAxis.y) << ' '
        << FloatText(m.yAxis.z) << ' ' << FloatText(m.zAxis.x) << ' ' << FloatText(m.zAxis.y) << ' '
        << FloatText(m.zAxis.z) << "\"/>\n";
    for (const ComponentDesc& component : desc.components) {
        out << sPad << "  <component type=\"" << Escape(component.typeName.c_str()) << "\">\n";
        for (const PropertyDesc& property : component.properties)
            out << sPad << "    <property name=\"" << Escape(property.sName) << "\" value=\"" << Escape(property.sValue)
                << "\"/>\n";
        out << sPad << "  </component>\n";
    }
    for (const ActorDesc& child : desc.children)
        WriteActor(out, child, iIndent + 1);
    out << sPad << "</actor>\n";
}

} // namespace

std::string LevelFile::WriteLevelText(const std::vector<ActorDesc>& actors)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<level>\n";
    for (const ActorDesc& desc : actors)
        WriteActor(out, desc, 1);
    out << "</level>\n";
    return out.str();
}

// Null entries are skipped. An actor listed together with its own ancestor would be written twice,
// since a description brings the children along.
std::string LevelFile::WriteLevelText(const std::vector<const GameServices::Actor*>& actors)
{
    std::vector<ActorDesc> descs;
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    for (const GameServices::Actor* pActor : actors)
        if (pActor)
            descs.push_back(pFactory->DescribeActor(*pActor));
    return WriteLevelText(descs);
}

int LevelFile::WriteLevel(const std::string& sPath, const std::vector<const GameServices::Actor*>& actors)
{
    // The text is complete in memory before the file is written, and any nonzero result becomes
    // kStatusFailed.
    return Core::FileSystemController::GetInstance()->WriteWholeFile(Core::VirtualPath(sPath), WriteLevelText(actors)) ==
                   0
               ? kStatusOk
               : kStatusFailed;
}

int LevelFile::WriteLevel(const std::string& sPath)
{
    std::vector<const GameServices::Actor*> roots;
    // Only actors without a parent are gathered; the others are written inside their parents.
    for (const GameServices::Actor* pActor : GameServices::Actor::GetActorList())
        if (!pActor->GetParent())
            roots.push_back(pActor);
    return WriteLevel(sPath, roots);
}

} // namespace Brenmor::Game
