// The event server's readers of outside input: any bytes as a try form (scrambled or not),
// an analytics post, a fixture event file, a settings file, the platform's ticket answer, a
// picture name or a date. The first byte picks the reader; whatever a reader accepts must hold
// to the bounds the server relies on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/eventd/EventAnalytics.h"
#include "services/eventd/EventFixtures.h"
#include "services/eventd/EventForm.h"
#include "services/eventd/EventPictures.h"
#include "services/eventd/EventSettings.h"
#include "services/eventd/EventTickets.h"

using namespace QorEventd;

namespace {

// Keys of this fuzz target only (no key is built into the server or the game); the corpus's
// scrambled forms and its analytics post use them.
constexpr const char* kBodyKey = "Fz7Kq2Wm9Rt4Yb8";
constexpr const char* kApiKey = "f0227e11a9c4b53d8e6a1c07b94d25f3";

void Check(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

void CheckTry(std::string_view form, bool bWithScore)
{
    TryRequest request;
    std::string sError;
    if (ReadTryRequest(form, bWithScore, request, sError) == TryRead::Ok)
        Check(IsRaceText(request.sRace) && IsTokenText(request.sToken) && !request.sUser.empty() &&
              request.sUser.size() <= kMaxUserText && !request.sPlatform.empty() &&
              request.sPlatform.size() <= kMaxPlatformText);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(pData + 1), uSize - 1);
    std::string sError;
    switch (pData[0] % 8) {
    case 0: {
        FormFields fields;
        if (DecodeForm(text, fields, sError)) {
            Check(fields.size() <= kMaxFormFields);
            for (size_t i = 0; i < fields.size(); ++i)
                for (size_t j = i + 1; j < fields.size(); ++j)
                    Check(fields[i].first != fields[j].first);
            // what decoded, encoded again, decodes to the same fields
            std::string sAgain;
            for (const auto& [sName, sValue] : fields)
                sAgain += (sAgain.empty() ? "" : "&") + FormEncode(sName) + "=" + FormEncode(sValue);
            FormFields again;
            Check(DecodeForm(sAgain, again, sError) && again == fields);
        }
        break;
    }
    case 1: {
        // as the server reads a try body: unscrambled with the shared key first
        std::string form(text.substr(0, kMaxTryBody));
        Scramble(form, kBodyKey);
        CheckTry(form, pData[0] & 8);
        std::string restored = form;
        Scramble(restored, kBodyKey);
        Check(restored == text.substr(0, kMaxTryBody));
        break;
    }
    case 2:
        CheckTry(text, pData[0] & 8);
        break;
    case 3: {
        std::vector<AnalyticsEvent> events;
        if (ReadAnalyticsPost(text, kApiKey, events, sError) == AnalyticsRead::Ok) {
            Check(!events.empty() && events.size() <= kMaxAnalyticsEvents);
            for (const AnalyticsEvent& event : events)
                Check(!event.sUserId.empty() && event.sUserId.size() <= kMaxAnalyticsText &&
                      !event.sEventType.empty() && event.sEventType.size() <= kMaxAnalyticsText &&
                      event.sJson.size() <= kMaxAnalyticsBody * 6);
        }
        break;
    }
    case 4: {
        FixtureEvent event;
        if (ReadFixtureEvent(text, 1800000000, event, sError)) {
            Check(IsRaceText(event.sUid) && event.iStart < event.iEnd && event.event.is_object());
            Check(ParseDate(event.event["DateStart"].get<std::string>()) == event.iStart);
            Check(ParseDate(event.event["DateEnd"].get<std::string>()) == event.iEnd);
            Check(!event.event.contains("Kind") && !event.event.contains("StartOffset"));
            // a stage length is none (0) or one the try check can use, and is never served
            Check(event.iStageMetres >= 0 && event.iStageMetres <= kMaxStageMetres && !event.event.contains("StageLength"));
        }
        break;
    }
    case 5: {
        // from no keys (the server's start) and from keys held: what is read has the right shape
        EventKeys none;
        if (ReadEventSettings(text, none, sError))
            Check((none.sEventBodyKey.empty() || none.sEventBodyKey.size() == kBodyKeyLength) &&
                  (none.sAnalyticsKey.empty() || none.sAnalyticsKey.size() == 32));
        EventKeys keys{kBodyKey, kApiKey};
        if (ReadEventSettings(text, keys, sError))
            Check(keys.sEventBodyKey.size() == kBodyKeyLength && keys.sAnalyticsKey.size() == 32);
        break;
    }
    case 6: {
        VerifiedUser user;
        if (ReadVerifyReply(text, user))
            Check(!user.sUserId.empty() && user.sUserId.size() <= 64 && !user.sName.empty() && user.sName.size() <= 64);
        IsPlatformUrl(text);
        break;
    }
    default:
        if (IsPictureName(text))
            Check(text.find('/') == std::string_view::npos && text[0] != '.' && text.size() <= kMaxPictureName);
        PictureType(text);
        if (const auto when = ParseDate(text))
            Check(ParseDate(FormatDate(*when)) == when);
        break;
    }
    return 0;
}
