#include "platform/online/steam/PlatformCallbackQueue.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace Brenmor::Platform {

namespace {

struct QueuedRecord {
    int iCallback = 0;
    std::shared_ptr<const void> pRecord;
    SteamAPICall_t hCall = k_uAPICallInvalid;
    bool bIOFailure = false;
};

// Registrations may be made before the client starts (the managers register in their
// constructors) and outlive it; they belong to no session.
struct Registry {
    std::recursive_mutex mutex;
    std::map<int, std::vector<CCallbackBase*>> callbacks;      // by callback number, in registration order
    std::map<SteamAPICall_t, CCallbackBase*> callResults;
    std::deque<QueuedRecord> records;
};

Registry& GetRegistry()
{
    static Registry s_registry;
    return s_registry;
}

std::atomic<SteamAPICall_t> s_uNextCall{1};

bool IsCallbackRegistered(Registry& registry, int iCallback, CCallbackBase* p)
{
    const auto it = registry.callbacks.find(iCallback);
    return it != registry.callbacks.end() && std::find(it->second.begin(), it->second.end(), p) != it->second.end();
}

} // namespace

SteamAPICall_t NewCallHandle()
{
    SteamAPICall_t h = s_uNextCall++;
    if (h == k_uAPICallInvalid)
        h = s_uNextCall++;
    return h;
}

void QueueRecord(int iCallback, std::shared_ptr<const void> pRecord, SteamAPICall_t hCall, bool bIOFailure)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    registry.records.push_back(QueuedRecord{iCallback, std::move(pRecord), hCall, bIOFailure});
}

void DeliverQueuedRecords()
{
    Registry& registry = GetRegistry();
    std::deque<QueuedRecord> records;
    {
        std::lock_guard<std::recursive_mutex> lock(registry.mutex);
        records.swap(registry.records);
    }
    for (const QueuedRecord& record : records) {
        CCallbackBase* pResult = nullptr;
        std::vector<CCallbackBase*> listeners;
        {
            std::lock_guard<std::recursive_mutex> lock(registry.mutex);
            if (record.hCall != k_uAPICallInvalid) {
                const auto it = registry.callResults.find(record.hCall);
                if (it != registry.callResults.end() && it->second->GetCallbackNumber() == record.iCallback) {
                    pResult = it->second;
                    registry.callResults.erase(it); // a call result runs once
                }
            }
            const auto it = registry.callbacks.find(record.iCallback);
            if (it != registry.callbacks.end())
                listeners = it->second;
        }
        if (pResult)
            pResult->Run(record.pRecord.get(), record.bIOFailure, record.hCall);
        for (CCallbackBase* p : listeners) {
            // a handler may have unregistered (or destroyed) a later listener
            {
                std::lock_guard<std::recursive_mutex> lock(registry.mutex);
                if (!IsCallbackRegistered(registry, record.iCallback, p))
                    continue;
            }
            p->Run(record.pRecord.get(), record.bIOFailure, record.hCall);
        }
    }
}

void DropQueuedRecords()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    registry.records.clear();
}

void DropRegistrations()
{
    Registry& registry = GetRegistry();
    std::vector<CCallbackBase*> callbacks;
    std::vector<std::pair<CCallbackBase*, SteamAPICall_t>> results;
    {
        std::lock_guard<std::recursive_mutex> lock(registry.mutex);
        for (const auto& [iNumber, list] : registry.callbacks)
            callbacks.insert(callbacks.end(), list.begin(), list.end());
        for (const auto& [hCall, p] : registry.callResults)
            results.emplace_back(p, hCall);
    }
    for (CCallbackBase* p : callbacks)
        SteamAPI_UnregisterCallback(p);
    for (const auto& [p, hCall] : results)
        SteamAPI_UnregisterCallResult(p, hCall);
}

} // namespace Brenmor::Platform

using Brenmor::Platform::GetRegistry;

void SteamAPI_RegisterCallback(CCallbackBase* pCallback, int iCallback)
{
    if (!pCallback)
        return;
    auto& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    if (pCallback->m_bRegistered)
        SteamAPI_UnregisterCallback(pCallback);
    pCallback->m_iCallback = iCallback;
    registry.callbacks[iCallback].push_back(pCallback);
    pCallback->m_bRegistered = true;
}

void SteamAPI_UnregisterCallback(CCallbackBase* pCallback)
{
    if (!pCallback)
        return;
    auto& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    for (auto& [iNumber, list] : registry.callbacks)
        list.erase(std::remove(list.begin(), list.end(), pCallback), list.end());
    pCallback->m_bRegistered = false;
}

void SteamAPI_RegisterCallResult(CCallbackBase* pCallback, SteamAPICall_t hCall)
{
    if (!pCallback || hCall == k_uAPICallInvalid)
        return;
    auto& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    registry.callResults[hCall] = pCallback;
    pCallback->m_bRegistered = true;
}

void SteamAPI_UnregisterCallResult(CCallbackBase* pCallback, SteamAPICall_t hCall)
{
    if (!pCallback)
        return;
    auto& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    const auto it = registry.callResults.find(hCall);
    if (it != registry.callResults.end() && it->second == pCallback)
        registry.callResults.erase(it);
    pCallback->m_bRegistered = false;
}
