/*
 * Turns the JSON text of one weekly event into a QorEvent, replacing the caller's event only when
 * every check has passed. LoadFile reads the whole file into memory and hands the text to
 * ReadFromJson, which parses it, fills a separate event and moves that over the caller's. Each
 * refusal is logged and returns the same non-zero status.
 */
#include "game/race/QorWeeklyEvent.h"

#include "game/online/QorEvent.h"
#include "platform/core/JsonParser.h"
#include "platform/core/Log.h"
#include "platform/files/FileSystemController.h"
#include "platform/files/VirtualFile.h"

using Brenmor::Core::JsonParser;

namespace {
constexpr int kFailed = 0x10000;
} // namespace

int QorWeeklyEvent::ReadFromJson(const std::string& sText, QorEvent& event, const char* pName)
{
    // Checked here as well as in LoadFile, since text can also come straight from a caller.
    // Exactly 65536 bytes still passes.
    if (sText.size() > kMaxFileBytes) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyEvent", "%s: %zu bytes, more than an event's %llu", pName,
                   sText.size(), static_cast<unsigned long long>(kMaxFileBytes));
        return kFailed;
    }
    JsonParser parser;
    if (parser.ReadFromString(sText) != 0 || !parser.GetRootObject()->is_object()) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyEvent", "%s: not a JSON object", pName);
        return kFailed;
    }
    QorEvent read; // filled apart: a refused event changes nothing
    // Set before the fill, so FillFromJson works on an event already marked weekly.
    read.m_eKind = QorOnlineEventType(QorOnlineEventType::Weekly);
    if (read.FillFromJson(*parser.GetRootObject()) != 0) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyEvent", "%s: the event is refused", pName);
        return kFailed;
    }
    if (!read.IsSet()) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyEvent", "%s: \"Id\" %d names no event", pName, read.m_iId);
        return kFailed;
    }
    // Must come before the move, which overwrites the caller's flag.
    read.m_bNoScore = event.m_bNoScore; // the game's, not the server's
    event = std::move(read);
    return 0;
}

int QorWeeklyEvent::LoadFile(const std::string& sPath, QorEvent& event)
{
    Brenmor::Core::FileSystemController* pFiles = Brenmor::Core::FileSystemController::GetInstance();
    Brenmor::StrongPtr<Brenmor::Core::VirtualFile> pFile;
    if (pFiles->OpenFile(sPath, pFile) != 0 || !pFile) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyEvent", "%s: cannot be read", sPath.c_str());
        return kFailed;
    }
    const uint64_t uSize = pFile->GetSize();
    // Refusing before the buffer is allocated bounds the memory used and keeps the later cast to
    // 32 bits lossless.
    if (uSize > kMaxFileBytes) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyEvent", "%s: %llu bytes, more than an event's %llu",
                   sPath.c_str(), static_cast<unsigned long long>(uSize), static_cast<unsigned long long>(kMaxFileBytes));
        return kFailed;
    }
    std::string sText(static_cast<size_t>(uSize), '\0');
    uint32_t uRead = 0;
    // A short read counts as a failure, so a truncated text is never parsed. An empty file skips
    // the read.
    if (uSize > 0 && (pFile->Read8(sText.data(), static_cast<uint32_t>(uSize), &uRead) != 0 || uRead != uSize)) {
        QMU_LOG_FN(Brenmor::Core::LOG_ERROR, 0, "QorWeeklyEvent", "%s: cannot be read", sPath.c_str());
        return kFailed;
    }
    return ReadFromJson(sText, event, sPath.c_str());
}
