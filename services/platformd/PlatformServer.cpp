#include "services/platformd/PlatformServer.h"

namespace QorPlatformd {

struct PlatformServer::Impl {};

PlatformServer::PlatformServer(ServerOptions options) : m_options(std::move(options)) {}
PlatformServer::~PlatformServer() { Stop(); }
bool PlatformServer::Start()
{
    m_sLastError = "not ready";
    return false;
}
void PlatformServer::Stop() {}
int PlatformServer::GetPort() const { return m_iPort; }
std::string PlatformServer::GetBaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_iPort); }

} // namespace QorPlatformd
