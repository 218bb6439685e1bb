/*
 * Copies the life, joints and current state of a car's breakable parts into a record, applies that
 * record to a car, repairs and scores it, and turns it into bytes and back. Capture sets uCount,
 * which limits GetHealth, RepairFraction and Recover, while Apply goes by the car's own part
 * count. The repairs change only the record, so they reach a car only through a later Apply. Write
 * and Read share one fixed layout, so an offset changed in one must change in the other.
 */
#include "runtime/racing/vehicle/Va2BreakablesDamageRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/Joint.h"
#include "runtime/racing/vehicle/Va2VehicleBreakables.h"

namespace {

// Takes the float's bits through memcpy and shifts them out low byte first, so the result does not
// depend on the host's byte order: 1.0f (0x3F800000) becomes 00 00 80 3F.
void PutFloat(uint8_t* p, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// The top byte is made unsigned before its shift, because from 0x80 upward a promoted int would
// overflow.
uint32_t GetU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

float GetFloat(const uint8_t* p)
{
    const uint32_t u = GetU32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Shares the full life equally among the joints: a maximum of 100 with 4 joints gives 25 each.
// With no joints the loop body, and so the division by zero, is never reached.
void RepairEntry(Va2BreakableStateDamage& e)
{
    e.fLife = e.fMaxLife;
    const int iJoints = std::min<int>(e.uJointCount, 4);
    for (int k = 0; k < iJoints; ++k)
        e.afJointLives[k] = e.fMaxLife / static_cast<float>(iJoints);
}

// Also moves the part back to the type of its first entry, so entry 0 has to be the part's
// starting state.
void RepairPart(Va2BreakablePartDamage& part)
{
    const int iEntries = std::min<int>(part.uEntryCount, Va2BreakablePartDamage::kEntries);
    for (int j = 0; j < iEntries; ++j)
        RepairEntry(part.aEntries[j]);
    part.uCurrentType = part.aEntries[0].uType;
}

} // namespace

void Va2BreakablesDamageState::Reset()
{
    for (Va2BreakablePartDamage& part : aParts)
        part = Va2BreakablePartDamage();
    uCount = 0;
}

void Va2BreakablesDamageState::Capture(const Va2VehicleBreakables* pBreakables)
{
    if (!pBreakables)
        return;
    uCount = 0;
    const uint32_t uParts = std::min<uint32_t>(pBreakables->m_parts.GetCount(), kParts);
    for (uint32_t a = 0; a < uParts; ++a) {
        const BreakableData& data = *pBreakables->m_parts.GetElementAt(a);
        Va2BreakablePartDamage& part = aParts[uCount++];
        part.uEntryCount = 0;
        part.iRepairPriorityIndex = data.iRepairPriorityIndex;
        if (data.pCurrentState)
            part.uCurrentType = static_cast<uint8_t>(data.pCurrentState->eType);
        const size_t uStates = std::min<size_t>(data.states.size(), Va2BreakablePartDamage::kEntries);
        for (size_t i = 0; i < uStates; ++i) {
            const BreakableState& state = data.states[i];
            Va2BreakableStateDamage& e = part.aEntries[i];
            // Clearing first keeps an earlier capture's values from surviving when the state has
            // no pOwner. Such an entry still counts, so entry positions keep matching state
            // positions.
            e = Va2BreakableStateDamage();
            if (state.pOwner) {
                e.uValid = 1;
                e.uType = static_cast<uint8_t>(state.eType);
                e.fLife = state.fLife;
                e.fMaxLife = state.fMaxLife;
                e.uJointCount = static_cast<uint8_t>(std::min<size_t>(state.anchorNodes.size(), 4));
                for (int j = 0; j < 4; ++j) {
                    e.afJointLives[j] = state.afJointLives[j];
                    const Brenmor::Physics::Joint* pJoint = state.LiveJoint(j);
                    if (pJoint && state.afJointLives[j] > 0.f && !pJoint->IsBroken())
                        ++e.uIntactJoints;
                }
            }
            ++part.uEntryCount;
        }
        // Also 0 for a part without a current state or without any states. A life of 0 at an
        // earlier state still gives 1, because a further state remains to fall to.
        part.uCanTakeDamage = !(!data.pCurrentState || data.states.empty() ||
                                (data.pCurrentState == &data.states.back() && data.pCurrentState->fLife <= 0.f));
    }
}

// Restores the life of entries whose type matches the car's state, then switches each part to its
// recorded current type and restores the joints there. States are paired by index as well as
// parts, so both cars need the same order.
void Va2BreakablesDamageState::Apply(Va2VehicleBreakables* pBreakables) const
{
    if (!pBreakables)
        return;
    const uint32_t uParts = std::min<uint32_t>(pBreakables->m_parts.GetCount(), kParts);
    for (uint32_t a = 0; a < uParts; ++a) {
        BreakableData& data = *pBreakables->m_parts.GetElementAt(a);
        const Va2BreakablePartDamage& part = aParts[a];
        const size_t uStates = std::min<size_t>(data.states.size(), Va2BreakablePartDamage::kEntries);
        for (size_t i = 0; i < uStates; ++i) {
            BreakableState& state = data.states[i];
            const Va2BreakableStateDamage& e = part.aEntries[i];
            if (!state.pOwner || !e.uValid)
                continue;
            // The limit is the target car's maximum, not the recorded one: a life of 120 on a
            // state of maximum 80 becomes 80. The inner max keeps the upper bound from falling
            // below 0, which std::clamp does not allow.
            const float fLife = std::clamp(e.fLife, 0.f, std::max(state.fMaxLife, 0.f));
            if (static_cast<int>(state.eType) == e.uType)
                state.fLife = fLife;
            if (e.uType != part.uCurrentType)
                continue;
            pBreakables->SwitchToFirstStateOfType(data, static_cast<BreakableType::Value>(e.uType), true);
            // Written after the switch, so the recorded life stands whatever the switch did to it.
            state.fLife = fLife;
            if (state.eType != BreakableType::Physic)
                continue;
            int iExisting = 0;
            int iBroken = 0;
            for (int j = 0; j < 4; ++j) {
                state.afJointLives[j] = e.afJointLives[j];
                if (!state.LiveJoint(j))
                    continue;
                ++iExisting;
                if (e.afJointLives[j] < 0.f) {
                    state.BreakJoint(j);
                    ++iBroken;
                }
            }
            // Switches the state off once each of its live joints has been broken. Without the
            // test on iExisting, a state with no live joints would match too, as 0 == 0.
            if (iExisting > 0 && iBroken == iExisting)
                pBreakables->SetStateActive(state, false, false);
        }
    }
}

// Averages one score per part. States of a later type than the current one count 1, the current
// type counts its share of life left, and earlier types count 0. With types 0, 1 and 2, current
// type 1 and life 50 of 100, the score is (0 + 0.5 + 1) / 3 = 0.5.
float Va2BreakablesDamageState::GetHealth() const
{
    const int iCount = std::min<int>(uCount, kParts);
    if (iCount == 0)
        return 0.f;
    float fSum = 0.f;
    for (int a = 0; a < iCount; ++a) {
        const Va2BreakablePartDamage& part = aParts[a];
        const int iEntries = std::min<int>(part.uEntryCount, Va2BreakablePartDamage::kEntries);
        if (iEntries == 0)
            continue;
        float fPart = 0.f;
        for (int j = 0; j < iEntries; ++j) {
            const Va2BreakableStateDamage& e = part.aEntries[j];
            if (e.uType > part.uCurrentType)
                fPart += 1.f;
            else if (e.uType == part.uCurrentType && e.fMaxLife > 0.f)
                fPart += std::max(e.fLife, 0.f) / e.fMaxLife;
        }
        fSum += fPart / static_cast<float>(iEntries);
    }
    return fSum / static_cast<float>(iCount);
}

void Va2BreakablesDamageState::RepairFraction(float fFraction)
{
    const int iCount = std::min<int>(uCount, kParts);
    if (iCount == 0)
        return;
    // Rounds to the nearest whole part, halves upward: 5 parts at 0.5 give 2.5, so 3 repairs.
    const int n = static_cast<int>(std::round(static_cast<float>(iCount) * fFraction));
    // Part a goes first when its type times (iCount - its priority index) is at least b's product,
    // so a lower index weighs more. If a can take no more damage, b's type is raised by 2. With
    // iCount 4, a of type 2 and index 0 scores 8 against 3 for b of type 1 and index 1; with the
    // raise b scores 9 and a does not pass it.
    auto before = [&](int a, int b) {
        const Va2BreakablePartDamage& A = aParts[a];
        const Va2BreakablePartDamage& B = aParts[b];
        const float fBonusA = A.uCanTakeDamage == 1 ? 0.f : 2.f;
        return static_cast<float>(iCount - B.iRepairPriorityIndex) * (B.uCurrentType + fBonusA) <=
               static_cast<float>(A.uCurrentType) * static_cast<float>(iCount - A.iRepairPriorityIndex);
    };
    // Ordered by hand because the comparison also holds for equal parts and its bonus looks at a
    // alone, so it is not the strict ordering std::sort requires.
    std::vector<int> order{0};
    for (int i = 1; i < iCount; ++i) {
        if (before(i, order.front())) {
            order.insert(order.begin(), i);
            continue;
        }
        order.push_back(i);
        for (size_t pos = order.size() - 1; pos > 0 && before(order[pos], order[pos - 1]); --pos)
            std::swap(order[pos], order[pos - 1]);
    }
    // The cap at iCount keeps a fraction above 1 within the order, and a negative n repairs
    // nothing.
    for (int k = 0; k < std::min(n, iCount); ++k)
        RepairPart(aParts[order[k]]);
}

void Va2BreakablesDamageState::Recover()
{
    const int iCount = std::min<int>(uCount, kParts);
    for (int a = 0; a < iCount; ++a) {
        Va2BreakablePartDamage& part = aParts[a];
        if (part.uCanTakeDamage != 1)
            continue;
        const int iEntries = std::min<int>(part.uEntryCount, Va2BreakablePartDamage::kEntries);
        for (int j = 0; j < iEntries; ++j) {
            Va2BreakableStateDamage& e = part.aEntries[j];
            if (e.uType != part.uCurrentType)
                continue;
            if (e.uType == BreakableType::Physic && e.uIntactJoints == 0)
                continue; // a part hanging by nothing stays as it is
            RepairEntry(e);
        }
    }
}

// A part takes 156 bytes: four entries of 36, then its own fields from byte 144. Sixteen parts end
// at 2496, where the count sits. Unused parts are written too, and the caller must supply kBytes
// of room.
void Va2BreakablesDamageState::Write(uint8_t* pBytes) const
{
    for (int a = 0; a < kParts; ++a) {
        uint8_t* p = pBytes + a * Va2BreakablePartDamage::kBytes;
        const Va2BreakablePartDamage& part = aParts[a];
        for (int i = 0; i < Va2BreakablePartDamage::kEntries; ++i) {
            uint8_t* q = p + i * Va2BreakableStateDamage::kBytes;
            const Va2BreakableStateDamage& e = part.aEntries[i];
            q[0] = e.uType;
            PutFloat(q + 4, e.fLife);
            PutFloat(q + 8, e.fMaxLife);
            q[12] = e.uIntactJoints;
            q[13] = e.uJointCount;
            for (int j = 0; j < 4; ++j)
                PutFloat(q + 16 + 4 * j, e.afJointLives[j]);
            q[32] = e.uValid;
        }
        p[144] = part.uCurrentType;
        p[145] = part.uEntryCount;
        uint32_t uPriority;
        std::memcpy(&uPriority, &part.iRepairPriorityIndex, 4);
        for (int i = 0; i < 4; ++i)
            p[148 + i] = static_cast<uint8_t>(uPriority >> (8 * i));
        p[152] = part.uCanTakeDamage;
    }
    pBytes[2496] = uCount;
}

bool Va2BreakablesDamageState::Read(const uint8_t* pBytes, size_t uSize)
{
    if (!pBytes || uSize < kBytes) {
        QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "Breakables damage record of %zu bytes, fewer than %zu", uSize, kBytes);
        return false;
    }
    if (pBytes[2496] > kParts) {
        QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "Breakables damage record of %u parts, more than %d",
                static_cast<unsigned>(pBytes[2496]), kParts);
        return false;
    }
    // Filled aside and copied over this record only at the end, so a rejection halfway through
    // leaves no mixture of old and new parts.
    Va2BreakablesDamageState read;
    for (int a = 0; a < kParts; ++a) {
        const uint8_t* p = pBytes + a * Va2BreakablePartDamage::kBytes;
        Va2BreakablePartDamage& part = read.aParts[a];
        part.uCurrentType = p[144];
        part.uEntryCount = p[145];
        const uint32_t uPriority = GetU32(p + 148);
        std::memcpy(&part.iRepairPriorityIndex, &uPriority, 4);
        part.uCanTakeDamage = p[152];
        // Tested for parts beyond the stored count as well, so a bad count in an unused part also
        // rejects the record.
        if (part.uEntryCount > Va2BreakablePartDamage::kEntries) {
            QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "Breakables damage record: part %d has %u states, more than %d", a,
                    static_cast<unsigned>(part.uEntryCount), Va2BreakablePartDamage::kEntries);
            return false;
        }
        for (int i = 0; i < Va2BreakablePartDamage::kEntries; ++i) {
            const uint8_t* q = p + i * Va2BreakableStateDamage::kBytes;
            Va2BreakableStateDamage& e = part.aEntries[i];
            e.uType = q[0];
            e.fLife = GetFloat(q + 4);
            e.fMaxLife = GetFloat(q + 8);
            e.uIntactJoints = q[12];
            e.uJointCount = q[13];
            for (int j = 0; j < 4; ++j)
                e.afJointLives[j] = GetFloat(q + 16 + 4 * j);
            e.uValid = q[32];
            if (e.uJointCount > 4) {
                QMU_LOG(Brenmor::Core::LOG_ERROR, 0, "Breakables damage record: a state of part %d has %u joints", a,
                        static_cast<unsigned>(e.uJointCount));
                return false;
            }
        }
    }
    read.uCount = pBytes[2496];
    *this = read;
    return true;
}
