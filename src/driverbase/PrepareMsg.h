// What the links of the chain tell each other while they prepare a request. It belongs to the request
// and keeps its values from one capture to the next, unless said otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "driverbase/image/PixelFormat.h"

namespace ox {

struct CPrepareMsg {
    static constexpr int LUT_COUNT = 4;

    // The formats that all links behind the one being prepared accept, the preferred one first.
    std::vector<TImageBufferPixelFormat> m_acceptableFormats;
    // The format in which the image will reach the link being prepared. The device function object
    // sets it, and so does every link that changes the format.
    TImageBufferPixelFormat m_pixelFormat = ibpfMono8;
    // The format that the application asks for; may be ibpfAuto or ibpfRaw.
    TImageBufferPixelFormat m_destinationFormat = ibpfMono8;
    // Whether a link behind the one being prepared may work on the image: every link that narrows the acceptable
    // formats sets it, and the format conversion clears it when it starts the list. While it is clear, the link
    // being prepared may deliver the destination format itself.
    bool m_boImageUsedBehind = true;

    // How many filters write their result into a new image; 0 when Prepare starts. Every buffer that is
    // installed for the request, the device's included, counts it down, and the installation that
    // finds it at 0 gets the application's buffer.
    int m_newImageCount = 0;

    int m_scalerMode = 0;
    int m_scalerWidth = 0;
    int m_scalerHeight = 0;
    bool m_boScalingDone = false;  // a link has taken on the scaling; false when Prepare starts

    int m_tapGeometryX = 0;
    int m_tapGeometryY = 0;

    bool m_LUTEnable = false;
    int m_LUTImplementation = 0;                          // 0 in the camera, 1 in software
    std::array<std::vector<int>, LUT_COUNT> m_LUTValues;  // whole tables, or the outputs of the support points
    std::array<std::vector<int>, LUT_COUNT> m_LUTLevels;  // the inputs of the support points
};

}  // namespace ox
