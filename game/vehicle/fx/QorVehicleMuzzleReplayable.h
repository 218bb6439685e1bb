#pragma once
// One recorded frame of the exhaust flames: the gear, which gear changes trigger a flame,
// and the car's speed. File form: gear byte, triggers byte, speed as a 16-bit half.
#include "platform/files/VirtualFile.h"
#include "platform/math/Half.h"

#include <cstdint>

struct QorVehicleMuzzleReplayable {
    uint8_t m_uGear = 0;          // 0 reverse, 1 neutral, 2 first, ...
    uint8_t m_uTriggers = 0;      // bit 0: flame when the gear goes up, bit 1: when it goes down
    Brenmor::Math::Half m_hSpeed = 0; // km/h, binary16

    // The default interpolation blends the speed only; gear and triggers are the left operand's.
    QorVehicleMuzzleReplayable operator+(const QorVehicleMuzzleReplayable& o) const
    {
        return WithSpeed(Speed() + o.Speed());
    }
    QorVehicleMuzzleReplayable operator-(const QorVehicleMuzzleReplayable& o) const
    {
        return WithSpeed(Speed() - o.Speed());
    }
    QorVehicleMuzzleReplayable operator*(float f) const { return WithSpeed(Speed() * f); }
    bool operator==(const QorVehicleMuzzleReplayable&) const = default;

    float Speed() const { return Brenmor::Math::HalfToFloat(m_hSpeed); }

    int Read(Brenmor::Core::VirtualFile& file)
    {
        QorVehicleMuzzleReplayable read;
        int iStatus;
        if ((iStatus = file.Read(read.m_uGear)) != 0 || (iStatus = file.Read(read.m_uTriggers)) != 0 ||
            (iStatus = file.Read(read.m_hSpeed)) != 0)
            return iStatus;
        *this = read;
        return 0;
    }
    int Write(Brenmor::Core::VirtualFile& file) const
    {
        int iStatus;
        if ((iStatus = file.Write(m_uGear)) != 0 || (iStatus = file.Write(m_uTriggers)) != 0)
            return iStatus;
        return file.Write(m_hSpeed);
    }

private:
    QorVehicleMuzzleReplayable WithSpeed(float fSpeed) const
    {
        QorVehicleMuzzleReplayable r = *this;
        r.m_hSpeed = Brenmor::Math::FloatToHalf(fSpeed);
        return r;
    }
};
