#pragma once
// The save record: everything the game keeps from one run to the next, saved as one
// little-endian block of exactly 5,078,860 bytes written and read field by field. Each
// subsystem reads and writes its own fields; the profile resets, saves and loads it.
#include <array>
#include <cstdint>
#include <vector>

#include "game/career/QorCareerData.h"
#include "game/profile/QorCarSetup.h"
#include "game/profile/QorPlayerStats.h"

// One input binding of the options block: 12 bytes, the first 4 reserved.
struct QorBindingCell {
    uint32_t m_uDeviceFamily = 0; // EnumDeviceFamily value, 0 = none
    int32_t m_iBinding = -1;      // control code, -1 = unbound
};

// The options block: bindings, input tuning, HUD, cameras and volumes (968 bytes).
struct QorProfileOptions {
    static constexpr int kBindingCount = 66;  // keyboard, pad, wheel x 22 actions
    static constexpr int kTuningSlots = 12;
    enum Device : int { eKeyboard = 0, ePad = 1, eWheel = 2, eDeviceCount = 3 };
    // Tuning slots of a device page; a slot the page does not use holds -1.
    enum TuningSlot : int {
        eAccSensitivity = 0, eAccDeadZone = 1, eBrakeSensitivity = 2, eBrakeDeadZone = 3,
        eSteerSensitivity = 4, eSteerDeadZone = 5, eVibrationLevel = 8, eForceFeedbackLevel = 9,
        eForceFeedbackVibration = 10, eWheelRotation = 11,
    };
    static constexpr uint32_t kAllHudElements = 63;

    std::array<QorBindingCell, kBindingCount> m_aBindings{};
    std::array<std::array<float, kTuningSlots>, eDeviceCount> m_afTuning{}; // per device page
    uint32_t m_uHudMask = kAllHudElements;    // bit i shows QorHudOptionItem i
    std::array<int32_t, 2> m_aiCameraDistance{2, 2}; // QorCameraDistance values 0..4
    std::array<int32_t, 5> m_aiVolumes{100, 100, 100, 100, 100}; // percent, QorVolumeOption order
};

class QorSaveRecord {
public:
    static constexpr uint32_t kByteSize = 5078860;
    static constexpr uint32_t kVersion = 18;
    static constexpr uint32_t kCareerOffset = 20;
    static constexpr uint32_t kSeasonOffset = 440400;
    static constexpr uint32_t kOptionsOffset = 5077888;
    static constexpr uint32_t kEndMarkerOffset = 5078856;
    static constexpr uint32_t kPictureCacheIndexBytes = 1088;
    static constexpr uint32_t kPictureCacheDataBytes = 4194304;
    static constexpr int kRallyCount = 13;
    static constexpr int kBestTimeColumns = 7;  // specials 0..5, rally total
    static constexpr int kSlotCount = 6;        // saved setups
    static constexpr int kSlotNameUnits = 15;   // at most 14 characters and a 0 unit
    static constexpr int kVoiceOverCount = 13;
    static constexpr int kProgressBytes = 65;   // 13 rallies x 5

    QorSaveRecord();

    // Appends exactly kByteSize bytes.
    void Write(std::vector<uint8_t>& out) const;
    // Checks the size, then the markers and the version, then reads every field. Any
    // result but Ok leaves the record unspecified: parse into a record of your own.
    // DamagedField: a field's bytes hold what it cannot (a damage record of 17 parts).
    enum class ParseResult { Ok, WrongSize, WrongStartMarker, WrongVersion, WrongEndMarker, DamagedField };
    ParseResult Parse(const uint8_t* pData, size_t uSize);

    std::array<uint8_t, 4> m_auStartMarker{'Q', 'O', 'R', 'S'};
    uint32_t m_uVersion = kVersion;
    // Last race selection.
    uint8_t m_uRally = 0;                 // position in the race manager's rallies
    uint8_t m_uSpecial = 0;               // special stage of that rally
    uint8_t m_uTimeOfDay = 0;             // QorTimeofDay value
    uint8_t m_uWeather = 0;               // QorWeather value
    uint32_t m_uTeam = 0;                 // position in the team factory
    // Last hot-seat stage: rally, special, QorTimeofDay value, QorWeather value (0 after a reset).
    std::array<uint8_t, 4> m_auHotSeatStage{};
    QorCareerData m_Career;               // record of MODE_CAREER
    QorCareerData m_Season;               // record of MODE_SEASON
    std::array<uint32_t, 8> m_auHotSeatPlayers{}; // per seat, copied by the hot-seat menu
    uint8_t m_uHotSeatMask = 0;           // bit n: seat n in use
    std::array<uint8_t, kRallyCount> m_auSeasonRallies{255}; // rally positions, 255 ends the list
    uint8_t m_uDrivingStyle = 1;          // QorDrivingStyle value
    QorDrivingAidBlock m_CustomAids{};    // used with the Custom style
    uint8_t m_uInputFamily = 4;           // preferred input device family
    uint8_t m_uParLevel = 1;              // QorParLevel value
    int32_t m_iPaceNoteDistance = 2;      // 0..4
    uint8_t m_uUnreadFlag = 1;            // kept for the record layout; nothing reads it
    QorCarSetup m_CurrentSetup;
    std::array<QorCarSetup, 3> m_aTyreSetups; // per QorTyreType
    uint8_t m_uSelectedSlot = 0;
    std::array<QorCarSetup, kSlotCount> m_aSlots;
    std::array<std::array<char16_t, kSlotNameUnits>, kSlotCount> m_aacSlotNames{};
    std::array<uint8_t, kSlotCount> m_auSlotNumbers{}; // used in default slot names
    uint32_t m_uProfileNumber = 0;        // random, sent with analytics events
    int32_t m_iCameraView = 0;            // QorGameCameraViewId value
    uint32_t m_uLessonBits = 0;           // rally-school lesson completion, 1 bit per lesson
    uint8_t m_uLessonsUnlocked = 0;       // 255 = all unlocked
    uint8_t m_uRepairInfoShown = 0;
    uint8_t m_uSchoolPromptShown = 0;
    uint8_t m_uQuickRallyPromptShown = 0;
    std::array<uint8_t, kVoiceOverCount> m_auVoiceOverPlayed{};
    uint32_t m_uOnlineRaceCounter = 0;    // copy of the game-engine object's
    std::array<uint8_t, kProgressBytes> m_auRallyProgress{}; // copy of the game-engine object's
    QorPlayerStats m_Stats;               // copy of the game-engine object's
    // The event picture cache (QorEventImageCache is its view): entries in use 0..8, the
    // eight 136-byte entries, the 4 MiB data area.
    int32_t m_iPictureCacheCount = 0;
    std::array<uint8_t, kPictureCacheIndexBytes> m_auPictureCacheIndex{};
    std::vector<uint8_t> m_auPictureCacheData; // kPictureCacheDataBytes
    uint8_t m_uReserved = 0;
    std::array<std::array<uint32_t, kBestTimeColumns>, kRallyCount> m_auBestTimes{}; // ms, 0 = none
    QorProfileOptions m_Options;
    std::array<uint8_t, 4> m_auEndMarker{'Q', 'O', 'R', 'E'};
};
