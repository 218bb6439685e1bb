// XML form of the setting tree: every node writes itself as an element and reads itself
// back from one. A ROOT node writes the document of its subtree to its file.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <rapidxml/rapidxml_print.hpp>

#include "platform/core/Log.h"
#include "platform/engine/UserFolderFile.h"
#include "platform/files/DiskFile.h"
#include "platform/files/FileSystemController.h"
#include "runtime/racing/settings/Va2SettingMgr.h"
#include "runtime/racing/settings/Va2SettingNode.h"

namespace {

// Limits equal to these bounds are left out when writing and filled in again when reading, so both
// sides must use the same constants. A new value node starts at plus and minus 2147483648, so a
// tunable float setting left at those does get its limits written.
constexpr float kFloatMax = 3.4028235e38f;
constexpr float kIntBound = 2147483648.0f;

const char* AllocText(Va2XmlDocument& document, const std::string& sText)
{
    // The document stores pointers, not copies, so text must live in its own pool until it is
    // printed. The extra byte copies the terminator.
    return document.allocate_string(sText.c_str(), sText.size() + 1);
}

void AddAttribute(Va2XmlDocument& document, Va2XmlNode& element, const char* pName, const std::string& sValue)
{
    // The attribute name is kept by pointer without a copy, so it has to be a literal or outlive
    // the document.
    element.append_attribute(document.allocate_attribute(pName, AllocText(document, sValue)));
}

std::string Printf(const char* pFormat, double fValue)
{
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), pFormat, fValue);
    return buffer;
}

std::string Printf(const char* pFormat, int iValue)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), pFormat, iValue);
    return buffer;
}

// Attribute text, or null when the attribute is missing.
const char* Attribute(const Va2XmlNode& element, const char* pName)
{
    const auto* pAttribute = element.first_attribute(pName);
    return pAttribute ? pAttribute->value() : nullptr;
}

std::string PrintDocument(const Va2XmlDocument& document)
{
    std::string sText;
    rapidxml::print(std::back_inserter(sText), document);
    sText += '\n';
    return sText;
}

} // namespace

Va2XmlNode* Va2SettingGroup::WriteElement(Va2XmlDocument& document, const char* pElementName) const
{
    Va2XmlNode* pElement = document.allocate_node(rapidxml::node_element, pElementName);
    AddAttribute(document, *pElement, "name", GetName());
    // A nested ROOT returns null after writing its own file, and so leaves no element in its
    // parent.
    for (const Va2SettingNode* pChild : m_children)
        if (Va2XmlNode* pChildElement = pChild->WriteXml(document))
            pElement->append_node(pChildElement);
    return pElement;
}

Va2XmlNode* Va2SettingGroup::WriteXml(Va2XmlDocument& document) const
{
    return WriteElement(document, "GROUP");
}

std::string Va2SettingRoot::BuildDocumentText() const
{
    Va2XmlDocument document;
    document.append_node(document.allocate_node(rapidxml::node_declaration));
    // WriteElement is called directly because this class's WriteXml calls BuildDocumentText, which
    // would recurse without end.
    document.append_node(WriteElement(document, "ROOT"));
    return PrintDocument(document);
}

Va2XmlNode* Va2SettingRoot::WriteXml(Va2XmlDocument& document) const
{
    // The whole document is written, however long: cutting it at a buffer size would
    // leave a broken file behind.
    const std::string sText = BuildDocumentText();
    Brenmor::Core::FileSystemController* pFiles = Brenmor::Core::FileSystemController::GetInstance();
    // The file is written as a side effect of the parent's walk, so even building the parent's XML
    // text writes it. Without a path or a file system nothing is written, and the parent still
    // gets null.
    if (pFiles && !m_sFilePath.empty())
        pFiles->WriteWholeFile(Brenmor::Core::VirtualPath(m_sFilePath.c_str()), sText);
    return nullptr;
}

Va2XmlNode* Va2SettingValue::WriteXml(Va2XmlDocument& document) const
{
    Va2XmlNode* pElement = document.allocate_node(rapidxml::node_element, "SETTING");
    AddAttribute(document, *pElement, "name", GetName());
    AddAttribute(document, *pElement, "value", m_sValue);
    AddAttribute(document, *pElement, "type", Printf("%d", m_iType));
    // An untunable setting is written without limits, step or flag, so when read back a numeric
    // one gets the full range and a step of 1.
    if (m_bTunable) {
        if (m_iType == TYPE_FLOAT) {
            if (m_fMin != -kFloatMax)
                AddAttribute(document, *pElement, "min", Printf("%f", static_cast<double>(m_fMin)));
            if (m_fMax != kFloatMax)
                AddAttribute(document, *pElement, "max", Printf("%f", static_cast<double>(m_fMax)));
            if (m_fStep != 1.0f)
                AddAttribute(document, *pElement, "step", Printf("%f", static_cast<double>(m_fStep)));
        } else if (m_iType == TYPE_INT) {
            // Limits are held as floats but written as whole numbers for this type: 1000.0 becomes
            // "1000".
            if (m_fMin != -kIntBound)
                AddAttribute(document, *pElement, "min", Printf("%d", Va2SettingValue::TruncateToInt(m_fMin)));
            if (m_fMax != kIntBound)
                AddAttribute(document, *pElement, "max", Printf("%d", Va2SettingValue::TruncateToInt(m_fMax)));
            if (m_fStep != 1.0f)
                AddAttribute(document, *pElement, "step", Printf("%d", Va2SettingValue::TruncateToInt(m_fStep)));
        }
        AddAttribute(document, *pElement, "tunable", Printf("%d", 1));
    }
    if (!m_sUnit.empty())
        AddAttribute(document, *pElement, "unit", m_sUnit);
    return pElement;
}

// Type and limits are read before the value, because SetFloat and SetInt clamp against them: value
// "12" with max "10" is stored as 10. Loading ends in SetText, so listeners already attached are
// told.
void Va2SettingValue::ReadXml(const Va2XmlNode& element)
{
    // atoi and atof must not get a null pointer, so a missing attribute reads as empty text. A
    // missing type therefore becomes 0, a float.
    auto text = [&](const char* pName) {
        const char* pValue = Attribute(element, pName);
        return pValue ? pValue : "";
    };
    auto number = [&](const char* pName, float fMissing) {
        const char* pValue = Attribute(element, pName);
        return pValue ? static_cast<float>(std::atof(pValue)) : fMissing;
    };

    SetName(text("name"));
    m_iType = std::atoi(text("type"));
    // A missing flag means not tunable, which matches the writer leaving it out.
    m_bTunable = Attribute(element, "tunable") && std::atoi(text("tunable")) == 1;
    if (m_iType == TYPE_FLOAT) {
        m_fMax = number("max", kFloatMax);
        m_fMin = number("min", -kFloatMax);
        m_fStep = number("step", 1.f);
        SetFloat(static_cast<float>(std::atof(text("value"))));
    } else if (m_iType == TYPE_INT) {
        m_fMax = number("max", kIntBound);
        m_fMin = number("min", -kIntBound);
        m_fStep = number("step", 1.f);
        SetInt(std::atoi(text("value")));
    } else {
        SetText(text("value"));
    }
    // Without the attribute the node keeps the unit it had.
    if (const char* pUnit = Attribute(element, "unit"))
        SetUnit(pUnit);
}

std::string Va2SettingMgr::BuildXmlText() const
{
    if (!m_pTopNode)
        return std::string();
    Va2XmlDocument document;
    if (Va2XmlNode* pElement = m_pTopNode->WriteXml(document))
        document.append_node(pElement);
    return PrintDocument(document);
}

std::string Va2SettingMgr::BuildSaveDocumentText() const
{
    Va2XmlDocument document;
    document.append_node(document.allocate_node(rapidxml::node_declaration));
    // The root element is made by hand because a plain top group would write itself as "GROUP".
    // Its children are attached directly below, and without a top node the result is an empty ROOT
    // with an empty name.
    Va2XmlNode* pRoot = document.allocate_node(rapidxml::node_element, "ROOT");
    AddAttribute(document, *pRoot, "name", m_pTopNode ? m_pTopNode->GetName() : std::string());
    if (m_pTopNode)
        for (size_t i = 0; i < m_pTopNode->GetChildCount(); ++i)
            if (Va2XmlNode* pChildElement = m_pTopNode->GetChild(i)->WriteXml(document))
                pRoot->append_node(pChildElement);
    document.append_node(pRoot);
    return PrintDocument(document);
}

std::string Va2SettingMgr::GetSaveHostPath()
{
    return Brenmor::Game::UserFolderFilePath(kSaveFileName);
}

bool Va2SettingMgr::SaveXmlFile(const std::string& sHostPath) const
{
    // The whole text is built before the write starts. A failure is logged and returned, and the
    // tree stays as it was.
    if (Brenmor::Core::DiskFile::WriteWhole(sHostPath, BuildSaveDocumentText()))
        return true;
    QMU_LOG(Brenmor::Core::LOG_ERROR, kLogChannel, "Cannot write the racing settings to %s", sHostPath.c_str());
    return false;
}
