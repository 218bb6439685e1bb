#include "platform/engine/LevelFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <rapidxml/rapidxml.hpp>
#include <set>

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

// Reads "a b c ..." into exactly uCount floats ("nan" and "inf" read too: the callers
// refuse them with a message that names the value).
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

bool AllFinite(const float* pValues, size_t uCount)
{
    for (size_t i = 0; i < uCount; ++i)
        if (!std::isfinite(pValues[i]))
            return false;
    return true;
}

std::string Format(const char* pFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pFormat, ...)
{
    char acText[1024]; // a longer message (a huge value quoted) is cut
    va_list args;
    va_start(args, pFormat);
    std::vsnprintf(acText, sizeof(acText), pFormat, args);
    va_end(args);
    return acText;
}

// What one read has expanded so far, shared by the reader of the file and the readers of
// every prefab it uses: the bounds on the expansion, the prefab files already parsed, the
// values refused and the messages already written.
class Expansion {
public:
    explicit Expansion(std::string sFile) : m_sFile(std::move(sFile)) {}

    // Logs "<file>:<line>: <text>" (no line when 0) as written at iSourceLine of this file
    // (the caller's __LINE__: the log tells bursts apart by it). The same text about the
    // same file is written the first kLogRepeats times only, whatever its line; later ones
    // are counted and told by Finish. A prefab used a thousand times repeats its faults a
    // thousand times, and a prefab using itself from many places repeats the cycle's.
    void Log(int iSourceLine, int iLevel, const std::string& sFile, int iLine, const std::string& sText)
    {
        const std::string sKey = sFile + ": " + sText;
        auto [it, bNew] = m_repeats.try_emplace(sKey, Repeat{iLevel, iSourceLine, 0});
        if (bNew)
            m_order.push_back(it);
        if (++it->second.uCount > kLogRepeats)
            return;
        if (iLine > 0)
            Core::LogFormattedMessage(iLevel, 0, __FILE__, kFunction, iSourceLine, "%s:%d: %s", sFile.c_str(), iLine,
                                      sText.c_str());
        else
            Core::LogFormattedMessage(iLevel, 0, __FILE__, kFunction, iSourceLine, "%s", sKey.c_str());
    }

    // Counts what the expansion now holds; false (the limit logged once) when it passed a bound.
    bool CountActor(const std::string& sFile, int iLine, size_t uBytes)
    {
        if (m_bOverLimit)
            return false;
        if (++m_uActors > LevelFile::kMaxExpandedActors) {
            OverLimit(sFile, iLine, "actors", LevelFile::kMaxExpandedActors);
            return false;
        }
        return CountBytes(sFile, iLine, uBytes);
    }
    bool CountBytes(const std::string& sFile, int iLine, size_t uBytes)
    {
        if (m_bOverLimit)
            return false;
        m_uBytes += uBytes;
        if (m_uBytes > LevelFile::kMaxExpandedBytes)
            OverLimit(sFile, iLine, "bytes of names and values", LevelFile::kMaxExpandedBytes);
        return !m_bOverLimit;
    }
    bool IsOverLimit() const { return m_bOverLimit; }

    // A value refused somewhere in the actor being read: the caller that started it leaves
    // the actor out when this count grew while it read.
    void Refuse() { ++m_uRefused; }
    size_t GetRefusedCount() const { return m_uRefused; }

    // The parsed prefab file, read once per expansion however often it is used; null
    // (logged) when it cannot be read or parsed.
    ParsedXml* Prefab(const std::string& sPath, const char* pFrom, int iLine)
    {
        auto it = m_prefabs.find(sPath);
        if (it == m_prefabs.end()) {
            std::unique_ptr<ParsedXml> pXml;
            std::string sText;
            if (Core::FileSystemController::GetInstance()->ReadWholeFile(Core::VirtualPath(sPath), sText) == 0) {
                pXml = std::make_unique<ParsedXml>(std::move(sText), sPath);
                if (!pXml->Parse())
                    pXml.reset();
            } else {
                m_unreadable.insert(sPath);
            }
            it = m_prefabs.emplace(sPath, std::move(pXml)).first;
        }
        if (m_unreadable.count(sPath))
            Log(__LINE__, Core::LOG_ERROR, pFrom, iLine, Format("cannot read prefab %s", sPath.c_str()));
        return it->second.get();
    }

    // One line per message that came up more often than it was written.
    void Finish()
    {
        for (const auto& it : m_order)
            if (it->second.uCount > kLogRepeats)
                Core::LogFormattedMessage(it->second.iLevel, 0, __FILE__, kFunction, it->second.iSourceLine,
                                          "%s ... repeated %llu times", it->first.c_str(),
                                          static_cast<unsigned long long>(it->second.uCount));
        m_order.clear();
        m_repeats.clear();
    }

private:
    static constexpr uint64_t kLogRepeats = 3;
    struct Repeat {
        int iLevel;
        int iSourceLine; // where the message is written from
        uint64_t uCount;
    };

    void OverLimit(const std::string& sFile, int iLine, const char* pWhat, size_t uBound)
    {
        m_bOverLimit = true;
        QMU_LOG_FN(Core::LOG_ERROR, 0, kFunction,
                   "%s: more than %zu %s once its prefabs are expanded (passed at %s:%d); the file is refused",
                   m_sFile.c_str(), uBound, pWhat, sFile.c_str(), iLine);
    }

    std::string m_sFile;
    size_t m_uActors = 0;
    size_t m_uBytes = 0;
    bool m_bOverLimit = false;
    size_t m_uRefused = 0;
    std::map<std::string, std::unique_ptr<ParsedXml>> m_prefabs;
    std::set<std::string> m_unreadable;
    std::map<std::string, Repeat> m_repeats;
    std::vector<std::map<std::string, Repeat>::iterator> m_order; // first-seen order
};

class Reader {
public:
    Reader(Expansion& expansion, int iDepth) : m_expansion(expansion), m_iDepth(iDepth) {}

    // A prefab file into one description; pFrom names the place that uses it in messages.
    bool ReadPrefabAt(const char* pFrom, const std::string& sPath, int iLine, ActorDesc& desc)
    {
        if (m_expansion.IsOverLimit())
            return false;
        if (m_iDepth >= LevelFile::kMaxPrefabDepth) {
            m_expansion.Log(__LINE__, Core::LOG_ERROR, pFrom, iLine,
                            Format("prefabs nested deeper than %d (a prefab using itself?)",
                                   LevelFile::kMaxPrefabDepth));
            return false;
        }
        ParsedXml* pXml = m_expansion.Prefab(sPath, pFrom, iLine);
        if (!pXml)
            return false;
        std::vector<ActorDesc> actors;
        Reader nested(m_expansion, m_iDepth + 1);
        if (!nested.ReadDocument(*pXml, "prefab", actors) || actors.size() != 1) {
            if (!m_expansion.IsOverLimit())
                m_expansion.Log(__LINE__, Core::LOG_ERROR, sPath, 0, "a prefab holds exactly one <actor>");
            return false;
        }
        desc = std::move(actors.front());
        desc.uFlags |= GameServices::Actor::ACTOR_FLAG_FROM_PREFAB;
        return true;
    }

    // Reads the document's top-level actors. With bLeaveOutRefused (a level), an actor
    // holding a refused value is left out with its children.
    bool ReadDocument(ParsedXml& xml, const char* pRootName, std::vector<ActorDesc>& actors,
                      bool bLeaveOutRefused = false)
    {
        rapidxml::xml_node<>* pRoot = xml.Root();
        if (!pRoot || std::string(pRoot->name()) != pRootName) {
            m_expansion.Log(__LINE__, Core::LOG_ERROR, xml.File(), pRoot ? xml.LineOf(pRoot) : 1,
                            Format("the root element must be <%s>", pRootName));
            return false;
        }
        for (rapidxml::xml_attribute<>* pAttr = pRoot->first_attribute(); pAttr; pAttr = pAttr->next_attribute())
            if (std::string(pAttr->name()) != "name")
                Unknown(xml, pAttr, "attribute");
        for (rapidxml::xml_node<>* pNode = pRoot->first_node(); pNode; pNode = pNode->next_sibling()) {
            if (m_expansion.IsOverLimit())
                return false;
            if (std::string(pNode->name()) != "actor") {
                Unknown(xml, pNode, "element");
                continue;
            }
            const size_t uRefusedBefore = m_expansion.GetRefusedCount();
            ActorDesc desc;
            if (!ReadActor(xml, pNode, desc))
                continue;
            if (bLeaveOutRefused && m_expansion.GetRefusedCount() != uRefusedBefore) {
                m_expansion.Log(__LINE__, Core::LOG_ERROR, xml.File(), desc.iLine,
                                Format("actor \"%s\" left out: it holds a refused value", desc.name.c_str()));
                continue;
            }
            actors.push_back(std::move(desc));
        }
        return !m_expansion.IsOverLimit();
    }

private:
    void Unknown(const ParsedXml& xml, const rapidxml::xml_base<>* pNode, const char* pWhat)
    {
        m_expansion.Log(__LINE__, Core::LOG_ERROR, xml.File(), xml.LineOf(pNode),
                        Format("unknown %s \"%s\"; skipped", pWhat, pNode->name()));
    }

    bool ReadActor(ParsedXml& xml, rapidxml::xml_node<>* pNode, ActorDesc& desc)
    {
        const int iLine = xml.LineOf(pNode);
        rapidxml::xml_attribute<>* pName = pNode->first_attribute("name");
        if (!pName || pName->value_size() == 0) {
            m_expansion.Log(__LINE__, Core::LOG_ERROR, xml.File(), iLine, "actor without a name; skipped");
            return false;
        }
        // counted before its prefab is read, so that a prefab using itself stops early
        if (!m_expansion.CountActor(xml.File(), iLine, sizeof(ActorDesc) + pName->value_size()))
            return false;
        if (rapidxml::xml_attribute<>* pPrefab = pNode->first_attribute("prefab")) {
            if (!ReadPrefab(xml, pPrefab->value(), iLine, desc)) {
                if (m_expansion.IsOverLimit())
                    return false;
                m_expansion.Log(__LINE__, Core::LOG_ERROR, xml.File(), iLine,
                                Format("prefab %s not used", pPrefab->value()));
            }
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
            if (m_expansion.IsOverLimit())
                return false;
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
        return !m_expansion.IsOverLimit();
    }

    void BadValue(const ParsedXml& xml, const rapidxml::xml_attribute<>* pAttr)
    {
        m_expansion.Log(__LINE__, Core::LOG_ERROR, xml.File(), xml.LineOf(pAttr),
                        Format("bad value \"%s\" for %s; ignored", pAttr->value(), pAttr->name()));
    }

    // A value that reads but cannot place an actor: its actor is left out (see ReadDocument).
    void Refused(const ParsedXml& xml, const rapidxml::xml_attribute<>* pAttr, const char* pWhy)
    {
        m_expansion.Log(__LINE__, Core::LOG_ERROR, xml.File(), xml.LineOf(pAttr),
                        Format("%s \"%s\" refused: %s", pAttr->name(), pAttr->value(), pWhy));
        m_expansion.Refuse();
    }

    void ReadTransform(ParsedXml& xml, rapidxml::xml_node<>* pNode, Math::Matrix34& transform)
    {
        Math::Matrix34 result = transform;
        for (rapidxml::xml_attribute<>* pAttr = pNode->first_attribute(); pAttr; pAttr = pAttr->next_attribute()) {
            const std::string sAttr = pAttr->name();
            float af[9];
            if (sAttr == "position") {
                if (!ParseFloats(pAttr->value(), af, 3))
                    BadValue(xml, pAttr);
                else if (!AllFinite(af, 3))
                    Refused(xml, pAttr, "a number that is not finite");
                else if (std::max({std::fabs(af[0]), std::fabs(af[1]), std::fabs(af[2])}) > LevelFile::kMaxCoordinate)
                    Refused(xml, pAttr, "farther than 1000 km from the origin");
                else
                    result.translation = {af[0], af[1], af[2]};
            } else if (sAttr == "rotation") {
                if (!ParseFloats(pAttr->value(), af, 4)) {
                    BadValue(xml, pAttr);
                    continue;
                }
                if (!AllFinite(af, 4)) {
                    Refused(xml, pAttr, "a number that is not finite");
                    continue;
                }
                const Math::Quaternion q(af[0], af[1], af[2], af[3]);
                const double dLength =
                    std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
                if (!(dLength > LevelFile::kMinRotationLength)) {
                    Refused(xml, pAttr, "a quaternion of length 0 is no rotation");
                    continue;
                }
                // a hand-written quaternion is rounded; one far from unit length was meant otherwise
                if (std::fabs(dLength - 1.0) > LevelFile::kRotationLengthTolerance)
                    m_expansion.Log(__LINE__, Core::LOG_WARNING, xml.File(), xml.LineOf(pAttr),
                                    Format("rotation \"%s\" has length %g; normalised", pAttr->value(), dLength));
                result = Math::Matrix34::FromQuaternion(q.Normalized(), result.translation);
            } else if (sAttr == "axes") {
                if (!ParseFloats(pAttr->value(), af, 9)) {
                    BadValue(xml, pAttr);
                    continue;
                }
                const Math::Vector3 axes[3] = {{af[0], af[1], af[2]}, {af[3], af[4], af[5]}, {af[6], af[7], af[8]}};
                if (!AllFinite(af, 9))
                    Refused(xml, pAttr, "a number that is not finite");
                else if (!(std::min({axes[0].Length(), axes[1].Length(), axes[2].Length()}) >
                           LevelFile::kMinRotationLength))
                    Refused(xml, pAttr, "an axis of length 0 flattens the actor");
                else {
                    result.xAxis = axes[0];
                    result.yAxis = axes[1];
                    result.zAxis = axes[2];
                }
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
            m_expansion.Log(__LINE__, Core::LOG_ERROR, xml.File(), iLine, "component without a type; skipped");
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
            if (!m_expansion.CountBytes(xml.File(), iLine, sizeof(ComponentDesc)))
                return;
            actor.components.emplace_back();
            pDesc = &actor.components.back();
            pDesc->typeName = type;
            pDesc->iLine = iLine;
        }
        const StringId file(xml.File());
        for (rapidxml::xml_node<>* pProp = pNode->first_node(); pProp; pProp = pProp->next_sibling()) {
            if (std::string(pProp->name()) != "property") {
                Unknown(xml, pProp, "element");
                continue;
            }
            rapidxml::xml_attribute<>* pName = pProp->first_attribute("name");
            rapidxml::xml_attribute<>* pValue = pProp->first_attribute("value");
            if (!pName || !pValue) {
                m_expansion.Log(__LINE__, Core::LOG_ERROR, xml.File(), xml.LineOf(pProp),
                                "property needs a name and a value; skipped");
                continue;
            }
            if (!m_expansion.CountBytes(xml.File(), xml.LineOf(pProp),
                                        sizeof(PropertyDesc) + pName->value_size() + pValue->value_size()))
                return;
            pDesc->properties.push_back(PropertyDesc{pName->value(), pValue->value(), xml.LineOf(pProp), file});
        }
    }

    bool ReadPrefab(const ParsedXml& from, const std::string& sPath, int iLine, ActorDesc& desc)
    {
        return ReadPrefabAt(from.File().c_str(), sPath, iLine, desc);
    }

    Expansion& m_expansion;
    int m_iDepth;
};

} // namespace

int LevelFile::ParseLevelText(const std::string& sText, const std::string& sFileName, std::vector<ActorDesc>& actors)
{
    ParsedXml xml(sText, sFileName);
    if (!xml.Parse())
        return kStatusFailed;
    Expansion expansion(sFileName);
    Reader reader(expansion, 0);
    const bool bRead = reader.ReadDocument(xml, "level", actors, true);
    expansion.Finish();
    if (expansion.IsOverLimit())
        actors.clear(); // nothing of a refused file is used
    return bRead ? kStatusOk : kStatusFailed;
}

int LevelFile::ReadPrefabFile(const std::string& sPath, ActorDesc& desc)
{
    Expansion expansion(sPath);
    Reader reader(expansion, 0);
    ActorDesc read;
    bool bRead = reader.ReadPrefabAt("archetype", sPath, 0, read);
    if (bRead && expansion.GetRefusedCount() != 0) {
        expansion.Log(__LINE__, Core::LOG_ERROR, sPath, 0, "prefab refused: it holds a refused value");
        bRead = false;
    }
    expansion.Finish();
    if (!bRead)
        return kStatusFailed;
    desc = std::move(read);
    return kStatusOk;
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

} // namespace Brenmor::Game
