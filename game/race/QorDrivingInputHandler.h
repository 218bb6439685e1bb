#pragma once
// Driving-input handler: turns the player's input events into the car's drive inputs
// through the active input filter and computes force feedback. One instance, created
// with the game managers and updated once per frame.
class QorDrivingInputHandler {
public:
    static QorDrivingInputHandler* s_pInstance;

    // Creates the handler and loads its input filter and force-feedback files; returns
    // their code. 0x10000 when the handler exists.
    static int Create();

    virtual ~QorDrivingInputHandler() = default;
    // Unbinds its debug entries and frees its filters; the caller then deletes the
    // handler and clears the instance pointer. Returns a status code.
    int Destroy();
    // Per-frame update of the active input filter and force feedback.
    void Update();

private:
    QorDrivingInputHandler() = default;
};
