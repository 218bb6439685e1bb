#pragma once
// The video device and its adapters. Headless: the device keeps its presentation
// settings (full-screen value, vertical sync, smart vertical sync) and the first
// adapter lists a fixed set of video modes that tests may replace.
#include <cstdint>
#include <vector>

namespace Brenmor::Graphics {

struct VideoMode {
    int iWidth = 0;       // pixels
    int iHeight = 0;      // pixels
    int iRefreshRate = 0; // Hz
    int iColorDepth = 32; // bits per pixel
};

class VideoDevice {
public:
    static VideoDevice* GetInstance();
    // Back to the start-up state (tests).
    static void ResetInstance();

    // The engine's full-screen value: 0 windowed, 1 full screen, 2 borderless window.
    int GetFullscreen() const { return m_iFullscreen; }
    void SetFullscreen(int iFullscreen) { m_iFullscreen = iFullscreen; }
    bool GetVSync() const { return m_bVSync; }
    void SetVSync(bool bVSync) { m_bVSync = bVSync; }
    // Smart vertical sync: sync only while the frame rate keeps up with the display.
    bool IsSmartVSyncEnabled() const { return m_bSmartVSync; }
    void EnableSmartVSync(bool bEnable) { m_bSmartVSync = bEnable; }
    // The graphics interface version the device runs on (9 or 11).
    int GetDirectXVersion() const { return m_iDirectXVersion; }
    void SetDirectXVersion(int iVersion) { m_iDirectXVersion = iVersion; }

    // Adapters and their video modes, in the adapter's order. Only adapter 0 exists.
    int GetAdapterCount() const { return 1; }
    // The modes of the adapter (empty for an adapter that does not exist).
    const std::vector<VideoMode>& GetVideoModes(int iAdapter = 0) const;
    void SetVideoModes(const std::vector<VideoMode>& modes) { m_modes = modes; }
    // What a common desktop adapter offers: several sizes at 60 Hz (some also at 59 and
    // 75 Hz), each in 16 and 32 bits.
    static std::vector<VideoMode> DefaultVideoModes();

private:
    VideoDevice();

    int m_iFullscreen = 1;
    bool m_bVSync = true;
    bool m_bSmartVSync = false;
    int m_iDirectXVersion = 11;
    std::vector<VideoMode> m_modes;
};

} // namespace Brenmor::Graphics
