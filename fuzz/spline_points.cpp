// A level's spline component points, as the level loader reads them: the bytes give the
// "Points" property of a Spline on a placed actor, either as the file's text itself or as
// binary floats written into it; the first byte picks which, whether the line is closed and
// where the actor stands. The curve the component builds from what it took must answer the
// nearest place to a car (the rally school's SplineDistance objective), and distances along
// it, with real numbers.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/engine/LevelFile.h"
#include "platform/math/CatmullSpline.h"
#include "platform/object/Actor.h"
#include "platform/object/ComponentCreator.h"
#include "platform/object/ObjectFactory.h"
#include "platform/world/SplineComponent.h"

using namespace Brenmor;
using GameServices::CatmullSpline;
using GameServices::Spline;

namespace {

bool Finite(const Math::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void Check(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

// The queries a car's nearest place makes, from a position near the line.
void Query(const CatmullSpline& line, const Math::Vector3& position)
{
    const GameServices::SplinePosition where = line.GetPositionOnSpline(position);
    Check(where.iSegment >= 0 && where.iSegment < line.GetSegmentCount());
    Check(std::isfinite(where.fT) && std::isfinite(where.fDistance));
    Math::Vector3 point, direction;
    line.GetPosDirAtProjectedDistance(where.iSegment, where.fT, point, direction);
    Check(Finite(point));
    const GameServices::SplineProjection projection = line.ProjectOnSpline(position);
    Check(Finite(projection.point) && std::isfinite(projection.fDistanceSquare));
    GameServices::SplineNeighbourhood neighbourhood;
    const GameServices::SplinePosition again = line.GetPositionOnSpline(position, where.iSegment, neighbourhood);
    Check(again.iSegment >= 0 && std::isfinite(again.fDistance));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::QuietLogging();
    GameServices::RegisterComponent<Spline>(GameServices::ObjectFactory::GetInstance());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    if (uSize < 1)
        return 0;
    const uint8_t uMode = pData[0];
    std::string sPoints;
    if ((uMode & 1) == 0) {
        sPoints.assign(reinterpret_cast<const char*>(pData + 1), uSize - 1);
    } else {
        // every float the bytes hold, written so that it reads back the same
        for (size_t i = 1; i + 4 <= uSize; i += 4) {
            float f;
            std::memcpy(&f, pData + i, sizeof f);
            char ac[32];
            std::snprintf(ac, sizeof ac, "%.9g ", static_cast<double>(f));
            sPoints += ac;
        }
    }
    static const char* const kPositions[] = {"0 0 0", "100 -50 2", "-999999 999999 0", "1000000 -1000000 1000000"};
    const std::string sLevel = std::string("<level><actor name=\"Line\"><transform position=\"") +
                               kPositions[(uMode >> 2) % 4] + "\" rotation=\"0 0 0.3826834 0.9238795\"/>" +
                               "<component type=\"Spline\"><property name=\"Closed\" value=\"" +
                               ((uMode & 2) ? "true" : "false") + "\"/><property name=\"Points\" value=\"" + sPoints +
                               "\"/></component></actor></level>";
    std::vector<GameServices::ActorDesc> descs;
    Game::LevelFile::ParseLevelText(sLevel, "DATA:/LEVELS/SPLINE.PLM", descs);
    if (descs.size() != 1)
        return 0;
    GameServices::ObjectFactory* pFactory = GameServices::ObjectFactory::GetInstance();
    GameServices::Actor* pActor = pFactory->CreateActorFromDesc(descs[0]);
    if (!pActor)
        return 0;
    const Spline* pSpline = GameServices::GetComponent<Spline>(pActor);
    const CatmullSpline* pLine = pSpline ? pSpline->GetWorldSpline() : nullptr;
    if (pLine) {
        Check(std::isfinite(pLine->GetLength()) && pLine->GetLength() >= 0.f);
        const Math::Vector3 origin = pActor->GetWorldTransform().translation;
        Query(*pLine, origin);
        Query(*pLine, origin + Math::Vector3(3.f, -40.f, 1.f));
        // each control point, and a car beside it
        const int iCount = pLine->GetCpCount();
        for (int i = 0; i < iCount; i += 1 + iCount / 16) {
            Query(*pLine, pLine->GetCP(i));
            Query(*pLine, pLine->GetCP(i) + Math::Vector3(2.f, 2.f, 0.5f));
        }
        Math::Vector3 point, direction;
        for (float fShare : {0.f, 0.25f, 0.5f, 1.f}) {
            pLine->GetPosDirAtDistance(pLine->GetLength() * fShare, point, direction);
            Check(Finite(point));
        }
    }
    pFactory->DestroyActor(pActor);
    return 0;
}
