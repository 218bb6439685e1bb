// The skid marks' fade walks the runs of set bits of the active set, quad after quad. Over a
// long slide of strips laid with changing strength, fade time and frame time (so quads die
// at different times and leave holes in the runs), every frame's fade must leave each quad's
// alpha, its flag and the set exactly as the fade that visited the set bit after bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/object/Actor.h"
#include "runtime/racing/vehicle/Va2CarRig.h"
#include "runtime/racing/vehicle/Va2Vehicle.h"
#include "runtime/racing/wheel/Va2PhysicWheel.h"
#include "runtime/racing/wheel/Va2SkidMarks.h"

using namespace Brenmor;
using Math::Vector3;
using Va2Test::CarRig;

namespace {

// The fade as it was: every set bit on its own, lowest first.
void FadeBitAfterBit(std::vector<Va2SkidMarkQuad>& quads, std::vector<uint64_t>& bits, float dt)
{
    for (size_t w = 0; w < bits.size() && dt > 0.f; ++w) {
        for (uint64_t uBits = bits[w]; uBits != 0; uBits &= uBits - 1) {
            const int b = std::countr_zero(uBits);
            Va2SkidMarkQuad& quad = quads[w * 64 + static_cast<size_t>(b)];
            quad.m_fAlpha -= dt * quad.m_fFadeRate;
            if (!(quad.m_fAlpha > 0.f)) {
                quad.m_bActive = false;
                bits[w] &= ~(uint64_t{1} << b);
            }
        }
    }
}

} // namespace

TEST(Va2SkidMarksFade, EveryFrameFadesThePoolAsTheBitAfterBitFade)
{
    const float afFadeTimes[] = {0.6f, 8.f, 20.f, 0.f}; // 0: gone at the next frame that runs
    const float afFrameTimes[] = {1.f / 60.f, 1.f / 30.f, 0.f, 0.1f, 0.0123f};
    for (const int iPoolSize : {1, 63, 64, 65, 200}) {
        SCOPED_TRACE("pool of " + std::to_string(iPoolSize));
        CarRig rig;
        Va2Vehicle* pVehicle = CarRig::Add<Va2Vehicle>(*rig.m_pCar);
        pVehicle->m_pVehicleSDK = rig.m_pVehicleSDK;
        GameServices::CreationDesc desc;
        Va2SkidMarks& marks = *CarRig::Add<Va2SkidMarks>(*rig.m_apWheelActors[0]);
        marks.SetPoolSize(iPoolSize);
        marks.SetQuadLength(0.2f);
        marks.SetQuadWidth(0.1f);
        ASSERT_EQ(marks.PostObjectInit(desc), 0);
        ASSERT_EQ(marks.Start(QorTest::EditModeScope::Context()), 0);
        rig.m_apWheels[0]->m_stepResults.isInAir = false;
        const size_t uWords = (static_cast<size_t>(iPoolSize) + 63) / 64;
        std::srand(static_cast<unsigned>(iPoolSize) * 7u + 1u);
        float fY = 0.f;
        bool bWordFull = false; // some word of the set had all its quads active at once
        bool bHole = false;     // some word had a quad gone out between two active ones
        for (int iFrame = 0; iFrame < 3000 && !HasFatalFailure(); ++iFrame) {
            if (iFrame % 97 == 0)
                marks.m_fFadeOutTime = afFadeTimes[std::rand() % 4];
            const float dt = afFrameTimes[std::rand() % 5];
            std::vector<Va2SkidMarkQuad> quads(marks.m_pQuads.get(), marks.m_pQuads.get() + iPoolSize);
            std::vector<uint64_t> bits(marks.m_pActiveBits.get(), marks.m_pActiveBits.get() + uWords);
            FadeBitAfterBit(quads, bits, dt);
            marks.FadeQuads(dt);
            for (int i = 0; i < iPoolSize; ++i) {
                const Va2SkidMarkQuad& q = marks.m_pQuads[static_cast<size_t>(i)];
                ASSERT_EQ(std::bit_cast<uint32_t>(q.m_fAlpha), std::bit_cast<uint32_t>(quads[i].m_fAlpha))
                    << "frame " << iFrame << " quad " << i;
                ASSERT_EQ(q.m_bActive, quads[i].m_bActive) << "frame " << iFrame << " quad " << i;
            }
            for (size_t w = 0; w < uWords; ++w) {
                ASSERT_EQ(marks.m_pActiveBits[w], bits[w]) << "frame " << iFrame << " word " << w;
                const int iInWord = std::min(64, iPoolSize - static_cast<int>(w) * 64);
                bWordFull |= std::popcount(bits[w]) == iInWord;
                if (bits[w] != 0)
                    bHole |= std::popcount(bits[w]) < 64 - std::countl_zero(bits[w]) - std::countr_zero(bits[w]);
            }
            // This frame's mark, laid without a second fade: a strength that changes from
            // frame to frame, and now and then none, so the strip breaks.
            const int iRoll = std::rand() % 10;
            fY -= 0.1f + 0.03f * static_cast<float>(std::rand() % 10);
            marks.m_fForwardSpeed = 20.f;
            marks.m_fLateralSlip = iRoll < 2 ? 0.f : 0.3f + 0.05f * static_cast<float>(std::rand() % 20);
            marks.m_vContactNormal = Vector3(0.f, 0.f, 1.f);
            marks.m_vContactPoint = Vector3(0.f, fY, 0.f);
            marks.Step(0.f);
        }
        // Whole words were walked as one run at some point, not only short runs.
        EXPECT_TRUE(bWordFull);
        EXPECT_TRUE(bHole || iPoolSize == 1);
        marks.Stop(QorTest::EditModeScope::Context());
    }
}
