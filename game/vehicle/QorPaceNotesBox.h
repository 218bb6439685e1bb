#pragma once
// An invisible actor that runs ahead of a car on the stage's racing line, so the stage's
// pace-note triggers fire for the player before the car reaches a note's place: further
// ahead the faster the car goes. Every car has one; only the player's is heard. It never
// moves back along the line until the car respawns or restarts from a checkpoint.
#include <cstdint>
#include <string>

namespace Brenmor::GameServices {
class Actor;
class CatmullSpline;
} // namespace Brenmor::GameServices
class QorVehicle;

class QorPaceNotesBox {
public:
    static constexpr int kLevelCount = 5;
    static constexpr size_t kMaxNameLength = 63; // characters of the box actor's name
    static constexpr int kTriggeringType = 2;     // the box's trigger source: enters triggers like a car

    // How far ahead the box may run at one pace-note distance level of the player.
    struct LookAhead {
        float fDistance;             // m along the racing line, >= 0
        float fFullDistanceSpeedRatio; // share of the car's top speed from which the whole distance is used, 0..1
    };

    QorPaceNotesBox();

    // Makes the box actor under "Main" for the car; 0x10000 without a car.
    int Start(QorVehicle* pOwner);
    // Places the box ahead of the car on its racing line; always 0.
    int Update();
    // Takes the box actor away (the car stops).
    void Destroy();

    // Distance along the line the box goes to for a car at fCarDistance (m) driving at
    // fSpeedKmh, with the level's look-ahead and the car's top speed (km/h); both speeds
    // count in whole km/h.
    static float ComputeTargetDistance(float fCarDistance, float fSpeedKmh, float fTopSpeedKmh,
                                       const LookAhead& lookAhead);
    // The look-ahead of a pace-note distance level; a level outside 0-4 runs no distance ahead.
    LookAhead GetLookAhead(int iLevel) const;
    // "PaceNotesBox_<player name>", cut to kMaxNameLength characters.
    static std::string MakeActorName(const std::u16string& sPlayerName);

    QorVehicle* m_pOwner = nullptr;
    Brenmor::GameServices::Actor* m_pBoxActor = nullptr;
    LookAhead m_aLookAhead[kLevelCount];
    // Lets the box follow the car back (a respawn, a restart): a new pass along the stage,
    // whose notes are called again.
    void Restart()
    {
        m_fLastDistance = -1.f;
        ++m_uRestarts;
    }

    // m along the racing line where the last update left the box; -1 lets it follow the car back.
    float m_fLastDistance = -1.f;
    uint32_t m_uRestarts = 0; // Restart calls: which pass along the stage the car is on
};
