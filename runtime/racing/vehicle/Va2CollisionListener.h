#pragma once
// Told when a car's chassis touches something; registered in one of the eight slots of the
// car's drive (VA2VehicleSDK). The AI counts these to tell a car jammed against an obstacle.

class Va2CollisionListener {
public:
    virtual ~Va2CollisionListener() = default;
    virtual void OnCollision() = 0;
};
