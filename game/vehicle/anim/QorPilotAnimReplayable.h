#pragma once
// One recorded frame of the driver's animation: the steering the turn animations follow and
// whether the handbrake arm is out. File form: steering as a 16-bit half, handbrake byte.
#include <cstdint>

#include "platform/files/VirtualFile.h"
#include "platform/math/Half.h"

struct QorPilotAnimReplayable {
    Brenmor::Math::Half m_hSteering = 0; // -1..1, binary16
    uint8_t m_uHandbrake = 0;            // 1 while the handbrake is on

    // The default interpolation blends the steering only, each step rounded to a half; the
    // handbrake is the left operand's.
    QorPilotAnimReplayable operator+(const QorPilotAnimReplayable& o) const { return With(Steering() + o.Steering()); }
    QorPilotAnimReplayable operator-(const QorPilotAnimReplayable& o) const { return With(Steering() - o.Steering()); }
    QorPilotAnimReplayable operator*(float f) const { return With(Steering() * f); }
    bool operator==(const QorPilotAnimReplayable&) const = default;

    float Steering() const { return Brenmor::Math::HalfToFloat(m_hSteering); }

    int Read(Brenmor::Core::VirtualFile& file)
    {
        QorPilotAnimReplayable read;
        int iStatus;
        if ((iStatus = file.Read(read.m_hSteering)) != 0 || (iStatus = file.Read(read.m_uHandbrake)) != 0)
            return iStatus;
        *this = read;
        return 0;
    }
    int Write(Brenmor::Core::VirtualFile& file) const
    {
        if (int iStatus = file.Write(m_hSteering))
            return iStatus;
        return file.Write(m_uHandbrake);
    }

private:
    QorPilotAnimReplayable With(float fSteering) const
    {
        QorPilotAnimReplayable r = *this;
        r.m_hSteering = Brenmor::Math::FloatToHalf(fSteering);
        return r;
    }
};
