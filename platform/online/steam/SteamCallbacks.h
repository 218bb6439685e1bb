#pragma once
// Callbacks and call results of the platform client. Replies from the platform service
// arrive on the client's worker thread; they are queued and handed out only by
// SteamAPI_RunCallbacks on the thread that pumps it (the game's main thread, once a frame).
// A callback registration receives every record of its number; a call result receives the
// one record of the asynchronous call it was set for.
#include <functional>

#include "platform/online/steam/SteamTypes.h"

class CCallbackBase {
public:
    CCallbackBase() = default;
    virtual ~CCallbackBase() = default;
    CCallbackBase(const CCallbackBase&) = delete;
    CCallbackBase& operator=(const CCallbackBase&) = delete;

    // pParam points at the callback's record; bIOFailure when the call never got an answer.
    virtual void Run(const void* pParam, bool bIOFailure, SteamAPICall_t hCall) = 0;
    int GetCallbackNumber() const { return m_iCallback; }
    bool IsRegistered() const { return m_bRegistered; }

protected:
    friend void SteamAPI_RegisterCallback(CCallbackBase* pCallback, int iCallback);
    friend void SteamAPI_UnregisterCallback(CCallbackBase* pCallback);
    friend void SteamAPI_RegisterCallResult(CCallbackBase* pCallback, SteamAPICall_t hCall);
    friend void SteamAPI_UnregisterCallResult(CCallbackBase* pCallback, SteamAPICall_t hCall);
    int m_iCallback = 0;
    bool m_bRegistered = false;
};

// Registrations are kept by the client until unregistered; a registration destroyed while
// registered unregisters itself (the typed helpers below do so in their destructors).
void SteamAPI_RegisterCallback(CCallbackBase* pCallback, int iCallback);
void SteamAPI_UnregisterCallback(CCallbackBase* pCallback);
void SteamAPI_RegisterCallResult(CCallbackBase* pCallback, SteamAPICall_t hCall);
void SteamAPI_UnregisterCallResult(CCallbackBase* pCallback, SteamAPICall_t hCall);

// Delivers every queued record, in arrival order, on the calling thread.
void SteamAPI_RunCallbacks();

// A registration for every record of type T.
template <class T>
class CCallback : public CCallbackBase {
public:
    using Handler = std::function<void(const T&)>;
    CCallback() { m_iCallback = T::k_iCallback; }
    explicit CCallback(Handler handler) : m_handler(std::move(handler))
    {
        m_iCallback = T::k_iCallback;
        SteamAPI_RegisterCallback(this, T::k_iCallback);
    }
    ~CCallback() override
    {
        if (m_bRegistered)
            SteamAPI_UnregisterCallback(this);
    }
    void Register(Handler handler)
    {
        m_handler = std::move(handler);
        if (!m_bRegistered)
            SteamAPI_RegisterCallback(this, T::k_iCallback);
    }
    void Unregister()
    {
        if (m_bRegistered)
            SteamAPI_UnregisterCallback(this);
    }
    void Run(const void* pParam, bool, SteamAPICall_t) override
    {
        if (m_handler && pParam)
            m_handler(*static_cast<const T*>(pParam));
    }

private:
    Handler m_handler;
};

// The one answer of an asynchronous call (bIOFailure: the service never answered).
template <class T>
class CCallResult : public CCallbackBase {
public:
    using Handler = std::function<void(const T&, bool bIOFailure)>;
    CCallResult() { m_iCallback = T::k_iCallback; }
    ~CCallResult() override { Cancel(); }
    void Set(SteamAPICall_t hCall, Handler handler)
    {
        Cancel();
        m_hCall = hCall;
        m_handler = std::move(handler);
        if (hCall != k_uAPICallInvalid)
            SteamAPI_RegisterCallResult(this, hCall);
    }
    void Cancel()
    {
        if (m_bRegistered)
            SteamAPI_UnregisterCallResult(this, m_hCall);
        m_hCall = k_uAPICallInvalid;
    }
    bool IsActive() const { return m_hCall != k_uAPICallInvalid; }
    void Run(const void* pParam, bool bIOFailure, SteamAPICall_t hCall) override
    {
        if (hCall != m_hCall)
            return;
        m_hCall = k_uAPICallInvalid;
        m_bRegistered = false; // a call result runs once
        static const T kEmpty{};
        if (m_handler)
            m_handler(pParam ? *static_cast<const T*>(pParam) : kEmpty, bIOFailure);
    }

private:
    SteamAPICall_t m_hCall = k_uAPICallInvalid;
    Handler m_handler;
};
