/*
 * Provides the base client's worker start-up and the text and byte helpers for building requests.
 * Parameters are gathered by repeated AppendParameter calls on one string, each passing key and
 * value through UrlEncode.
 */
#include "runtime/online/HttpClient.h"

// The task manager's destructor stops the worker and cancels what is still queued.

int HttpClient::Init() { return Create(Brenmor::GetBrenmorThreadConfig("HttpClient"), 1); }

HttpRequest* HttpClient::SendRequest(const HttpRequestDesc&) { return nullptr; }

std::string HttpClient::UrlEncode(std::string_view sText)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string sOut;
    sOut.reserve(sText.size());
    for (char c : sText) {
        // Unsigned, so that bytes from 0x80 up give table indexes of 0 to 15 below: 0xC3 becomes
        // "%C3". A literal plus becomes "%2B" and stays distinct from a space.
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ')
            sOut += '+';
        else if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~')
            sOut += c;
        else {
            sOut += '%';
            sOut += kHex[u >> 4];
            sOut += kHex[u & 15];
        }
    }
    return sOut;
}

void HttpClient::AppendParameter(const std::string& sKey, std::string& sParameters, const std::string& sValue)
{
    if (!sParameters.empty())
        sParameters += '&';
    sParameters += UrlEncode(sKey);
    sParameters += '=';
    sParameters += UrlEncode(sValue);
}

void HttpClient::ScrambleBody(std::string& sOutput, const void* pData, size_t uCount, const std::string& sKey)
{
    // The output is emptied before the data is read, so pData must not point into sOutput.
    sOutput.clear();
    sOutput.reserve(uCount);
    const auto* pBytes = static_cast<const unsigned char*>(pData);
    // The key restarts every 15 bytes, and the second modulo keeps shorter keys in range: with 10
    // characters, byte 12 takes character 2 and byte 15 takes character 0.
    for (size_t i = 0; i < uCount; ++i) {
        // without a key the bytes go as they are (no service shares an empty key's scrambling)
        const unsigned char uKey = sKey.empty() ? 0 : static_cast<unsigned char>(sKey[i % 15 % sKey.size()]);
        sOutput += static_cast<char>(pBytes[i] ^ uKey);
    }
}
