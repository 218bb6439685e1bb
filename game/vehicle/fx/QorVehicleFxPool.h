#pragma once
// Pool of the vehicle effects shared by every car (dust, splashes, sparks, ...): one
// instance list per pooled effect, loaded step by step while a level loads and
// released when the game managers go down.
#include <cstddef>
#include <vector>

class QorVehicleFxPool {
public:
    static QorVehicleFxPool* s_pInstance;

    // Creates the pool: 0, or 0x10000 when it exists.
    static int CreateInstance();
    // Runs the pool's Destroy (its non-zero code is returned and the pool stays),
    // deletes it and clears the instance pointer: 0, or 0x10000 when there is no pool.
    static int DestroyInstance();

    virtual ~QorVehicleFxPool() = default;
    // Frees what the pool holds; 0 on success.
    virtual int Destroy();

    // Releases every loaded effect instance; the next load starts from the first effect.
    void ReleaseAll();
    // Loads one more effect instance. bDone is false while instances remain, true once
    // all are loaded. Returns the first load error (0 when none).
    int LoadStep(bool& bDone);
    // Loads every remaining effect instance at once; returns the first load error.
    int LoadAll();

    bool IsLoaded() const { return m_bLoaded; }

private:
    QorVehicleFxPool() = default;

    // One list of loaded instances per pooled effect; the effect descriptions join
    // with the vehicle effects.
    std::vector<std::vector<int>> m_vInstances;
    size_t m_uLoadCursor = 0; // next effect to load
    bool m_bLoaded = false;
};
