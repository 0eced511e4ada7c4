/*
 * Paints synthetic scenes into 10-bit samples, either as a colour mosaic or as plain luminance. A
 * canvas turns shares of the array into pixel areas, and both of its drawing methods go through
 * one clipped loop. Later areas overwrite earlier ones, so the chart starts with its background
 * and ends with the grey patch. Taking the scene moves the samples out, which makes it the last
 * call on a canvas.
 */
#include "simulator/optics/Chart.h"

#include <algorithm>
#include <cmath>

namespace ox::sim {
namespace {

using Rgb = std::array<double, 3>;

constexpr double kWhite = 0.85;
constexpr double kBlack = 0.04;
constexpr double kBackground = 0.28;
constexpr int kGreyPatchSize = 96;

constexpr Rgb grey(double level) {
    return {level, level, level};
}

// Red, green, blue, cyan, magenta, yellow, white and black; below them eight colours of everyday things.
constexpr int kPatchesInRow = 8;
constexpr Rgb kPatches[] = {
    {0.80, 0.08, 0.08}, {0.08, 0.70, 0.12}, {0.08, 0.12, 0.80}, {0.08, 0.72, 0.78},
    {0.78, 0.10, 0.72}, {0.82, 0.78, 0.08}, grey(kWhite),       grey(kBlack),
    {0.82, 0.45, 0.10}, {0.72, 0.54, 0.45}, {0.40, 0.27, 0.20}, {0.33, 0.47, 0.68},
    {0.28, 0.40, 0.18}, {0.38, 0.18, 0.50}, {0.58, 0.72, 0.20}, {0.80, 0.42, 0.52},
};

struct Area {
    int left, top, width, height;
};

class Canvas {
public:
    Canvas(Size size, bool mosaic)
        : m_scene{size.width, size.height, 10, std::vector<uint16_t>(static_cast<size_t>(size.width) * size.height)},
          m_mosaic(mosaic) {}

    // An area given in shares of the whole.
    Area share(double left, double top, double width, double height) const {
        const auto across = [this](double part) { return static_cast<int>(part * m_scene.width); };
        const auto down = [this](double part) { return static_cast<int>(part * m_scene.height); };
        // Width is the difference of two truncated edges, so areas that touch in shares also touch
        // in pixels. With 1280 columns, grey step 0 covers columns 38 to 157 and step 1 starts at
        // 158.
        return {across(left), down(top), across(left + width) - across(left), down(top + height) - down(top)};
    }

    void fill(const Area& area, const Rgb& colour) {
        const auto cell = cellOf(colour);
        // The area's corner is added back because the filter depends on the place in the whole
        // scene; otherwise an area with an odd corner would get its colours swapped.
        paint(area, [&](int x, int y) { return cell[channelAt(area.left + x, area.top + y)]; });
    }

    // Black and white; isWhite counts from the area's corner.
    template <class Pattern>
    void etch(const Area& area, Pattern isWhite) {
        paint(area, [&](int x, int y) { return levelOf(isWhite(x, y) ? kWhite : kBlack); });
    }

    Scene take() { return std::move(m_scene); }

private:
    // Truncates: white becomes 869 and black 40.
    static uint16_t levelOf(double share) { return static_cast<uint16_t>(share * (kLevels - 1)); }

    std::array<uint16_t, kChannels> cellOf(const Rgb& colour) const {
        const double luminance = 0.299 * colour[kRed] + 0.587 * colour[kGreen] + 0.114 * colour[kBlue];
        std::array<uint16_t, kChannels> cell;
        // On a mosaic, the first red patch gives 81, 818, 81, 81 for the four places of a cell; in
        // monochrome all four get its luminance, 302.
        std::ranges::transform(kMosaic, cell.begin(),
                               [&](Colour filter) { return levelOf(m_mosaic ? colour[filter] : luminance); });
        return cell;
    }

    template <class Sample>
    void paint(const Area& area, Sample sampleAt) {
        const int right = std::min(area.left + area.width, m_scene.width);
        // Clipping moves the loop's start but not the origin that sampleAt counts from, so a cut
        // pattern keeps its phase. The fixed grey patch needs this clipping on arrays under 96
        // pixels, where its corner is negative.
        for (int y = std::max(area.top, 0); y < std::min(area.top + area.height, m_scene.height); ++y) {
            uint16_t* line = &m_scene.samples[static_cast<size_t>(y) * m_scene.width];
            for (int x = std::max(area.left, 0); x < right; ++x) {
                line[x] = sampleAt(x - area.left, y - area.top);
            }
        }
    }

    Scene m_scene;
    bool m_mosaic;
};

void drawPatches(Canvas& canvas) {
    for (int i = 0; const Rgb& colour : kPatches) {
        const int column = i % kPatchesInRow;
        // The increment is here, so the column has to be worked out first. Patch 9 goes to column
        // 1 of row 1.
        const int row = i++ / kPatchesInRow;
        canvas.fill(canvas.share(0.03 + 0.119 * column, 0.04 + 0.15 * row, 0.107, 0.13), colour);
    }
}

void drawStar(Canvas& canvas) {
    constexpr int kSpokes = 18;
    const Area area = canvas.share(0.03, 0.36, 0.32, 0.40);
    canvas.etch(area, [&](int x, int y) {
        // The sine is positive in 18 sectors of the circle, which gives 18 white and 18 black
        // wedges of 10 degrees each.
        return std::sin(kSpokes * std::atan2(y - area.height / 2.0, x - area.width / 2.0)) > 0;
    });
}

// Upright above and level below, each group with lines half as wide as the one before.
void drawLinePairs(Canvas& canvas) {
    for (int group = 0; group < 4; ++group) {
        // Gives lines of 16, 8, 4 and 2 pixels. In the second group, pixels 0 to 7 are white and 8
        // to 15 black.
        const int lineWidth = 16 >> group;
        const double left = 0.65 + 0.08 * group;
        canvas.etch(canvas.share(left, 0.36, 0.08, 0.19), [=](int x, int) { return x / lineWidth % 2 == 0; });
        canvas.etch(canvas.share(left, 0.57, 0.08, 0.19), [=](int, int y) { return y / lineWidth % 2 == 0; });
    }
}

void drawGreySteps(Canvas& canvas) {
    constexpr int kSteps = 10;
    for (int step = 0; step < kSteps; ++step) {
        // Levels rise by 0.09 a step, from 0.04 to 0.85; the last step is exactly white because
        // the divisor is one less than the count.
        canvas.fill(canvas.share(0.03 + 0.094 * step, 0.80, 0.094, 0.16),
                    grey(kBlack + (kWhite - kBlack) * step / (kSteps - 1)));
    }
}

}  // namespace

Scene drawChart(Size array, bool mosaic) {
    Canvas canvas(array, mosaic);
    canvas.fill(canvas.share(0, 0, 1, 1), grey(kBackground));
    drawPatches(canvas);
    drawStar(canvas);
    drawLinePairs(canvas);
    drawGreySteps(canvas);
    canvas.fill(canvas.share(0.37, 0.36, 0.26, 0.40), grey(kChartGrey));
    // This square has a fixed size, so the centre stays grey on small arrays too: at 200 x 200 the
    // area above is only about 52 columns wide.
    canvas.fill(
        {(array.width - kGreyPatchSize) / 2, (array.height - kGreyPatchSize) / 2, kGreyPatchSize, kGreyPatchSize},
        grey(kChartGrey));
    return canvas.take();
}

Scene drawGreyRamp() {
    Scene ramp{.width = 256, .height = 1, .bits = 10};
    for (int x = 0; x < ramp.width; ++x) {
        // Column 255 holds 1020, which is 255 again once the two low bits are dropped.
        ramp.samples.push_back(static_cast<uint16_t>(x << 2));
    }
    return ramp;
}

Scene drawColourBars() {
    constexpr int kBarWidth = 32;
    // Two rows make one full cell of the mosaic, and the width is even, so the filters stay in
    // order when the bars are tiled.
    Canvas canvas({kPatchesInRow * kBarWidth, 2}, true);
    for (int bar = 0; bar < kPatchesInRow; ++bar) {
        canvas.fill({bar * kBarWidth, 0, kBarWidth, 2}, kPatches[bar]);
    }
    return canvas.take();
}

}  // namespace ox::sim
