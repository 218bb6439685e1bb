// The event server's list of current events for the home menu's tiles: any body.
#include <string>
#include <vector>

#include "FuzzSampleRaces.h"
#include "game/menu/frontend/QorMainMenuEventReply.h"
#include "game/menu/framework/QorMenuAction.h"
#include "platform/core/WString.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::StartWithSampleRaces();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sBody(reinterpret_cast<const char*>(pData), uSize);
    std::vector<QorEvent> list;
    QorMainMenuEventReply::Read(sBody, list);
    if (list.size() > QorOnlineEventType::Count)
        __builtin_trap();
    for (size_t i = 0; i < list.size(); ++i) {
        const QorEvent& event = list[i];
        if (event.m_iId == QorEvent::kNoEvent || (i > 0 && list[i - 1].m_iEventPriority >= event.m_iEventPriority))
            __builtin_trap(); // listed events are real and in strictly ascending priority
        for (const std::u16string* pName : {&event.m_sImageBig, &event.m_sImageMedium}) {
            const std::string sName = Brenmor::Core::WideToUtf8(*pName);
            if (!pName->empty() && !QorEvent::IsPlainPictureName(sName))
                __builtin_trap(); // only plain picture names reach the picture request
        }
        const std::string sLink = QorMainMenuEventReply::GetOpenableLink(event);
        if (!sLink.empty() && !QorMainMenuEventReply::IsWebLink(sLink))
            __builtin_trap();
        // A tile's command is read as one call of a published function with literal
        // arguments; a link reaches it only as the one string argument, as it was sent.
        const std::string sCommand = QorMainMenuEventReply::GetCommand(event);
        if (!sCommand.empty()) {
            QorMenuAction action;
            std::string sReason;
            if (!QorMenuAction::Parse(sCommand, {"QorMainMenu3d"}, {}, action, sReason))
                __builtin_trap();
            const auto& args = action.GetArguments();
            if (!sLink.empty() && (action.GetFunction() != "OpenTwitchLink" || args.size() != 1 ||
                                   args[0].eKind != QorMenuAction::Literal::Kind::String || args[0].sValue != sLink))
                __builtin_trap();
            if (sLink.empty() && !args.empty())
                __builtin_trap();
        }
    }
    const std::vector<int> slots = QorMainMenuEventReply::AssignSlots(list.size(), uSize % 2 == 0, uSize % 3 == 0, true);
    for (int iSlot : slots)
        if (iSlot != -1 && iSlot != 8 && iSlot != 12 && iSlot != 13)
            __builtin_trap();
    return 0;
}
