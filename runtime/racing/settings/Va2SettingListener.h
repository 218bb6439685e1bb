#pragma once
#include <cstdint>

// Implemented by every component that reads live-tunable settings. The tree calls
// UpdateSettingValue on each listener of a setting whenever its value is set.
class Va2SettingListener {
public:
    virtual ~Va2SettingListener() = default;
    virtual void UpdateSettingValue(uint32_t uSettingId) = 0;
};
