// The race manager's game-data side that reaches outside the factories: the country stickers
// of the loading rally and the car-setup context.
#include "game/race/QorRaceManager.h"

#include <cstdio>

#include "game/app/QorGameEngine.h"
#include "game/career/QorCareerData.h"
#include "game/career/QorCareerManager.h"
#include "game/enums/QorEnumerations.h"
#include "game/vehicle/QorLiveryManager.h"
#include "platform/core/Log.h"
#include "platform/engine/GameEngine.h"
#include "platform/files/FileSystemController.h"

namespace {

// As a level starts loading, five textures for its rally's country are loaded and handed to the
// livery manager in one set. Separately, a snapshot of game mode and career mentality is built
// with a lookup into the car parameters; ApplySetupLevels uses it to turn setup levels into slider
// values. A sticker that cannot be loaded stays null and does not change the level load's result.
constexpr const char* kCountryStickerPath = "DATA:/GUI_QOR5/TEXTURES/INGAME/RALLIES/%s";

// The career team's mentality: the chief mechanic's; Balanced when the record has none.
int GetCareerTeamMentality()
{
    const QorCareerData* pRecord = g_pQorCareerManager ? g_pQorCareerManager->GetActiveRecord() : nullptr;
    const int eMentality = pRecord ? pRecord->m_Contract.m_ChiefMechanic.m_uMentality : QorCareerPerson::kUnset;
    // Only the upper bound is tested, so the fallback relies on kUnset lying above Reliable.
    return eMentality <= QorMentality::Reliable ? eMentality : static_cast<int>(QorMentality::Balanced);
}

} // namespace

QorSetupContext QorRaceManager::GetSetupContext() const
{
    QorSetupContext context;
    context.iGameMode = m_GameMode;
    context.iMentality = GetCareerTeamMentality();
    // The lambda holds this manager's pointer, so the context must not outlive the manager. When
    // it returns false, fTuning is left untouched.
    context.fnGetTuningValue = [this](int iEntry, int iMentality, float& fTuning) {
        // A negative entry is stopped before the cast, which would turn -1 into 4294967295.
        const CarParameter* pParameter =
            iEntry >= 0 ? m_CarParameterFactory.GetElementAt(static_cast<uint32_t>(iEntry)) : nullptr;
        if (!pParameter || iMentality < QorMentality::Aggressive || iMentality > QorMentality::Reliable)
            return false;
        fTuning = pParameter->m_afMentality[iMentality];
        return true;
    };
    return context;
}

int QorRaceManager::OnBeginLevelLoad(Brenmor::Game::GameContext* pContext)
{
    const int iResult = Va2RaceManager::OnBeginLevelLoad(pContext);
    // Array index ties each suffix to a side of the car; the assignments below rely on the order
    // front, left, right, top, back.
    for (size_t i = 0; i < m_apCountryStickers.size(); ++i)
        m_apCountryStickers[i] = LoadCountrySticker(kCountryStickerSuffixes[i]);
    if (QorLiveryManager* pLiveries = g_pQorGameEngine ? g_pQorGameEngine->GetLiveryManager() : nullptr) {
        QorRallyStickerTextures stickers;
        stickers.pFront = m_apCountryStickers[0];
        stickers.pLeft = m_apCountryStickers[1];
        stickers.pRight = m_apCountryStickers[2];
        stickers.pTop = m_apCountryStickers[3];
        stickers.pBack = m_apCountryStickers[4];
        pLiveries->SetRallyStickerTextures(stickers);
    }
    return iResult;
}

Brenmor::Graphics::TexturePtr QorRaceManager::LoadCountrySticker(const char* pSuffix) const
{
    const Brenmor::Game::GameEngine* pEngine = Brenmor::Game::GameEngine::s_pInstance;
    const RallyData* pRally = pEngine ? GetRallyDataByName(pEngine->GetLevelPath()) : nullptr;
    // A level that is no rally, such as a menu, ends here without a warning.
    if (!pRally)
        return nullptr;
    char acName[64];
    std::snprintf(acName, sizeof(acName), "%s%s.PTX", QorNationality(pRally->m_eCountry).GetName(),
                  pSuffix ? pSuffix : "");
    // The folder takes 39 characters and the name at most 63, so 103 bytes with the terminator
    // fit.
    char acPath[160];
    std::snprintf(acPath, sizeof(acPath), kCountryStickerPath, acName);

    Brenmor::Graphics::TexturePtr pTexture;
    // a missing sticker is usual for a new rally: asked only when the file is there, so it
    // costs one warning and no resource error
    const bool bExists = Brenmor::Core::FileSystemController::GetInstance()->Exists(Brenmor::Core::VirtualPath(acPath));
    // Load reports success as 0, but a null texture still counts as a failure.
    if (!bExists || Brenmor::Graphics::GetTextureManager()->Load(acPath, pTexture) != 0 || !pTexture) {
        QMU_LOG_FN(Brenmor::Core::LOG_WARNING, 0, "QorRaceManager::LoadCountrySticker", "Error loading country sticker %s",
                   acPath);
        return nullptr;
    }
    return pTexture;
}
