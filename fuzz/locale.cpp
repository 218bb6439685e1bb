// Localisation tables (.PLOC text): the bytes are read as a table with the game's id table
// set, through the file system as the game loads it, and every key the table defines is
// looked up by key and by id.
#include <string>

#include "FuzzSupport.h"
#include "game/locale/QorLocalisationIds.h"
#include "platform/files/FileSystemController.h"
#include "platform/locale/LocaleManager.h"

using Brenmor::Core::LocaleManager;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    Brenmor::Core::FileSystemController::GetInstance()->SetDataRoot(FuzzSupport::ScratchDir());
    LocaleManager::GetInstance()->SetStringIds(QorGetLocalisationIds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    LocaleManager* pLocale = LocaleManager::GetInstance();
    FuzzSupport::WriteScratchFile("LOCALISATION/LOCALISATION_FZ.PLOC", pData, uSize);
    pLocale->LoadText("DATA:/LOCALISATION/LOCALISATION_%LOCALE%.PLOC", "FZ", true);
    // a second table over the first, as a patch file is loaded over the base one
    pLocale->ParseText(std::string(reinterpret_cast<const char*>(pData), uSize), "fuzz_patch.ploc", false);

    // the keys are the words before '=' at line starts; look each one up both ways
    const std::string sText(reinterpret_cast<const char*>(pData), uSize);
    size_t uLine = 0;
    for (int iLookups = 0; uLine < sText.size() && iLookups < 64; ++iLookups) {
        const size_t uEnd = std::min(sText.find('\n', uLine), sText.size());
        const size_t uEqual = sText.find('=', uLine);
        if (uEqual < uEnd) {
            const std::string sKey = sText.substr(uLine, uEqual - uLine);
            (void)pLocale->GetString16(sKey.c_str());
            (void)pLocale->GetString(sKey.c_str());
            const int iId = pLocale->GetLocaId(sKey.c_str());
            (void)pLocale->GetString16(iId);
            (void)pLocale->HasText(sKey.c_str());
        }
        uLine = uEnd + 1;
    }
    (void)pLocale->GetString16(0);
    (void)pLocale->GetString(static_cast<int>(kQorLocalisationIdCount) - 1);
    return 0;
}
