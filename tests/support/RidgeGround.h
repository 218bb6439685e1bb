#pragma once
// A small ground for the narrowphase tests: two triangles with a ridge of two more across
// them, and a car-sized box held off its one-child compound's centre, as a car's body is.
#include <btBulletCollisionCommon.h>

namespace TestSupport {

struct RidgeGround {
    // fHalfSize: m from the centre to each edge of the flat ground
    explicit RidgeGround(float fHalfSize) : mesh(Fill(triangles, fHalfSize), true)
    {
        btTransform childPose;
        childPose.setIdentity();
        childPose.setOrigin({0.f, -0.3f, 0.2f}); // the shape off the centre of mass, as a car's
        compound.addChildShape(childPose, &box);
    }

    btTriangleMesh triangles;
    btBvhTriangleMeshShape mesh;
    btBoxShape box{btVector3(0.9f, 2.1f, 0.55f)};
    btCompoundShape compound;

private:
    static btTriangleMesh* Fill(btTriangleMesh& triangles, float s)
    {
        triangles.addTriangle({-s, -s, 0}, {s, -s, 0}, {s, s, 0});
        triangles.addTriangle({-s, -s, 0}, {s, s, 0}, {-s, s, 0});
        triangles.addTriangle({-s, 4, 0}, {s, 4, 0}, {0, 5, 0.6f});
        triangles.addTriangle({-s, 6, 0}, {0, 5, 0.6f}, {s, 6, 0});
        return &triangles;
    }
};

} // namespace TestSupport
