// What the cars' visual effects send out over the quick stage with eight AI cars, frame by
// frame: every pooled particle instance (running, starts, where and under which car it runs,
// the attributes and the culling shape it was given). The effects never touch the motion, so
// the motion digest cannot see them: this drive's hash, taken with the rules as they were
// first written, holds them to sending exactly the same, bit for bit, however they are sped
// up. Eight cars share the pool's few instances, so the run also covers the starts a busy
// pool refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "game/race/QorRace.h"
#include "game/vehicle/QorVehicle.h"
#include "game/vehicle/QorVehicleShaders.h"
#include "game/vehicle/lights/QorVehicleOpticsController.h"
#include "game/vehicle/fx/QorVehicleFxPool.h"
#include "game/vehicle/fx/QorVehicleSurfaceFx.h"
#include "platform/engine/GameEngine.h"
#include "platform/object/Actor.h"
#include "platform/object/BaseObject.h"
#include "platform/render/ParticleEffects.h"
#include "support/RunGame.h"
#include "support/StageRace.h"

using namespace Brenmor;

namespace {

const std::string kData = std::string(QOR_SOURCE_DIR) + "/data";
constexpr int kFrames = 60 * 300;

// FNV-1a over the values' bytes.
struct Hash {
    uint64_t uValue = 0xcbf29ce484222325ull;
    void Bytes(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            uValue = (uValue ^ b[i]) * 0x100000001b3ull;
    }
    void Int(int64_t i) { Bytes(&i, sizeof i); }
    void Float(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        Bytes(&u, sizeof u);
    }
    void Vec(const Math::Vector3& v)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void Vec(const Math::Vector4& v)
    {
        Float(v.x);
        Float(v.y);
        Float(v.z);
        Float(v.w);
    }
    void Matrix(const Math::Matrix34& m)
    {
        Vec(m.xAxis);
        Vec(m.yAxis);
        Vec(m.zAxis);
        Vec(m.translation);
    }
};

struct Seen {
    bool bFinished = false;
    int iRacingFrames = 0;
    int iCars = 0;
    int64_t iRunningInstanceFrames = 0; // running pool instances summed over the frames
    int iMaxRunning = 0;
    int iFullPoolFrames = 0;            // frames with a loose-ground effect's every instance running
    Hash particles;
    Hash lamps;     // every lamp's state and every unit's levels
    Hash materials; // the body's dirt coat on each effect group's materials
    int iLampsOnFrames = 0;
    int iStopLampFrames = 0; // frames with a car's stop lamps lit
};
Seen g_seen;

// The car whose scene node the instance hangs under: its place in the vehicle list, -1 for
// no parent, -2 for a node of no car.
int CarIndexOf(const Graphics::GraphNode* pParent)
{
    if (!pParent)
        return -1;
    int i = 0;
    for (Va2Vehicle* pVehicle : Va2Vehicle::GetVehicleList()) {
        if (pVehicle->GetOwner() && pVehicle->GetOwner()->GetNode() == pParent)
            return i;
        ++i;
    }
    return -2;
}

void HashInstance(Hash& h, const Graphics::HHParticleEffectInstance& instance)
{
    const bool bRunning = instance.Running();
    h.Int(bRunning);
    h.Int(instance.GetStartCount());
    if (!bRunning)
        return;
    h.Int(CarIndexOf(instance.GetParentNode()));
    h.Matrix(instance.GetStartMatrix());
    h.Matrix(instance.GetLocalMatrix());
    h.Int(instance.m_bEnabled);
    for (const char* pName : QorVehicleSurfaceFx::kAttributeNames) {
        const bool bHas = instance.HasAttribute(pName);
        h.Int(bHas);
        if (!bHas)
            continue;
        h.Vec(instance.GetAttributeVector(pName));
        h.Int(instance.GetAttributeBaseType(pName));
    }
    const bool bShape = instance.HasShape("InsideCulling");
    h.Int(bShape);
    if (bShape) {
        h.Vec(instance.GetShapeDimensions("InsideCulling"));
        h.Matrix(instance.GetShapeTransform("InsideCulling"));
        h.Int(instance.GetShapeTransformCount("InsideCulling"));
    }
}

template <class Group>
int HashLampGroup(Hash& h, const Group& group)
{
    int iOn = 0;
    for (bool b : group.m_abOn) {
        h.Int(b);
        iOn += b ? 1 : 0;
    }
    for (bool b : group.m_abEnabled)
        h.Int(b);
    for (const auto& unit : group.m_units)
        for (int c = 0; c < unit.kChannelCount; ++c)
            for (int s = 0; s < 2; ++s)
                h.Float(unit.GetLevel(c, s));
    return iOn;
}

class FxOutputProbe : public Game::BaseObject {
public:
    int OnManage(Game::GameContext*) override
    {
        if (++m_iFrame > kFrames - 60)
            Game::GameEngine::s_pInstance->RequestQuit();
        QorRace* pRace = TestSupport::StageRace();
        const QorVehicleFxPool* pPool = QorVehicleFxPool::s_pInstance;
        if (!pRace || !pPool || !pPool->IsLoaded())
            return 0;
        if (pRace->GetState() == Va2Race::STATE_FINISHED)
            g_seen.bFinished = true;
        if (pRace->GetState() != Va2Race::STATE_RACING && pRace->GetState() != Va2Race::STATE_FINISHED)
            return 0;
        ++g_seen.iRacingFrames;
        g_seen.iCars = static_cast<int>(Va2Vehicle::GetVehicleList().size());

        Hash& h = g_seen.particles;
        h.Int(m_iFrame);
        int iRunning = 0;
        bool bFull = false;
        for (int iEffect = 0; iEffect < QorVehicleFxPoolEffect::kEffectCount; ++iEffect) {
            int iRunningHere = 0;
            const auto& vInstances = pPool->GetInstances(iEffect);
            for (const auto& pInstance : vInstances) {
                if (!pInstance) {
                    h.Int(-1);
                    continue;
                }
                HashInstance(h, *pInstance);
                iRunningHere += pInstance->Running() ? 1 : 0;
            }
            iRunning += iRunningHere;
            if (iEffect >= QorVehicleFxPoolEffect::GRAVEL_REAR_WHEEL_SMOKE &&
                iEffect <= QorVehicleFxPoolEffect::GRAVEL_FRONT_ROCKS && !vInstances.empty() &&
                iRunningHere == static_cast<int>(vInstances.size()))
                bFull = true;
        }
        int iLampsOn = 0;
        bool bStopLamps = false;
        for (Va2Vehicle* pVehicle : Va2Vehicle::GetVehicleList()) {
            GameServices::Actor* pActor = pVehicle->GetOwner();
            if (const auto* pOptics = GameServices::GetComponent<QorVehicleOpticsController>(pActor)) {
                iLampsOn += HashLampGroup(g_seen.lamps, pOptics->m_FrontLeft);
                iLampsOn += HashLampGroup(g_seen.lamps, pOptics->m_FrontRight);
                iLampsOn += HashLampGroup(g_seen.lamps, pOptics->m_RearLeft);
                iLampsOn += HashLampGroup(g_seen.lamps, pOptics->m_RearRight);
                iLampsOn += HashLampGroup(g_seen.lamps, pOptics->m_RearMid);
                bStopLamps = bStopLamps || pOptics->m_RearLeft.m_abOn[QorVehicleOpticsController::REAR_STOP];
            }
            static const StringId s_colorParam("ColorParam");
            if (const auto* pShaders = GameServices::GetComponent<QorVehicleShaders>(pActor))
                for (const QorEffectGroup& group : pShaders->m_effectGroups)
                    for (const auto& pMaterial : group.m_materials) {
                        Math::Vector4 v;
                        g_seen.materials.Int(pMaterial->GetDefinition().GetVector(s_colorParam, v));
                        g_seen.materials.Vec(v);
                    }
        }
        g_seen.iLampsOnFrames += iLampsOn > 0 ? 1 : 0;
        g_seen.iStopLampFrames += bStopLamps ? 1 : 0;
        g_seen.iRunningInstanceFrames += iRunning;
        g_seen.iMaxRunning = std::max(g_seen.iMaxRunning, iRunning);
        g_seen.iFullPoolFrames += bFull ? 1 : 0;
        return 0;
    }

private:
    int m_iFrame = 0;
};

class QorStageEightCarFxOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_seen = Seen();
        const std::string sScript = "QuickStage = {DriveOnly = true, AiDrive = true, AiCars = 7}\n"
                                    "dofile('" + kData + "/scripts/quick_stage.lua')\n";
        s_iResult = TestSupport::RunProbedScript<FxOutputProbe>("qor_stage_eight_car_fx", sScript, kFrames, &s_sLog);
    }
    static inline int s_iResult = -1;
    static inline std::string s_sLog;
};

} // namespace

TEST_F(QorStageEightCarFxOutput, TheEffectsSendWhatTheyAlwaysSent)
{
    ASSERT_EQ(s_iResult, 0) << s_sLog.substr(s_sLog.size() > 3000 ? s_sLog.size() - 3000 : 0);
    ASSERT_EQ(g_seen.iCars, 8);
    ASSERT_GT(g_seen.iRacingFrames, 10000);
    // the drive shows plenty, and the loose-ground effects run out of instances for a while
    EXPECT_GT(g_seen.iRunningInstanceFrames, int64_t(g_seen.iRacingFrames) * 4);
    EXPECT_GT(g_seen.iFullPoolFrames, 600);
    EXPECT_GT(g_seen.iLampsOnFrames, g_seen.iRacingFrames / 2);
    EXPECT_GT(g_seen.iStopLampFrames, 100) << "the cars brake now and then";
    EXPECT_LT(g_seen.iStopLampFrames, g_seen.iRacingFrames);
    // (taken again when the AI cars past the finish came to be held at the end of their line,
    // braking, where they were sent back to the road every big-jam period: the frames after
    // the finish changed, their brake lamps and dust with them; taken again when the AI's
    // steering came to be its drive value alone, unscaled: the AI cars take other lines; taken
    // again when a car put on its start pose before its drive is built came to be stopped
    // there, as it is once the drive is built: the cars leave the line from rest)
    EXPECT_EQ(g_seen.lamps.uValue, 0xdca7deb779a811e8ull) << std::hex << g_seen.lamps.uValue;
    EXPECT_EQ(g_seen.materials.uValue, 0x5b8500c45e658b51ull) << std::hex << g_seen.materials.uValue;
    EXPECT_EQ(g_seen.particles.uValue, 0x2e47f3b2528aeffeull) << std::hex << g_seen.particles.uValue << std::dec << " over "
                                               << g_seen.iRacingFrames << " frames, " << g_seen.iRunningInstanceFrames
                                               << " running instance-frames, " << g_seen.iFullPoolFrames
                                               << " full-pool frames, max " << g_seen.iMaxRunning << ", lamps on "
                                               << g_seen.iLampsOnFrames << ", stop lamps " << g_seen.iStopLampFrames;
}
