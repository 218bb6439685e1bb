// Archives: requests naming archives by path, as levels and car data name them. Each
// line of the bytes is one request, "<op> <path>":
//   L  open a level archive          R  release the oldest open level archive
//   C  ask for a custom archive      U  let go of a custom archive
//   P  mount what is queued          E  ask whether the archive exists
//   F  ask whether a file exists     (the path may name a mount, "PAC0:/CONTENTS.TXT")
// Everything is unmounted at the end of the input.
#include <deque>
#include <string>

#include "FuzzSupport.h"
#include "platform/engine/PACLoader.h"
#include "platform/files/FileSystemController.h"

using Brenmor::Game::PACLoader;

namespace {
constexpr int kMaxRequests = 64;
const uint8_t kContents[] = "what a full build would put here\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    FuzzSupport::WriteScratchFile("data/PAC/LEVELS/L1/L1.PLM.PAC/CONTENTS.TXT", kContents, sizeof(kContents) - 1);
    FuzzSupport::WriteScratchFile("data/PAC/CUSTOMPAC/GHOST.PAC/CONTENTS.TXT", kContents, sizeof(kContents) - 1);
    FuzzSupport::WriteScratchFile("data/PAC/CUSTOMPAC/CARS/CAR.PAC/body/CONTENTS.TXT", kContents,
                                  sizeof(kContents) - 1);
    FuzzSupport::WriteScratchFile("data/PAC/CUSTOMPAC/FILE.PAC", kContents, sizeof(kContents) - 1);
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(FuzzSupport::ScratchDir() + "/data");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), uSize);
    Brenmor::Core::FileSystemController* pFiles = Brenmor::Core::FileSystemController::GetInstance();
    std::deque<int> handles;
    size_t uLine = 0;
    for (int iRequest = 0; uLine < sText.size() && iRequest < kMaxRequests; ++iRequest) {
        const size_t uEnd = std::min(sText.find('\n', uLine), sText.size());
        const std::string sLine = sText.substr(uLine, uEnd - uLine);
        uLine = uEnd + 1;
        if (sLine.empty())
            continue;
        const std::string sPath = sLine.size() > 2 ? sLine.substr(2) : std::string();
        switch (sLine[0]) {
        case 'L': handles.push_back(PACLoader::LoadPAC(sPath.c_str())); break;
        case 'R':
            if (!handles.empty()) {
                int iHandle = handles.front();
                handles.pop_front();
                (void)PACLoader::GetPACMount(iHandle);
                PACLoader::ReleasePAC(iHandle);
            }
            break;
        case 'C': PACLoader::LoadCustomPac(sPath.c_str()); break;
        case 'U': PACLoader::UnloadCustomPac(sPath.c_str()); break;
        case 'P': PACLoader::Update(); break;
        case 'E': (void)PACLoader::Exists(sPath.c_str()); break;
        case 'F': (void)pFiles->Exists(Brenmor::Core::VirtualPath(sPath)); break;
        default: (void)PACLoader::IsCustomPacLoaded(sPath.c_str()); break;
        }
    }
    PACLoader::Update();
    (void)PACLoader::GetPendingCustomPacCount();
    PACLoader::Reset();
    return 0;
}
