#pragma once
// The keys the game shares with the event server, made at random for the test program's run:
// no key is built into the game or the event server, and no test depends on a known one.
//
//     options.sEventBodyKey = TestKeys::BodyKey();
//     settings.sAnalyticsKey = TestKeys::AnalyticsKey();
#include <random>
#include <string>

namespace TestKeys {

// `count` characters drawn from `alphabet`.
inline std::string Random(const char* alphabet, size_t alphabetSize, size_t count)
{
    static std::mt19937_64 s_random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, alphabetSize - 1);
    std::string s;
    for (size_t i = 0; i < count; ++i)
        s += alphabet[pick(s_random)];
    return s;
}

// 15 letters and digits: the event server's body key (EventBodyKey, "event_body_key").
inline std::string RandomBodyKey()
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    return Random(kAlphabet, sizeof(kAlphabet) - 1, 15);
}

// 32 lower-case hexadecimal digits: the analytics key (AnalyticsKey, "analytics_key").
inline std::string RandomAnalyticsKey() { return Random("0123456789abcdef", 16, 32); }

// The run's keys: the same for every test of the program, another for every run.
inline const std::string& BodyKey()
{
    static const std::string s_key = RandomBodyKey();
    return s_key;
}
inline const std::string& AnalyticsKey()
{
    static const std::string s_key = RandomAnalyticsKey();
    return s_key;
}

} // namespace TestKeys
