// The analytics sink: the service key, the events kept one row each, and the post's bounds.
#include "EventdFixture.h"
#include "services/eventd/EventStore.h"

namespace {

using nlohmann::json;

// Posts analytics events to /httpapi on a running server, then reads the database file to see what
// was kept. A body is built in three steps: RaceEnd writes one event, Array joins events, and Post
// adds the key and form-encodes both. Each test starts the server first, checks the replies, and
// looks at the store last. The refusal tests look once after all their posts, so a single row kept
// from any of them fails the test.
class EventAnalyticsTest : public EventdFixture {
protected:
    // the server's analytics key: the run's random one (no key is built in)
    static std::string ApiKey() { return TestKeys::AnalyticsKey(); }

    // The event text as the game writes it: one object per event, no spaces; "/" and '"' in a
    // value escaped with a backslash, a line break left as it is.
    static std::string RaceEnd(const std::string& sUser, const std::string& sCar, const std::string& sPad = "")
    {
        // The values are pasted in as they are, so a caller writes the JSON escapes itself. sPad
        // only serves to bring a body to a wanted size.
        std::string s = R"({"user_id":")";
        s.append(sUser).append(R"(","event_type":"Race End2","platform":"Steam","country":"english",)");
        s.append(R"("time":1800000000,"session_id":1799999000,"event_properties":{"GameMode":"MODE_QUICKRACE",)");
        s.append(R"("Car":")").append(sCar).append(R"(","Pad":")").append(sPad).append(R"("}})");
        return s;
    }
    // Events as the array the game posts.
    static std::string Array(std::initializer_list<std::string> events)
    {
        std::string s = "[";
        // A length over 1 means something follows the opening bracket, so a comma is due: for A
        // and B the text grows as "[", "[A", "[A,B".
        for (const std::string& sEvent : events)
            s.append(s.size() > 1 ? "," : "").append(sEvent);
        return s.append("]");
    }
    static std::string Post(const std::string& sKey, const std::string& sEvents)
    {
        std::string s = "api_key=";
        // Both values are encoded, since a bare "&" or "=" in them would be read as part of the
        // form.
        s.append(QorEventd::FormEncode(sKey)).append("&event=").append(QorEventd::FormEncode(sEvents));
        return s;
    }

    // Opens a store of its own on the server's file. The parsed values lose the order of members,
    // because nlohmann::json sorts them by name; a test that cares about the order asks for the
    // texts through pTexts.
    std::vector<json> Stored(std::vector<std::string>* pTexts = nullptr)
    {
        QorEventd::EventStore store;
        std::string sError;
        EXPECT_TRUE(store.Open((m_dir / "eventd.sqlite").string(), sError)) << sError;
        std::vector<json> out;
        EXPECT_TRUE(store.ForEachAnalytics([&](const std::string& s) {
            // Parses without throwing: a text that is not valid JSON becomes a discarded value and
            // still counts as a row.
            out.push_back(json::parse(s, nullptr, false));
            if (pTexts)
                pTexts->push_back(s);
        }));
        return out;
    }
};

TEST_F(EventAnalyticsTest, AnAcceptedPostKeepsEachEventAsReceived)
{
    StartServer();
    // After the C++ escapes the first car is Sprint\/4, a real line break, then Turbo. Strict JSON
    // forbids a raw line break inside a string, so the server has to accept more than the strict
    // grammar here.
    const std::string sEvents = Array({RaceEnd("12", "Sprint\\/4\nTurbo"), RaceEnd("12", "Rally \\\"R\\\"")});
    const EventdReply reply = Call("POST", "/httpapi", Post(ApiKey(), sEvents));
    ASSERT_EQ(reply.iStatus, 200) << reply.sBody;
    // Compared as parsed JSON, so the spacing and member order of the reply do not matter.
    EXPECT_EQ(reply.json, json::parse(R"({"code":200,"events_ingested":2})"));
    std::vector<std::string> texts;
    const auto stored = Stored(&texts);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["user_id"], "12");
    EXPECT_EQ(stored[0]["event_type"], "Race End2");
    EXPECT_EQ(stored[0]["event_properties"]["Car"], "Sprint/4\nTurbo"); // the raw line break is kept
    EXPECT_EQ(stored[1]["event_properties"]["Car"], "Rally \"R\"");
    // members stay in the order the game wrote them
    EXPECT_EQ(texts[0].rfind(R"({"user_id":"12","event_type":"Race End2","platform":"Steam")", 0), 0u) << texts[0];
}

TEST_F(EventAnalyticsTest, AWrongKeyIsRefusedAndKeepsNothing)
{
    StartServer();
    const std::string sEvents = Array({RaceEnd("12", "car")});
    std::string sLastOff = ApiKey(), sUpper = ApiKey();
    // Always a different character: a final 0 becomes 1, anything else becomes 0.
    sLastOff.back() = sLastOff.back() == '0' ? '1' : '0';
    for (char& c : sUpper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (sUpper == ApiKey())
        sUpper[0] = 'A'; // a key of digits only: still another key
    // The first body repeats one digit 32 times, picked to differ from the key's first character,
    // so it can never equal the random key.
    const std::string kBodies[] = {
        Post(std::string(32, ApiKey()[0] == '0' ? '1' : '0'), sEvents),
        Post(sLastOff, sEvents), // the last digit off
        Post(sUpper, sEvents),   // upper case is another key
        Post("", sEvents),
        std::string("event=").append(QorEventd::FormEncode(sEvents)), // no key at all
    };
    for (const std::string& sBody : kBodies) {
        const EventdReply reply = Call("POST", "/httpapi", sBody);
        EXPECT_EQ(reply.iStatus, 401) << sBody.substr(0, 48);
        EXPECT_EQ(reply.json["code"], 401);
    }
    EXPECT_TRUE(Stored().empty());
    // None of the bodies holds the right key, so finding it in the log would mean that the server
    // wrote out its own.
    EXPECT_EQ(Log().find(ApiKey()), std::string::npos) << "the key reached the log";
}

// Every body carries the right key, so the 400 is owed to the events or the form and not to the
// key.
TEST_F(EventAnalyticsTest, BadEventsAreRefusedAndKeepNothing)
{
    StartServer();
    std::string sMany = "[";
    // Each event is valid by itself, so only their number can be at fault. The array is 257 * 32 +
    // 256 + 2 = 8482 bytes, and even tripled by encoding it stays well under the 64 KiB where 413
    // would come instead.
    for (int i = 0; i < 257; ++i)
        sMany += (i ? "," : "") + std::string(R"({"user_id":"1","event_type":"e"})");
    sMany += "]";
    struct Case {
        const char* pWhat;
        std::string sBody;
    };
    // The good event beside a bad one shows that a post is kept whole or not at all. In the last
    // row "%zz" fails because a percent sign must be followed by two hexadecimal digits.
    const Case kCases[] = {
        {"no event", std::string("api_key=").append(ApiKey())},
        {"not JSON", Post(ApiKey(), "[{\"user_id\":")},
        {"an object, not an array", Post(ApiKey(), RaceEnd("1", "c"))},
        {"an empty array", Post(ApiKey(), "[]")},
        {"no user_id", Post(ApiKey(), R"([{"event_type":"Race End2"}])")},
        {"no event_type", Post(ApiKey(), R"([{"user_id":"1"}])")},
        {"a user_id of the wrong type", Post(ApiKey(), R"([{"user_id":[1],"event_type":"e"}])")},
        {"one good event beside a bad one", Post(ApiKey(), Array({RaceEnd("1", "c"), "7"}))},
        {"257 events", Post(ApiKey(), sMany)},
        {"nested too deeply", Post(ApiKey(), R"([{"user_id":"1","event_type":"e","x":)" + std::string(40, '[') +
                                                std::string(40, ']') + "}]")},
        {"a form that does not decode", std::string("api_key=").append(ApiKey()).append("&event=%zz")},
    };
    for (const Case& c : kCases) {
        const EventdReply reply = Call("POST", "/httpapi", c.sBody);
        EXPECT_EQ(reply.iStatus, 400) << c.pWhat;
        EXPECT_EQ(reply.json["code"], 400) << c.pWhat;
    }
    EXPECT_TRUE(Stored().empty());
}

TEST_F(EventAnalyticsTest, PostsUpTo64KiBAreTaken)
{
    StartServer();
    // The size of the whole encoded post with an empty pad. It must be built from the same user
    // and car as the posts below, or the pad would miss its target.
    const size_t uFrame = Post(ApiKey(), Array({RaceEnd("9", "car")})).size();
    struct Case {
        size_t uBody;
        int iStatus;
    };
    const Case kCases[] = {{64 * 1024, 200}, {64 * 1024 + 1, 413}, {200 * 1024, 413}};
    for (const Case& c : kCases) {
        // An "x" is one byte before and after form encoding, so a pad of uBody - uFrame gives
        // exactly uBody. The bound is thus measured on the encoded body, not on the event text.
        const std::string sBody = Post(ApiKey(), Array({RaceEnd("9", "car", std::string(c.uBody - uFrame, 'x'))}));
        ASSERT_EQ(sBody.size(), c.uBody);
        EXPECT_EQ(Call("POST", "/httpapi", sBody).iStatus, c.iStatus) << c.uBody;
    }
    // Of the three posts only the one of exactly 65536 bytes leaves a row.
    EXPECT_EQ(Stored().size(), 1u);
}

} // namespace
