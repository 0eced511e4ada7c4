// The filter that draws a cross-hair into the image, in place: a bar over the full height and one over the full
// width, crossing at the centre or at a point the user gives. Its stage configures it on the application's thread;
// it runs on the thread that delivers the image.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

enum class WatermarkLayout : int { CrossHair = 0 };
enum class WatermarkPosition : int { Centered = 0, User = 1 };
enum class WatermarkColor : int { Standard = 0, Inverted = 1, User = 2 };
enum class WatermarkThickness : int { Standard = 0, User = 1 };

class CFltWatermark final : public CFltBase {
public:
    CFltWatermark();

    // The image is changed in place.
    bool HasWork() const override { return false; }

    void SetLayout(int layout) { m_layout = layout; }
    void SetPositionMode(int mode) { m_positionMode = mode; }
    void SetUserPosition(int x, int y) {
        m_positionUserX = x;
        m_positionUserY = y;
    }
    void SetColorMode(int mode) { m_colorMode = mode; }
    // The user colour of sample 0, 1, 2 and 3 of a pixel; values beyond the fourth are ignored.
    void SetChannelValues(std::span<const int> values);
    void SetThicknessMode(int mode) { m_thicknessMode = mode; }
    void SetThickness(int thickness) { m_thickness = thickness; }

    const std::array<int, 4>& GetChannelValues() const { return m_colorUser; }

    void GetOutputDimension(const CImageLayout2D& image, std::uint32_t* width, std::uint32_t* height) const;

private:
    struct Route;

    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    template <class Sample>
    void DrawCrossHair(std::uint8_t* first, int x, int y, int width, int height, int pitch, int samples, int step,
                       int depth) const;

    int m_layout = 0;
    int m_positionMode = 0;
    int m_positionUserX = 0;
    int m_positionUserY = 0;
    int m_colorMode = 0;
    std::array<int, 4> m_colorUser{};
    int m_thicknessMode = 0;
    int m_thickness = 1;

    USAGE(CFltWatermark)
};

}  // namespace ox
