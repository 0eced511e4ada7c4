// The imaging kernels on one thread at full sensor size, each through the filter that the processing chain runs,
// next to the reference library's closest operation. The pairs are named ours/NAME and reference/NAME.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <list>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imageproc/convert/FltFormatConvert.h"
#include "imageproc/filters/FltBayer.h"
#include "imageproc/filters/FltColorTwist.h"
#include "imageproc/filters/FltFlatField.h"
#include "imageproc/filters/FltLUT.h"
#include "imageproc/filters/FltMirror.h"
#include "imageproc/filters/FltRotate.h"
#include "imageproc/filters/FltSoftScaler.h"
#include "tests/imageproc/support/StageRig.h"

namespace ox {
namespace {

// Times image filters against OpenCV on identical random pixels. Each ours function hands a filter
// and a source image to Rig::run, which calls Execute once per iteration; its partner builds a
// cv::Mat from the same seed and passes a lambda to reference(). Sources, tables and gains are
// made before the timed loop. The two halves of a pair are tied only by equal seeds and shared
// constants, so a size, seed or table changed on one side has to be changed on the other too.
constexpr int kWidth = 2592;
constexpr int kHeight = 1944;
constexpr int kScaledWidth = 1920;
constexpr int kScaledHeight = 1080;
constexpr double kRotation = 30.0;

// The same random samples for both sides of a pair.
std::vector<std::uint8_t> randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 engine(seed);
    // The distribution draws int because the standard does not let it draw 8-bit types. A fixed
    // seed and count repeat the same bytes on every call, which lets the two halves of a pair
    // build their pictures separately.
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(byte(engine));
    }
    return bytes;
}

std::vector<std::uint16_t> randomSamples(std::size_t count, int bits, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> sample(0, (1 << bits) - 1);
    std::vector<std::uint16_t> samples(count);
    for (std::uint16_t& s : samples) {
        s = static_cast<std::uint16_t>(sample(engine));
    }
    return samples;
}

// The first factor is widened before the multiplication, so the product is computed in
// std::size_t: 5038848 pixels, or 20155392 bytes for the four-byte sources.
constexpr std::size_t kPixels = std::size_t{kWidth} * kHeight;

// A driver and a request, as a capture has; each run gives back the image of the run before it, as the next link
// of the chain would.
class Rig : public test::StageRig {
public:
    template <class Sample>
    CImageLayout2D& input(TImageBufferPixelFormat format, const std::vector<Sample>& samples, int parity = -1) {
        // Kept when a filter gives it back, so that every run converts the same pixels.
        return image(format, kWidth, kHeight, samples, parity, BufferOptions{.autoDelete = false});
    }

    // The previous image is unlocked inside once(), so that is part of the measured time. After
    // the loop the last result is still held and is released here, unless the filter handed back
    // the source itself.
    void run(benchmark::State& state, CFltBase& filter, CImageLayout2D& source) {
        for (auto _ : state) {
            once(filter, source);
            benchmark::ClobberMemory();
        }
        if (m_previous != nullptr && m_previous != &source) {
            m_previous->UnlockBuffer();
        }
    }

    // Releases the previous result before Execute, so at most one result is held at a time. If the
    // filter returned the source itself, there is no separate result to release, and the source is
    // locked again only if it lost its lock.
    CImageLayout2D* once(CFltBase& filter, CImageLayout2D& source) {
        if (m_previous != nullptr && m_previous != &source) {
            m_previous->UnlockBuffer();
        }
        if (!source.GetBuffer()->IsLocked()) {
            source.GetBuffer()->Lock();
        }
        m_previous = filter.Execute(&driver, &request, &source);
        if (m_previous == nullptr) {
            throw std::runtime_error("the filter failed: " + log.take());
        }
        return m_previous;
    }

private:
    CImageLayout2D* m_previous = nullptr;
};

void bayer(benchmark::State& state, TImageBufferPixelFormat input, TImageBufferPixelFormat output,
           BayerConversionMode mode, bool balanced) {
    Rig rig;
    BayerConverterHandle converter;
    CImageLayout2D unpacked{ibpfMono12};
    CFltBayer filter(&converter, &unpacked);
    filter.SetEnabled(true);
    filter.SetOutputFormat(output);
    filter.SetBayerConversionMode(mode);
    // Gains of 1.4, 1.0 and 1.8 are the counterpart of the table in reference_bayer8_balanced,
    // which holds them in OpenCV's blue, green, red order. Without balancing all three are 1.0.
    filter.SetGainOffsetParameters(wbcOff, balanced ? 1.4 : 1.0, 1.0, balanced ? 1.8 : 1.0, 0.0, 1.0);
    // Any input other than ibpfMono8 is filled with 10-bit samples in 16-bit words, so a further
    // format of another depth needs its own branch here and the same bits in randomMat.
    CImageLayout2D& mosaic = input == ibpfMono8 ? rig.input(input, randomBytes(kPixels, 1), 0)
                                                : rig.input(input, randomSamples(kPixels, 10, 1), 0);
    rig.run(state, filter, mosaic);
}

void ours_bayer8_rgbx(benchmark::State& state) {
    bayer(state, ibpfMono8, ibpfRGBx888Packed, BayerConversionMode::LinearInterpolation, false);
}
void ours_bayer8_balanced(benchmark::State& state) {
    bayer(state, ibpfMono8, ibpfRGBx888Packed, BayerConversionMode::LinearInterpolation, true);
}
void ours_bayer10_rgb(benchmark::State& state) {
    bayer(state, ibpfMono10, ibpfRGB101010Packed, BayerConversionMode::LinearInterpolation, false);
}
void ours_bayer8_grey(benchmark::State& state) {
    bayer(state, ibpfMono8, ibpfMono8, BayerConversionMode::LinearInterpolation, false);
}
void ours_bayer8_adaptive(benchmark::State& state) {
    bayer(state, ibpfMono8, ibpfRGBx888Packed, BayerConversionMode::AdaptiveEdgeSensing, false);
}

void convert(benchmark::State& state, TImageBufferPixelFormat output) {
    Rig rig;
    CFltFormatConvert filter;
    filter.SetOutputFormat(output);
    filter.SetInputFormat(ibpfRGBx888Packed);
    filter.SetEnabled(true);
    rig.run(state, filter, rig.input(ibpfRGBx888Packed, randomBytes(kPixels * 4, 2)));
}
void ours_rgbx_bgr(benchmark::State& state) {
    convert(state, ibpfBGR888Packed);
}
void ours_rgbx_grey(benchmark::State& state) {
    convert(state, ibpfMono8);
}

void ours_mirror8(benchmark::State& state) {
    Rig rig;
    CImageLayout2D scratch{ibpfMono8};
    CFltMirror filter(&scratch);
    filter.SetEnabled(true);
    constexpr auto kLeftRight = static_cast<std::uint32_t>(MirrorMode::LeftRight);
    filter.SetChannelModes({kLeftRight, kLeftRight, kLeftRight});
    rig.run(state, filter, rig.input(ibpfMono8, randomBytes(kPixels, 3)));
}

void ours_lut8(benchmark::State& state) {
    Rig rig;
    CFltLUT filter;
    filter.SetEnabled(true);
    filter.SetLUTMode(static_cast<int>(LUTMode::Direct));
    // The table travels in the request, not in the filter. Each vector is cleared first, as
    // push_back would otherwise append behind values already there. The entries invert the
    // picture, 0 to 255 and 200 to 55, like the table in reference_lut8.
    for (std::vector<int>& values : rig.request.m_prepareMsg.m_LUTValues) {
        values.clear();
        for (int i = 0; i < 256; ++i) {
            values.push_back(255 - i);
        }
    }
    rig.run(state, filter, rig.input(ibpfMono8, randomBytes(kPixels, 4)));
}

// Mixes the channels a little, with an offset, as a colour correction does.
constexpr std::array<std::array<double, 4>, 3> kTwist{{
    {0.9, 0.08, 0.02, 2.0},
    {0.05, 0.9, 0.05, -1.0},
    {0.02, 0.1, 0.88, 0.5},
}};

void ours_twist8(benchmark::State& state) {
    Rig rig;
    CFltColorTwist filter;
    filter.SetEnabled(true);
    // The weights in each row of kTwist add up to 1, so a grey pixel moves only by the offsets:
    // 100, 100, 100 becomes 102, 99 and 100.5 before rounding.
    for (int row = 0; row < 3; ++row) {
        const auto& r = kTwist[static_cast<std::size_t>(row)];
        filter.SetRow(row, r[0], r[1], r[2], r[3]);
    }
    rig.run(state, filter, rig.input(ibpfRGBx888Packed, randomBytes(kPixels * 4, 5)));
}

// Gains between about 0.7 and 1.4, from a calibration image of middle greys.
std::vector<std::uint8_t> calibrationGreys() {
    std::vector<std::uint8_t> greys = randomBytes(kPixels, 6);
    for (std::uint8_t& g : greys) {
        // Maps 0 to 100, 128 to 150 and 255 to 200. The product is computed as int, so 255 * 100
        // does not overflow, and no grey is 0, which the division in reference_flatfield8 relies
        // on.
        g = static_cast<std::uint8_t>(100 + g * 100 / 255);
    }
    return greys;
}

void ours_flatfield8(benchmark::State& state) {
    Rig rig;
    SharedCorrectionImage correction;
    CFltFlatField filter(&correction);
    CImageLayout2D& calibration = rig.input(ibpfMono8, calibrationGreys());
    // The correction is prepared outside the timed loop: the calibration image goes through the
    // filter once in ResetAndAddFrame mode, is then passed to RestoreCorrectionImage, and only
    // after that is the mode switched to Apply for the measured runs.
    filter.SetMode(CFltPixelCorrectionBase::ResetAndAddFrame);
    rig.once(filter, calibration);
    filter.RestoreCorrectionImage(&rig.driver, &calibration, 1);
    filter.SetMode(CFltPixelCorrectionBase::Apply);
    rig.run(state, filter, rig.input(ibpfMono8, randomBytes(kPixels, 7)));
}

void scale(benchmark::State& state, ScalerInterpolation interpolation) {
    Rig rig;
    CFltSoftScaler filter;
    filter.SetEnabled(true);
    filter.SetInterpolationMode(static_cast<int>(interpolation));
    filter.SetOutputSize(kScaledWidth, kScaledHeight);
    rig.run(state, filter, rig.input(ibpfRGBx888Packed, randomBytes(kPixels * 4, 8)));
}
void ours_scale_linear(benchmark::State& state) {
    scale(state, ScalerInterpolation::Linear);
}
void ours_scale_cubic(benchmark::State& state) {
    scale(state, ScalerInterpolation::Cubic);
}

void ours_rotate8(benchmark::State& state) {
    Rig rig;
    CFltRotate filter;
    filter.SetEnabled(true);
    filter.SetAngle(kRotation);
    rig.run(state, filter, rig.input(ibpfMono8, randomBytes(kPixels, 9)));
}

// The reference, on one thread.

cv::Mat randomMat(int type, unsigned seed, int bits = 8) {
    cv::Mat mat(kHeight, kWidth, type);
    // Here total() times elemSize() is one byte per channel, so CV_8UC4 draws kPixels * 4 bytes,
    // the same count and order as the filter's source. A single copy is enough because a newly
    // allocated Mat has no gaps between rows.
    if (CV_MAT_DEPTH(type) == CV_8U) {
        const std::vector<std::uint8_t> bytes = randomBytes(mat.total() * mat.elemSize(), seed);
        std::memcpy(mat.data, bytes.data(), bytes.size());
    } else {
        const std::vector<std::uint16_t> samples = randomSamples(mat.total() * mat.channels(), bits, seed);
        std::memcpy(mat.data, samples.data(), samples.size() * sizeof(std::uint16_t));
    }
    return mat;
}

template <class Operation>
void reference(benchmark::State& state, Operation operation) {
    // The setting holds for the whole process, not just for this call. The operations write into a
    // Mat declared outside the lambda, so OpenCV allocates the result once and reuses it while
    // size and type stay the same.
    cv::setNumThreads(1);
    for (auto _ : state) {
        operation();
        benchmark::ClobberMemory();
    }
}

void reference_bayer8_rgbx(benchmark::State& state) {
    const cv::Mat mosaic = randomMat(CV_8UC1, 1);
    cv::Mat colour;
    reference(state, [&] { cv::cvtColor(mosaic, colour, cv::COLOR_BayerGB2BGRA); });
}
void reference_bayer8_balanced(benchmark::State& state) {
    const cv::Mat mosaic = randomMat(CV_8UC1, 1);
    cv::Mat table(1, 256, CV_8UC4);
    for (int i = 0; i < 256; ++i) {
        // A four-channel table gives each channel its own curve. An input of 100 becomes 180, 100
        // and 140 in blue, green and red; 200 saturates to 255 in blue and red. The fourth channel
        // comes out as 0.
        table.at<cv::Vec4b>(i) = cv::Vec4b(cv::saturate_cast<std::uint8_t>(i * 1.8), static_cast<std::uint8_t>(i),
                                           cv::saturate_cast<std::uint8_t>(i * 1.4), 0);
    }
    cv::Mat colour;
    cv::Mat balanced;
    reference(state, [&] {
        cv::cvtColor(mosaic, colour, cv::COLOR_BayerGB2BGRA);
        cv::LUT(colour, table, balanced);
    });
}
void reference_bayer10_rgb(benchmark::State& state) {
    const cv::Mat mosaic = randomMat(CV_16UC1, 1, 10);
    cv::Mat colour;
    reference(state, [&] { cv::cvtColor(mosaic, colour, cv::COLOR_BayerGB2BGR); });
}
void reference_bayer8_grey(benchmark::State& state) {
    const cv::Mat mosaic = randomMat(CV_8UC1, 1);
    cv::Mat grey;
    reference(state, [&] { cv::cvtColor(mosaic, grey, cv::COLOR_BayerGB2GRAY); });
}
// Reported as measured; the script doubles it.
void reference_bayer8_adaptive(benchmark::State& state) {
    const cv::Mat mosaic = randomMat(CV_8UC1, 1);
    cv::Mat colour;
    reference(state, [&] { cv::cvtColor(mosaic, colour, cv::COLOR_BayerGB2BGR_EA); });
}
void reference_rgbx_bgr(benchmark::State& state) {
    const cv::Mat source = randomMat(CV_8UC4, 2);
    cv::Mat result;
    reference(state, [&] { cv::cvtColor(source, result, cv::COLOR_BGRA2RGB); });
}
void reference_rgbx_grey(benchmark::State& state) {
    const cv::Mat source = randomMat(CV_8UC4, 2);
    cv::Mat result;
    reference(state, [&] { cv::cvtColor(source, result, cv::COLOR_BGRA2GRAY); });
}
void reference_mirror8(benchmark::State& state) {
    const cv::Mat source = randomMat(CV_8UC1, 3);
    cv::Mat result;
    reference(state, [&] { cv::flip(source, result, 1); });
}
void reference_lut8(benchmark::State& state) {
    const cv::Mat source = randomMat(CV_8UC1, 4);
    cv::Mat table(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i) {
        table.at<std::uint8_t>(i) = static_cast<std::uint8_t>(255 - i);
    }
    cv::Mat result;
    reference(state, [&] { cv::LUT(source, table, result); });
}
void reference_twist8(benchmark::State& state) {
    const cv::Mat source = randomMat(CV_8UC4, 5);
    // cv::transform expects the offset in the last column, after one weight for each source
    // channel. So column 3 of kTwist moves to column 4, the weight of the fourth channel stays 0,
    // and row 3 copies that channel unchanged. The first row becomes 0.9, 0.08, 0.02, 0, 2.0.
    cv::Mat matrix = cv::Mat::zeros(4, 5, CV_64F);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            matrix.at<double>(row, column == 3 ? 4 : column) = kTwist[std::size_t(row)][std::size_t(column)];
        }
    }
    matrix.at<double>(3, 3) = 1.0;
    cv::Mat result;
    reference(state, [&] { cv::transform(source, result, matrix); });
}
void reference_flatfield8(benchmark::State& state) {
    const cv::Mat source = randomMat(CV_8UC1, 7);
    const std::vector<std::uint8_t> greys = calibrationGreys();
    cv::Mat gains(kHeight, kWidth, CV_32FC1);
    // The middle of the 100 to 200 range of calibrationGreys, not a computed average. A grey of
    // 100 gives a gain of 1.5, one of 200 gives 0.75.
    const double mean = 150.0;
    for (std::size_t i = 0; i < greys.size(); ++i) {
        reinterpret_cast<float*>(gains.data)[i] = static_cast<float>(mean / greys[i]);
    }
    cv::Mat result;
    reference(state, [&] { cv::multiply(source, gains, result, 1.0, CV_8U); });
}
void resize(benchmark::State& state, int interpolation) {
    const cv::Mat source = randomMat(CV_8UC4, 8);
    cv::Mat result;
    reference(state, [&] { cv::resize(source, result, cv::Size(kScaledWidth, kScaledHeight), 0, 0, interpolation); });
}
void reference_scale_linear(benchmark::State& state) {
    resize(state, cv::INTER_LINEAR);
}
void reference_scale_cubic(benchmark::State& state) {
    resize(state, cv::INTER_CUBIC);
}
void reference_rotate8(benchmark::State& state) {
    const cv::Mat source = randomMat(CV_8UC1, 9);
    // The output size of the filter: the turned corners' box.
    CFltRotate filter;
    // This filter only reports a size and never processes an image. The box of the picture turned
    // by 30 degrees is 2592 * cos 30 + 1944 * sin 30, about 3217, wide and 2592 * sin 30 + 1944 *
    // cos 30, about 2980, high.
    filter.SetAngle(kRotation);
    CImageLayout2D layout{ibpfMono8};
    layout.Allocate(ibpfMono8, kWidth, kHeight);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    filter.GetOutputDimension(layout, &width, &height);
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(kWidth / 2.0F, kHeight / 2.0F), kRotation, 1.0);
    cv::Mat result;
    reference(state, [&] {
        cv::warpAffine(source, result, turn, cv::Size(int(width), int(height)), cv::INTER_NEAREST, cv::BORDER_CONSTANT);
    });
}

// The name is pasted into both function names and both labels, so OX_PAIR(lut8) needs ours_lut8
// and reference_lut8 and does not compile without either. The final semicolon comes from the line
// that uses the macro.
#define OX_PAIR(name)                                                           \
    BENCHMARK(ours_##name)->Name("ours/" #name)->Unit(benchmark::kMillisecond); \
    BENCHMARK(reference_##name)->Name("reference/" #name)->Unit(benchmark::kMillisecond)

OX_PAIR(bayer8_rgbx);
OX_PAIR(bayer8_balanced);
OX_PAIR(bayer10_rgb);
OX_PAIR(bayer8_grey);
OX_PAIR(bayer8_adaptive);
OX_PAIR(rgbx_bgr);
OX_PAIR(rgbx_grey);
OX_PAIR(mirror8);
OX_PAIR(lut8);
OX_PAIR(twist8);
OX_PAIR(flatfield8);
OX_PAIR(scale_linear);
OX_PAIR(scale_cubic);
OX_PAIR(rotate8);

}  // namespace
}  // namespace ox
