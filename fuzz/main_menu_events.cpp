// The event server's list of current events for the home menu's tiles: any body.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "game/menu/QorMainMenuEventReply.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sBody(reinterpret_cast<const char*>(pData), uSize);
    std::vector<QorMainMenuEventReply::Event> list;
    const int iResult = QorMainMenuEventReply::Read(sBody, "english", list);
    if (iResult != 0 && !list.empty())
        __builtin_trap(); // a refused reply lists nothing
    if (list.size() > QorMainMenuEventReply::KIND_COUNT)
        __builtin_trap();
    for (size_t i = 0; i < list.size(); ++i) {
        const QorMainMenuEventReply::Event& event = list[i];
        if (event.iId <= 0 || (i > 0 && list[i - 1].iPriority >= event.iPriority))
            __builtin_trap(); // listed events are real and in strictly ascending priority
        if ((!event.sImageBig.empty() && !QorMainMenuEventReply::IsPlainPictureName(event.sImageBig)) ||
            (!event.sImageMedium.empty() && !QorMainMenuEventReply::IsPlainPictureName(event.sImageMedium)))
            __builtin_trap(); // only plain picture names reach the picture request
        if (!event.sLink.empty() && !QorMainMenuEventReply::IsWebLink(event.sLink))
            __builtin_trap();
        const std::string sCommand = QorMainMenuEventReply::GetCommand(event);
        if (!event.sLink.empty() && sCommand.find(event.sLink) != std::string::npos)
            __builtin_trap(); // the link never becomes Lua code
    }
    const std::vector<int> slots = QorMainMenuEventReply::AssignSlots(list.size(), uSize % 2 == 0, uSize % 3 == 0, true);
    for (int iSlot : slots)
        if (iSlot != -1 && iSlot != 8 && iSlot != 12 && iSlot != 13)
            __builtin_trap();
    return 0;
}
