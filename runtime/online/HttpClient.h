#pragma once
// The HTTP client: a task manager with one worker thread that carries every exchange the
// game has with web services. A caller hands it a request and polls the returned task
// each frame on the main thread. The game-engine object makes one at start-up (its
// network-manager hook) and destroys it with the game managers.
#include "platform/core/TaskManager.h"

class HttpClient : public Brenmor::Core::TaskManager {
public:
    HttpClient() = default;
    ~HttpClient() override = default;

    // Starts the one worker thread, named "HttpClient". 0, or the task manager's code.
    virtual int Init();
};

// The client the game makes: the platform's driver of the exchanges.
class HttpClientWin32 : public HttpClient {
public:
    HttpClientWin32() = default;

    // Starts the worker. 0, or the task manager's code.
    int Init() override;
};
