#pragma once
// Steering PID of an AI driver: the heading error of each frame goes in, a correction comes
// out. The integral covers a sliding window of time (PIDIntegralDuration) held in a fixed
// ring of samples, so nothing is allocated once the controller exists.

class Va2AISettings;

class Va2AiPid {
public:
    static constexpr int kSampleCount = 40;

    // Gains and window are read from the settings at every update (they are live tunables).
    explicit Va2AiPid(const Va2AISettings* pSettings) : m_pSettings(pSettings) {}

    void Reset();
    // Adds one sample (rad, s); ignored when dt <= 0.
    void Update(float fError, float fDt);
    // PIDDerivate x derivative + PIDIntegral x integral + PIDProportionnal x newest error; 0 when empty.
    float GetOutput() const;
    // (newest - previous error) / newest dt; 0 with fewer than two samples, 999999 for a dt of 1 ms or less.
    float GetDerivative() const;
    float GetIntegral() const { return m_fIntegral; }
    int GetSampleCount() const { return m_iCount; }
    // Sum of |error| over every accepted update (one term per update); the learner reads and clears it.
    float GetAccumulatedError() const { return m_fAccumulatedError; }
    void ClearAccumulatedError() { m_fAccumulatedError = 0.f; }
    void SetSettings(const Va2AISettings* pSettings) { m_pSettings = pSettings; }

private:
    struct Sample {
        float fError = 0.f; // rad
        float fDt = 0.f;    // s
    };
    const Va2AISettings* m_pSettings = nullptr;
    Sample m_aSamples[kSampleCount];
    int m_iNewest = -1;
    int m_iPrevious = -1;
    int m_iCount = 0;
    float m_fIntegral = 0.f;
    float m_fAccumulatedError = 0.f;
};
