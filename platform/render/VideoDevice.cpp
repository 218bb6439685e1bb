/*
 * Owns the one video device, made on the first GetInstance call with a built-in mode list.
 * ResetInstance destroys it, so pointers obtained earlier dangle and the next GetInstance starts
 * again from default settings.
 */
#include "platform/render/VideoDevice.h"

#include <memory>

namespace Brenmor::Graphics {
namespace {
std::unique_ptr<VideoDevice>& Instance()
{
    static std::unique_ptr<VideoDevice> s_pDevice;
    return s_pDevice;
}
} // namespace

VideoDevice::VideoDevice() : m_modes(DefaultVideoModes()) {}

VideoDevice* VideoDevice::GetInstance()
{
    if (!Instance())
        Instance().reset(new VideoDevice());
    return Instance().get();
}

void VideoDevice::ResetInstance() { Instance().reset(); }

const std::vector<VideoMode>& VideoDevice::GetVideoModes(int iAdapter) const
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::vector<VideoMode> s_none;
    return iAdapter == 0 ? m_modes : s_none;
}

std::vector<VideoMode> VideoDevice::DefaultVideoModes()
{
    struct Size {
        int iWidth;
        int iHeight;
        std::vector<int> rates;
    };
    const Size sizes[] = {{1024, 768, {60, 75}},  {1280, 720, {60}},     {1280, 1024, {60, 75}},
                          {1366, 768, {60}},      {1600, 900, {60}},     {1920, 1080, {59, 60}},
                          {2560, 1440, {60}}};
    std::vector<VideoMode> modes;
    // Depth is the outer loop: the ten 16-bit modes come first, from 1024 x 768 at 60 Hz, then the
    // same ten in 32 bits.
    for (int iDepth : {16, 32})
        for (const Size& size : sizes)
            for (int iRate : size.rates)
                modes.push_back({size.iWidth, size.iHeight, iRate, iDepth});
    return modes;
}

} // namespace Brenmor::Graphics
