#include "platform/engine/LevelFile.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <rapidxml/rapidxml.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/XmlNesting.h"
#include "platform/files/FileSystemController.h"
#include "platform/object/Actor.h"
#include "platform/object/ObjectFactory.h"

namespace Brenmor::Game {

using GameServices::ActorDesc;
using GameServices::ComponentDesc;
using GameServices::PropertyDesc;

namespace {

constexpr const char* kFunction = "Brenmor::Game::LevelFile";

// One XML document held with its text. RapidXML parses in place and writes NULs into the
// buffer, so lines are counted on an untouched copy.
class ParsedXml {
public:
    ParsedXml(std::string sText, std::string sFile) : m_sOriginal(std::move(sText)), m_sFile(std::move(sFile))
    {
        m_vLineStarts.push_back(0);
        for (size_t i = 0; i < m_sOriginal.size(); ++i)
            if (m_sOriginal[i] == '\n')
                m_vLineStarts.push_back(i + 1);
    }

    // Parses; a malformed spot is logged with its line, blanked out (newlines kept so
    // lines stay where they were) and the parse tried again.
    bool Parse()
    {
        std::string sWork = m_sOriginal;
        for (int iTry = 0; iTry <= LevelFile::kMaxRecoveries; ++iTry) {
            // the parser recurses per element: a file nested too deep never reaches it (checked
            // on every try, since blanking a malformed spot can join what it separated)
            if (const int iLine = Core::FindXmlTooDeep(sWork)) {
                QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s:%d: elements nested deeper than %d; the file is refused",
                           m_sFile.c_str(), iLine, Core::kMaxNestingDepth);
                return false;
            }
            m_buffer.assign(sWork.begin(), sWork.end());
            m_buffer.push_back('\0');
            try {
                m_document.clear();
                m_document.parse<rapidxml::parse_default>(m_buffer.data());
                return true;
            } catch (const rapidxml::parse_error& error) {
                const size_t uWhere = static_cast<size_t>(error.where<char>() - m_buffer.data());
                const auto [uBegin, uEnd] = SpanToBlank(sWork, std::min(uWhere, sWork.size()));
                QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s:%d: malformed XML (%s); skipped", m_sFile.c_str(),
                           LineOf(uBegin), error.what());
                if (uBegin >= uEnd)
                    break; // nothing left to blank: the file's structure itself is broken
                for (size_t i = uBegin; i < uEnd; ++i)
                    if (sWork[i] != '\n')
                        sWork[i] = ' ';
            }
        }
        QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s: the file could not be read", m_sFile.c_str());
        return false;
    }

    rapidxml::xml_node<>* Root() { return m_document.first_node(); }
    const std::string& File() const { return m_sFile; }

    int LineOf(size_t uOffset) const
    {
        const auto it = std::upper_bound(m_vLineStarts.begin(), m_vLineStarts.end(), uOffset);
        return static_cast<int>(it - m_vLineStarts.begin());
    }
    int LineOf(const char* p) const
    {
        if (p < m_buffer.data() || p >= m_buffer.data() + m_buffer.size())
            return 0;
        return LineOf(static_cast<size_t>(p - m_buffer.data()));
    }
    int LineOf(const rapidxml::xml_base<>* pNode) const { return LineOf(pNode->name()); }

private:
    // The malformed element: from the last '<' before the error to the end of the
    // error's line, or up to the error when it sits on the next element's '<'.
    static std::pair<size_t, size_t> SpanToBlank(const std::string& s, size_t uWhere)
    {
        if (s.empty())
            return {0, 0};
        const size_t uSearch = uWhere < s.size() && s[uWhere] == '<' && uWhere > 0 ? uWhere - 1 : uWhere;
        size_t uBegin = s.rfind('<', std::min(uSearch, s.size() - 1));
        if (uBegin == std::string::npos)
            uBegin = 0;
        size_t uEnd;
        if (uWhere < s.size() && s[uWhere] == '<' && uWhere > uBegin)
            uEnd = uWhere;
        else {
            uEnd = s.find('\n', uWhere);
            if (uEnd == std::string::npos)
                uEnd = s.size();
        }
        // Never blank the document's root element: that only moves the error on.
        size_t uRoot = s.find('<');
        while (uRoot != std::string::npos && uRoot + 1 < s.size() && (s[uRoot + 1] == '?' || s[uRoot + 1] == '!'))
            uRoot = s.find('<', uRoot + 1);
        if (uBegin == uRoot)
            return {0, 0};
        return {uBegin, uEnd};
    }

    std::string m_sOriginal;
    std::string m_sFile;
    std::vector<size_t> m_vLineStarts;
    std::vector<char> m_buffer;
    rapidxml::xml_document<> m_document;
};

// Reads "a b c ..." into exactly uCount floats.
bool ParseFloats(const char* pText, float* pOut, size_t uCount)
{
    const char* p = pText;
    for (size_t i = 0; i < uCount; ++i) {
        char* pEnd = nullptr;
        pOut[i] = std::strtof(p, &pEnd);
        if (pEnd == p)
            return false;
        p = pEnd;
    }
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    return *p == '\0';
}

bool ParseUnsigned(const char* pText, unsigned long& uOut)
{
    // digits first: strtoul would skip blanks and take a sign, turning " -3" into a huge number
    if (*pText < '0' || *pText > '9')
        return false;
    char* pEnd = nullptr;
    errno = 0;
    uOut = std::strtoul(pText, &pEnd, 0);
    return *pEnd == '\0' && errno != ERANGE;
}

class Reader {
public:
    // A prefab file into one description; pFrom names the place that uses it in messages.
    bool ReadPrefabAt(const char* pFrom, const std::string& sPath, int iLine, ActorDesc& desc)
    {
        if (m_iDepth >= LevelFile::kMaxPrefabDepth) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s:%d: prefabs nested deeper than %d (a prefab using itself?)",
                       pFrom, iLine, LevelFile::kMaxPrefabDepth);
            return false;
        }
        std::string sText;
        if (Core::FileSystemController::GetInstance()->ReadWholeFile(Core::VirtualPath(sPath), sText) != 0) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s:%d: cannot read prefab %s", pFrom, iLine, sPath.c_str());
            return false;
        }
        ParsedXml xml(std::move(sText), sPath);
        if (!xml.Parse())
            return false;
        std::vector<ActorDesc> actors;
        Reader nested(m_iDepth + 1);
        if (!nested.ReadDocument(xml, "prefab", actors) || actors.size() != 1) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s: a prefab holds exactly one <actor>", sPath.c_str());
            return false;
        }
        desc = std::move(actors.front());
        desc.uFlags |= GameServices::Actor::ACTOR_FLAG_FROM_PREFAB;
        return true;
    }

    explicit Reader(int iDepth) : m_iDepth(iDepth) {}

    // Reads the document's top-level actors.
    bool ReadDocument(ParsedXml& xml, const char* pRootName, std::vector<ActorDesc>& actors)
    {
        rapidxml::xml_node<>* pRoot = xml.Root();
        if (!pRoot || std::string(pRoot->name()) != pRootName) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s:%d: the root element must be <%s>", xml.File().c_str(),
                       pRoot ? xml.LineOf(pRoot) : 1, pRootName);
            return false;
        }
        for (rapidxml::xml_attribute<>* pAttr = pRoot->first_attribute(); pAttr; pAttr = pAttr->next_attribute())
            if (std::string(pAttr->name()) != "name")
                Unknown(xml, pAttr, "attribute");
        for (rapidxml::xml_node<>* pNode = pRoot->first_node(); pNode; pNode = pNode->next_sibling()) {
            if (std::string(pNode->name()) != "actor") {
                Unknown(xml, pNode, "element");
                continue;
            }
            ActorDesc desc;
            if (ReadActor(xml, pNode, desc))
                actors.push_back(std::move(desc));
        }
        return true;
    }

private:
    static void Unknown(const ParsedXml& xml, const rapidxml::xml_base<>* pNode, const char* pWhat)
    {
        QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s:%d: unknown %s \"%s\"; skipped", xml.File().c_str(),
                   xml.LineOf(pNode), pWhat, pNode->name());
    }

    bool ReadActor(ParsedXml& xml, rapidxml::xml_node<>* pNode, ActorDesc& desc)
    {
        const int iLine = xml.LineOf(pNode);
        rapidxml::xml_attribute<>* pName = pNode->first_attribute("name");
        if (!pName || pName->value_size() == 0) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s:%d: actor without a name; skipped", xml.File().c_str(), iLine);
            return false;
        }
        if (rapidxml::xml_attribute<>* pPrefab = pNode->first_attribute("prefab")) {
            if (!ReadPrefab(xml, pPrefab->value(), iLine, desc))
                QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s:%d: prefab %s not used", xml.File().c_str(), iLine,
                           pPrefab->value());
        }
        desc.name = StringId(pName->value());
        desc.iLine = iLine;
        for (rapidxml::xml_attribute<>* pAttr = pNode->first_attribute(); pAttr; pAttr = pAttr->next_attribute()) {
            const std::string sAttr = pAttr->name();
            if (sAttr == "uid") {
                if (!ParseUnsigned(pAttr->value(), desc.uUID))
                    BadValue(xml, pAttr);
            } else if (sAttr == "flags") {
                unsigned long uFlags = 0;
                if (ParseUnsigned(pAttr->value(), uFlags) && uFlags <= 0xFFFFFFFFul)
                    desc.uFlags = static_cast<uint32_t>(uFlags) | (desc.uFlags & GameServices::Actor::ACTOR_FLAG_FROM_PREFAB);
                else
                    BadValue(xml, pAttr);
            } else if (sAttr != "name" && sAttr != "prefab")
                Unknown(xml, pAttr, "attribute");
        }
        for (rapidxml::xml_node<>* pChild = pNode->first_node(); pChild; pChild = pChild->next_sibling()) {
            const std::string sName = pChild->name();
            if (sName == "transform")
                ReadTransform(xml, pChild, desc.localTransform);
            else if (sName == "component")
                ReadComponent(xml, pChild, desc);
            else if (sName == "actor") {
                ActorDesc child;
                if (ReadActor(xml, pChild, child))
                    desc.children.push_back(std::move(child));
            } else
                Unknown(xml, pChild, "element");
        }
        return true;
    }

    static void BadValue(const ParsedXml& xml, const rapidxml::xml_attribute<>* pAttr)
    {
        QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s:%d: bad value \"%s\" for %s; ignored", xml.File().c_str(),
                   xml.LineOf(pAttr), pAttr->value(), pAttr->name());
    }

    void ReadTransform(ParsedXml& xml, rapidxml::xml_node<>* pNode, Math::Matrix34& transform)
    {
        Math::Matrix34 result = transform;
        for (rapidxml::xml_attribute<>* pAttr = pNode->first_attribute(); pAttr; pAttr = pAttr->next_attribute()) {
            const std::string sAttr = pAttr->name();
            float af[9];
            if (sAttr == "position") {
                if (ParseFloats(pAttr->value(), af, 3))
                    result.translation = {af[0], af[1], af[2]};
                else
                    BadValue(xml, pAttr);
            } else if (sAttr == "rotation") {
                if (ParseFloats(pAttr->value(), af, 4))
                    result = Math::Matrix34::FromQuaternion(Math::Quaternion(af[0], af[1], af[2], af[3]).Normalized(),
                                                            result.translation);
                else
                    BadValue(xml, pAttr);
            } else if (sAttr == "axes") {
                if (ParseFloats(pAttr->value(), af, 9)) {
                    result.xAxis = {af[0], af[1], af[2]};
                    result.yAxis = {af[3], af[4], af[5]};
                    result.zAxis = {af[6], af[7], af[8]};
                } else
                    BadValue(xml, pAttr);
            } else
                Unknown(xml, pAttr, "attribute");
        }
        transform = result;
    }

    void ReadComponent(ParsedXml& xml, rapidxml::xml_node<>* pNode, ActorDesc& actor)
    {
        const int iLine = xml.LineOf(pNode);
        rapidxml::xml_attribute<>* pType = pNode->first_attribute("type");
        if (!pType || pType->value_size() == 0) {
            QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s:%d: component without a type; skipped", xml.File().c_str(),
                       iLine);
            return;
        }
        for (rapidxml::xml_attribute<>* pAttr = pNode->first_attribute(); pAttr; pAttr = pAttr->next_attribute())
            if (std::string(pAttr->name()) != "type")
                Unknown(xml, pAttr, "attribute");
        const StringId type(pType->value());
        // A component the prefab already has gets the level's values on top of its own.
        ComponentDesc* pDesc = nullptr;
        for (ComponentDesc& existing : actor.components)
            if (existing.typeName == type)
                pDesc = &existing;
        if (!pDesc) {
            actor.components.emplace_back();
            pDesc = &actor.components.back();
            pDesc->typeName = type;
            pDesc->iLine = iLine;
        }
        for (rapidxml::xml_node<>* pProp = pNode->first_node(); pProp; pProp = pProp->next_sibling()) {
            if (std::string(pProp->name()) != "property") {
                Unknown(xml, pProp, "element");
                continue;
            }
            rapidxml::xml_attribute<>* pName = pProp->first_attribute("name");
            rapidxml::xml_attribute<>* pValue = pProp->first_attribute("value");
            if (!pName || !pValue) {
                QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s:%d: property needs a name and a value; skipped",
                           xml.File().c_str(), xml.LineOf(pProp));
                continue;
            }
            pDesc->properties.push_back(PropertyDesc{pName->value(), pValue->value(), xml.LineOf(pProp)});
        }
    }

    bool ReadPrefab(const ParsedXml& from, const std::string& sPath, int iLine, ActorDesc& desc)
    {
        return ReadPrefabAt(from.File().c_str(), sPath, iLine, desc);
    }

    int m_iDepth;
};

// Text of a float that reads back to the same float.
std::string FloatText(float f)
{
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%.9g", static_cast<double>(f));
    return ac;
}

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

void WriteActor(std::ostringstream& out, const ActorDesc& desc, int iIndent)
{
    const std::string sPad(static_cast<size_t>(iIndent) * 2, ' ');
    out << sPad << "<actor name=\"" << Escape(desc.name.c_str()) << "\"";
    if (desc.uUID != 0)
        out << " uid=\"" << desc.uUID << "\"";
    if (desc.uFlags != 0)
        out << " flags=\"" << desc.uFlags << "\"";
    out << ">\n";
    const Math::Matrix34& m = desc.localTransform;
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

int LevelFile::ParseLevelText(const std::string& sText, const std::string& sFileName, std::vector<ActorDesc>& actors)
{
    ParsedXml xml(sText, sFileName);
    if (!xml.Parse())
        return kStatusFailed;
    Reader reader(0);
    return reader.ReadDocument(xml, "level", actors) ? kStatusOk : kStatusFailed;
}

int LevelFile::ReadPrefabFile(const std::string& sPath, ActorDesc& desc)
{
    Reader reader(0);
    return reader.ReadPrefabAt("archetype", sPath, 0, desc) ? kStatusOk : kStatusFailed;
}

int LevelFile::ReadLevel(const std::string& sPath, std::vector<ActorDesc>& actors)
{
    std::string sText;
    if (Core::FileSystemController::GetInstance()->ReadWholeFile(Core::VirtualPath(sPath), sText) != 0) {
        QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction, "%s: cannot read the level file", sPath.c_str());
        return kStatusFailed;
    }
    return ParseLevelText(sText, sPath, actors);
}

int LevelFile::LoadLevel(const std::string& sPath, std::vector<GameServices::Actor*>* pBuilt)
{
    std::vector<ActorDesc> actors;
    const int iResult = ReadLevel(sPath, actors);
    if (iResult != kStatusOk)
        return iResult;
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    GameServices::SerializationContext context;
    context.sFile = sPath;
    for (const ActorDesc& desc : actors) {
        GameServices::Actor* pActor = pFactory->CreateActorFromDesc(desc, nullptr, &context);
        if (pActor && pBuilt)
            pBuilt->push_back(pActor);
    }
    return kStatusOk;
}

std::string LevelFile::WriteLevelText(const std::vector<ActorDesc>& actors)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<level>\n";
    for (const ActorDesc& desc : actors)
        WriteActor(out, desc, 1);
    out << "</level>\n";
    return out.str();
}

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
    return Core::FileSystemController::GetInstance()->WriteWholeFile(Core::VirtualPath(sPath), WriteLevelText(actors)) ==
                   0
               ? kStatusOk
               : kStatusFailed;
}

int LevelFile::WriteLevel(const std::string& sPath)
{
    std::vector<const GameServices::Actor*> roots;
    for (const GameServices::Actor* pActor : GameServices::Actor::GetActorList())
        if (!pActor->GetParent())
            roots.push_back(pActor);
    return WriteLevel(sPath, roots);
}

} // namespace Brenmor::Game
