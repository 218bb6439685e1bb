#pragma once
// The signed contract of a career record: the team, its morale, the car between two
// stages and the two team members who travel with the player.
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "game/vehicle/wear/QorWearAndTearState.h"
#include "runtime/racing/vehicle/Va2BreakablesDamageRecord.h"

class QorByteReader;
class QorByteWriter;
class TeamData;

namespace Brenmor::GameServices {
class Actor;
}

// A generated team member (co-driver or chief mechanic), 6 bytes.
struct QorCareerPerson {
    static constexpr uint8_t kUnset = 255;

    uint8_t m_uFirstNameIndex = kUnset; // below 15 for a woman, below 50 for a man
    uint8_t m_uLastNameIndex = kUnset;  // below 50
    uint8_t m_uNationality = kUnset;    // QorNationality value, below 80
    uint8_t m_uIsWoman = 0;
    uint8_t m_uMentality = kUnset;      // QorMentality value 0..2
    uint8_t m_uSkill = kUnset;          // QorSkillLevel value 0..2

    // The bytes 255, 255, 255, 0, 255, 255.
    void Unset() { *this = QorCareerPerson(); }
    // Every index within its range.
    bool IsValid() const;
    // A new team member of a championship (QorChampionships value): names, a country (never
    // a region), a mentality and a skill by championship (QOR experienced or expert, QOR2
    // novice or experienced, JQOR and any other value novice), each drawn from the engine's
    // random source.
    static QorCareerPerson Generate(int eChampionship, bool bWoman);
    // The person's names from the game's name lists ("F_NAME_<n>", "F_NAME_<n>_F" for a
    // woman, "L_NAME_<n>"), and both with a space between them.
    std::u16string GetFirstName() const;
    std::u16string GetLastName() const;
    std::u16string GetFullName() const;

    template <class Stream, class Person>
    static void Transfer(Stream& s, Person& person)
    {
        s.U8(person.m_uFirstNameIndex);
        s.U8(person.m_uLastNameIndex);
        s.U8(person.m_uNationality);
        s.U8(person.m_uIsWoman);
        s.U8(person.m_uMentality);
        s.U8(person.m_uSkill);
    }
};

// The contract car between two stages, 2,708 bytes.
struct QorCareerCarState {
    static constexpr uint8_t kNoCar = 255;
    static constexpr int kBreakablesBytes = 2500; // the damage record and 3 bytes of padding
    static constexpr int kPartCount = 8; // QorRepairType order

    uint8_t m_uCarIndex = kNoCar;                          // position in the car factory
    Va2BreakablesDamageState m_Breakables;                 // the breakable parts between two stages
    QorWearAndTearState m_Wear;                            // the mechanical parts' wear between two stages
    float m_fDamageRatio = 0.f;                            // 0..1, body damage
    float m_fDirtRatio = 0.f;                              // 0..1
    std::array<float, kPartCount> m_afPartDamages{};       // 0..1 per repair type
    std::array<float, kPartCount> m_afStartPartDamages{};  // 0..1, copy taken when a stage starts

    QorCareerCarState() { Reset(); }
    // No car, ratios 0, breakables undamaged, wear unset, damages 0.
    void Reset();

    // After a stage: the car's breakable parts, its damage and dirt ratios and its
    // mechanical wear; nothing without an actor, a missing component's part is left as it was.
    void CaptureFromVehicle(const Brenmor::GameServices::Actor* pActor);
    // Before a stage, after the car's start: the ratios (at most 1), the breakable parts
    // (the side life ratios follow) and the mechanical wear go on the car; nothing without
    // an actor.
    void ApplyToVehicle(Brenmor::GameServices::Actor* pActor) const;
    // The mechanical wear alone, taken from the car's wear manager and given back to the
    // next stage's (nothing without an actor or a wear manager).
    void CaptureWear(const Brenmor::GameServices::Actor* pActor);
    void RestoreWear(Brenmor::GameServices::Actor* pActor) const;
    // The eight part damages (0 intact .. 1 broken) from what was captured: each mechanical
    // repair type the mean wear of its parts; the bodywork what the breakable parts lost
    // (1 - their health), or the body's damage ratio for a car without breakable parts.
    void UpdatePartDamages();
    // Any of the eight part damages above 0.
    bool HasPartDamage() const;
    // The damages the stage starts with (the morale compares the stage's end with them).
    void BackupPartDamages();
    // The eight part damages go back into the saved wear: each repair type's parts are
    // lowered to its damage (a part is never worn further by it), so the next stage's car
    // drives its repaired parts as repaired.
    void ApplyPartDamagesToWear();
    // The bodywork's repair at the service park: the share x (0..1; not above 0 counts as 0)
    // of the breakable parts is mended, the most damaged first, the car is washed, and the
    // body's damage ratio comes down to the bodywork damage left (unrepaired bodywork keeps
    // its damage).
    void SetRepairLevel(float x);

    // Full repair (between rallies, before a season's special): breakables mended, both
    // ratios, the part damages and the saved wear of every part 0. The start-of-stage copy
    // of the damages stays.
    void ResetDamages();
    // Between two specials of one leg: the breakables get their life back (no part goes
    // back to an earlier state) and the car loses 0.1 of its dirt (at least 0).
    void RecoverBetweenSpecials();

    // The saved wear, as the save file holds it. A record whose wear or repair type is out
    // of range is refused (logged) and marks the stream damaged, so its save is refused whole.
    static void TransferWear(QorByteWriter& s, const QorWearAndTearState& wear);
    static void TransferWear(QorByteReader& s, QorWearAndTearState& wear);

    // The damage record in its saved layout. Reading a record that holds more parts,
    // states or joints than it can refuses it (logged, the record unchanged) and marks the
    // stream damaged, so the save it came in is refused whole.
    static void TransferBreakables(QorByteWriter& s, const Va2BreakablesDamageState& record);
    static void TransferBreakables(QorByteReader& s, Va2BreakablesDamageState& record);

    template <class Stream, class State>
    static void Transfer(Stream& s, State& state)
    {
        s.U8(state.m_uCarIndex);
        s.Pad(3);
        TransferBreakables(s, state.m_Breakables);
        s.Pad(4); // reserved word: an object header in memory, no data
        TransferWear(s, state.m_Wear);
        s.F32(state.m_fDamageRatio);
        s.F32(state.m_fDirtRatio);
        for (auto& f : state.m_afPartDamages)
            s.F32(f);
        for (auto& f : state.m_afStartPartDamages)
            s.F32(f);
    }
};

// The signed contract, 2,724 bytes.
struct QorContractTeam {
    static constexpr uint8_t kNoTeam = 255;

    uint8_t m_uTeamIndex = kNoTeam;  // position in the team factory
    int8_t m_iLastMoraleGain = 0;    // gain of the last stage
    uint8_t m_uMorale = 0;           // 0..100
    QorCareerCarState m_CarState;
    QorCareerPerson m_CoDriver;
    QorCareerPerson m_ChiefMechanic; // its mentality is the team mentality

    // Team 255, gain and morale 0, car state reset, both persons unset.
    void Empty();
    // A team and a car of the game data, and two valid persons.
    bool IsValid() const;
    // A fresh contract with a team of the team list: its index (255 when not in the list),
    // morale 70, its car's index (255 when not in the car list), a generated co-driver of
    // the gender the active record's player chose and a chief mechanic of either gender.
    void InitFromTeam(const TeamData& team);
    // The morale after a special: morale + iGain kept within 0..100; the gain is kept as the
    // last gain (within a signed byte) and logged.
    void GainTeamMorale(int iGain);

    template <class Stream, class Contract>
    static void Transfer(Stream& s, Contract& contract)
    {
        s.U8(contract.m_uTeamIndex);
        s.I8(contract.m_iLastMoraleGain);
        s.U8(contract.m_uMorale);
        s.Pad(1);
        QorCareerCarState::Transfer(s, contract.m_CarState);
        QorCareerPerson::Transfer(s, contract.m_CoDriver);
        QorCareerPerson::Transfer(s, contract.m_ChiefMechanic);
    }
};

// The contract car of the active career or season record; null outside those modes or
// without a record. The race hands it the player's car's wear when a stage ends and gives
// it back when the next stage's car is on the start line.
QorCareerCarState* QorGetCareerCarState();
