/*
 * Numbers type records in the order they are built, answers kind tests by walking parent links and
 * creates a record's property table on demand.
 */
#include "platform/object/TypeInfo.h"

#include "platform/object/MemberMap.h"

namespace Brenmor::Core {
namespace {

uint32_t s_uNextTypeId = 1; // 0 stays free as "no type"
int s_iLiveRecords = 0;

std::string_view LiteName(std::string_view full)
{
    // Cuts after the last separator: "A::B::C" gives "C".
    const size_t pos = full.rfind("::");
    return pos == std::string_view::npos ? full : full.substr(pos + 2);
}

} // namespace

TYPE_INFO::TYPE_INFO(const char* pName, const TYPE_INFO* pParent, const TYPE_INFO* pSecond, uint32_t uFlags)
    : m_name(pName),
      m_liteName(LiteName(pName ? std::string_view(pName) : std::string_view())),
      m_pParent(pParent),
      m_pSecond(pSecond),
      m_uFlags(uFlags),
      m_uTypeId(s_uNextTypeId++)
{
    ++s_iLiveRecords;
}

TYPE_INFO::~TYPE_INFO() { --s_iLiveRecords; }

bool TYPE_INFO::IsKindOf(uint32_t uTypeId) const
{
    // Only m_pParent is followed, so a template value type is not a kind of its argument.
    for (const TYPE_INFO* p = this; p; p = p->m_pParent) {
        if (p->m_uTypeId == uTypeId)
            return true;
    }
    return false;
}

MemberMap& TYPE_INFO::CreateMemberMap(bool& bCreated) const
{
    // Tested before the creation below, which would make it false.
    bCreated = !m_pMemberMap;
    if (bCreated)
        m_pMemberMap = std::make_unique<MemberMap>();
    return *m_pMemberMap;
}

int TYPE_INFO::GetLiveRecordCount() { return s_iLiveRecords; }

} // namespace Brenmor::Core
