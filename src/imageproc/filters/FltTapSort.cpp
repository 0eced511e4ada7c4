/*
 * Puts pixels that arrive in the interleaved order of a multi-tap sensor readout back to their
 * places in the image. BuildTapLayout turns the tap geometry and the image size into one start
 * position and step per tap; DoExecute checks the number of taps against what the pixel format
 * supports, then deals out the pixels of each source row to the taps in turn. The result goes to a
 * new output or, in place, into the source itself, which is why each row is copied before it is
 * sorted.
 */
#include "imageproc/filters/FltTapSort.h"

#include <algorithm>
#include <cstring>

#include "driverbase/Driver.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

namespace {

// Per pixel format: its size, the tap counts it has a kernel for, and where an unsupported count is reported.
struct Kernel {
    int bytes;
    std::vector<int> tapCounts;
    int place;
};

// The kernels are static, so the returned pointer stays valid. Null means the format cannot be
// sorted, and DoExecute then throws before it installs an output.
const Kernel* kernelOf(TImageBufferPixelFormat format) {
    static const Kernel kMono8{1, {2, 3, 4, 8}, 365};
    static const Kernel kMono16{2, {2, 3, 4}, 395};
    static const Kernel kRgb{3, {2}, 408};
    switch (format) {
        case ibpfMono8:
            return &kMono8;
        case ibpfMono10:
        case ibpfMono12:
        case ibpfMono14:
        case ibpfMono16:
            return &kMono16;
        case ibpfRGB888Packed:
            return &kRgb;
        default:
            return nullptr;
    }
}

}  // namespace

CFltTapSort::CFltTapSort() : CFltBase("TapSort", false) {
    RegisterInputFormats({ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16, ibpfRGB888Packed});
}

CFltTapSort::TapLayout CFltTapSort::BuildTapLayout(int x, int y, int w, int h) {
    // Columns and lines as the sensor counts them, from 1.
    struct Column {
        // A negative step makes the tap run from its start towards column 1.
        int start, step;
    };
    const auto columns = [](std::initializer_list<Column> list) { return std::vector<Column>(list); };
    std::vector<Column> taps;
    bool topAndBottom = false;  // the taps repeat for the lines read from the bottom up
    TapLayout layout;
    switch (x) {
        case 0:
            if (y == 1) {
                layout.taps = {{0, 1, 0, 2}, {0, 1, 1, 2}};
                layout.tapRows = 2;
            } else if (y == 2) {
                layout.taps = {{0, 1, 0, 1}, {0, 1, h - 1, -1}};
                layout.tapRows = 2;
            }
            return layout;
        case 1:
            // Any other y leaves the layout without taps, and a count of 0 is in no kernel's list.
            if (y == 2) {
                taps = columns({{1, 2}, {2, 2}});
                topAndBottom = true;
            }
            break;
        case 2:
            taps = columns({{1, 1}, {w / 2 + 1, 1}});
            topAndBottom = y == 2;
            break;
        case 3:
            // The taps start at both edges and meet in the middle: for w = 8 they fill columns 1,
            // 2, 3, 4 and 8, 7, 6, 5.
            taps = columns({{1, 1}, {w, -1}});
            topAndBottom = y == 2;
            break;
        case 4:
            taps = columns({{w / 2, -1}, {w / 2 + 1, 1}});
            topAndBottom = y == 2;
            break;
        case 6:
            taps = columns({{1, 1}, {w / 3 + 1, 1}, {2 * w / 3 + 1, 1}});
            break;
        case 8:
            taps = columns({{1, 1}, {w / 4 + 1, 1}, {2 * w / 4 + 1, 1}, {3 * w / 4 + 1, 1}});
            break;
        case 9:
            // Two interleaved taps per half: for w = 8 they fill columns 1 and 3, 2 and 4, 5 and
            // 7, 6 and 8.
            taps = columns({{1, 2}, {2, 2}, {w / 2 + 1, 2}, {w / 2 + 2, 2}});
            break;
        case 10:
            taps = columns({{1, 2}, {2, 2}, {w - 1, -2}, {w, -2}});
            break;
        case 11:
            taps = columns({{w / 2 - 1, -2}, {w / 2, -2}, {w / 2 + 1, 2}, {w / 2 + 2, 2}});
            break;
        case 12:
            taps = columns({{1, 1}, {w / 4 + 1, 1}, {3 * w / 4, -1}, {w, -1}});
            break;
        case 14:
            for (int i = 0; i < 8; ++i) {
                // Multiplying before dividing keeps the starts close to the true eighths: for w =
                // 20 and i = 3 it is 60 / 8 + 1 = 8, where 3 * (20 / 8) + 1 would be 7.
                taps.push_back({i * w / 8 + 1, 1});
            }
            break;
        case 15:
            taps = columns({{1, 2},
                            {2, 2},
                            {w / 4 + 1, 2},
                            {w / 4 + 2, 2},
                            {w / 2 + 1, 2},
                            {w / 2 + 2, 2},
                            {3 * w / 4 + 1, 2},
                            {3 * w / 4 + 2, 2}});
            break;
        case 16:
            taps = columns({{1, 2},
                            {2, 2},
                            {w / 4 + 1, 2},
                            {w / 4 + 2, 2},
                            {3 * w / 4 - 1, -2},
                            {3 * w / 4, -2},
                            {w - 1, -2},
                            {w, -2}});
            break;
        default:
            break;
    }
    for (const Column& column : taps) {
        // From here on columns count from 0, as the copy loop in DoExecute expects.
        layout.taps.push_back({column.start - 1, column.step, 0, 1});
    }
    if (topAndBottom) {
        // The bottom taps come after all top taps, and this order matters: a tap's index is also
        // the position of its pixel within a group of the source row.
        for (const Column& column : taps) {
            layout.taps.push_back({column.start - 1, column.step, h - 1, -1});
        }
        layout.tapRows = 2;
    }
    return layout;
}

CImageLayout2D* CFltTapSort::DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) {
    const TImageBufferPixelFormat format = image->GetPixelFormat();
    SetOutputFormat(format);
    const Kernel* kernel = kernelOf(format);
    if (kernel == nullptr) {
        throw EInvalidInputFormat(GetName());
    }
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    CImageLayout2D& output = m_inPlace ? *image : InstallOutput(driver, request, *image, format, w, h);

    const TapLayout layout = BuildTapLayout(m_tapGeometryX, m_tapGeometryY, w, h);
    const int t = static_cast<int>(layout.taps.size());
    const bool supported = std::find(kernel->tapCounts.begin(), kernel->tapCounts.end(), t) != kernel->tapCounts.end();
    // Sorting in place works on one line at a time. With taps from the bottom, row 0 would already
    // overwrite line h - 1 before its own pixels had been read.
    if (!supported || (m_inPlace && layout.tapRows != 1)) {
        if (driver != nullptr && driver->GetLogWriter() != nullptr) {
            driver->GetLogWriter()->writeError(
                "%s(%d): Unsupported number of taps(%d) specified for pixel format %s.\n", "ox::CFltTapSort::DoExecute",
                kernel->place, t, GetPixelFormatName(*image));
        }
    } else {
        const int bytes = kernel->bytes;
        const int r = layout.tapRows;
        const int sourcePitch = image->GetLinePitch(0);
        const int outputPitch = output.GetLinePitch(0);
        // A group holds one pixel from each tap. With w = 8, two tap rows and four taps, a source
        // row has 16 pixels and so 4 groups.
        const int groups = r * w / t;
        std::vector<std::uint8_t> line(static_cast<std::size_t>(r) * w * bytes);
        for (int row = 0; row < h / r; ++row) {
            // The source row, its lines one after the other; a copy, so that it may be sorted into itself.
            for (int part = 0; part < r; ++part) {
                std::memcpy(line.data() + std::size_t(part) * w * bytes,
                            image->GetDataPtr() + std::ptrdiff_t(row * r + part) * sourcePitch, std::size_t(w) * bytes);
            }
            for (int k = 0; k < groups; ++k) {
                for (int tap = 0; tap < t; ++tap) {
                    const Tap& to = layout.taps[static_cast<std::size_t>(tap)];
                    // For the edge-to-middle layout with w = 8, tap 1 starts at column 7 with step
                    // -1, so in group 1 it writes column 6. Its pixel is number 1 * 2 + 1 = 3 of
                    // the source row, counted from 0.
                    const int column = to.column + k * to.columnStep;
                    const int target = to.line + row * to.lineStep;
                    if (column < 0 || column >= w || target < 0 || target >= h) {
                        continue;  // a layout that does not fit the size moves nothing outside the image
                    }
                    std::memcpy(
                        output.GetDataPtr() + std::ptrdiff_t(target) * outputPitch + std::ptrdiff_t(column) * bytes,
                        line.data() + (std::size_t(k) * t + tap) * bytes, std::size_t(bytes));
                }
            }
        }
    }
    // In place the source is also the output that is returned, so its buffer is not released here.
    if (!m_inPlace) {
        image->UnlockBuffer();
    }
    m_pCurrentOutput = &output;
    return &output;
}

}  // namespace ox
