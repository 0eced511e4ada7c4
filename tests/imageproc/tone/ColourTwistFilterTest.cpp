/*
 * Exercises two pieces of code: the filter that multiplies each pixel by a 3 x 4 matrix, and the
 * matrix product. The filter tests start from an enabled filter with an identity matrix, so a test
 * writes just the rows it changes, runs the filter on a tiny image and reads the samples back from
 * that same image. Expected values are worked by hand, except for one larger image that OpenCV
 * transforms as well. The product is compared with a plain triple loop over random matrices.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include <opencv2/core.hpp>

#include "imageproc/filters/FltColorTwist.h"
#include "imageproc/filters/MatrixProduct.h"
#include "tests/imageproc/support/FilterTest.h"

namespace ox {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;

class ColourTwistFilter : public test::FilterTest {
protected:
    ColourTwistFilter() {
        filter.SetEnabled(true);
        identity();
    }
    // A row makes one output channel from three factors and an offset in counts. Rows and columns
    // both run blue, green, red.
    void identity() {
        filter.SetRow(0, 1, 0, 0, 0);
        filter.SetRow(1, 0, 1, 0, 0);
        filter.SetRow(2, 0, 0, 1, 0);
    }

    CFltColorTwist filter;
};

TEST_F(ColourTwistFilter, TheMatrixIsMeantForBlueGreenRedInEveryLayout) {
    filter.SetRow(0, 0, 0, 0, 10);  // blue := 10
    const std::vector<std::uint8_t> pixel = {50, 60, 70};
    CImageLayout2D& bgr = image(ibpfRGB888Packed, 1, 1, pixel);
    run(filter, &bgr);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(bgr), ElementsAre(10, 60, 70));
    // This layout stores red first, so blue is the third sample and 70 becomes 10, with the matrix
    // unchanged.
    CImageLayout2D& rgb = image(ibpfBGR888Packed, 1, 1, pixel);
    run(filter, &rgb);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(rgb), ElementsAre(50, 60, 10));
    // Two pixels per plane: red 1 2, green 3 4, blue 5 6 and a fourth plane. The third plane alone
    // becomes 10.
    CImageLayout2D& planes = image<std::uint8_t>(ibpfRGBx888Planar, 2, 1, {1, 2, 3, 4, 5, 6, 0, 0});
    run(filter, &planes);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(planes), ElementsAre(1, 2, 3, 4, 10, 10, 0, 0));
    CImageLayout2D& padded = image<std::uint8_t>(ibpfRGBx888Packed, 1, 1, {50, 60, 70, 80});
    // Blue is still 10 from the first row. Green becomes a constant 255, red is -5 and is held at
    // 0, and the fourth sample, 80, must pass through.
    filter.SetRow(1, 0, 0, 0, 255);
    filter.SetRow(2, 0, 0, 0, -5);
    run(filter, &padded);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(padded), ElementsAre(10, 255, 0, 80));
    EXPECT_EQ(log(), "");
}

TEST_F(ColourTwistFilter, ShallowSamplesAreHeldToTheirDepth) {
    filter.SetRow(0, 2, 0, 0, 0);
    filter.SetRow(1, 0, 2, 0, 0);
    filter.SetRow(2, 0, 0, 2, 0);
    // Twice 2047 is 4094 and still fits 12 bits, while twice 3000 is 6000 and is held at 4095.
    // With 16 bits the same 6000 passes and 80000 is held at 65535.
    CImageLayout2D& twelve = image<std::uint16_t>(ibpfRGB121212Packed, 1, 1, {1000, 2047, 3000});
    run(filter, &twelve);
    EXPECT_THAT(test::samplesOf<std::uint16_t>(twelve), ElementsAre(2000, 4094, 4095));
    CImageLayout2D& sixteen = image<std::uint16_t>(ibpfRGB161616Packed, 1, 1, {1000, 40000, 3000});
    run(filter, &sixteen);
    EXPECT_THAT(test::samplesOf<std::uint16_t>(sixteen), ElementsAre(2000, 65535, 6000));
}

TEST_F(ColourTwistFilter, LeavesGreyImagesAndIgnoresRowsOutOfRange) {
    filter.SetRow(0, 0, 0, 0, 10);
    // Taken after the valid row is set, so the comparison shows that rows 3 and -1 changed
    // nothing.
    const CFltColorTwist::Twist before = filter.GetTwist();
    filter.SetRow(3, 9, 9, 9, 9);
    filter.SetRow(-1, 9, 9, 9, 9);
    EXPECT_EQ(filter.GetTwist(), before);
    CImageLayout2D& grey = image<std::uint8_t>(ibpfMono8, 2, 1, {1, 2});
    // The matrix is no longer the identity here, so unchanged samples mean the grey format was
    // passed over. The result must be the very layout handed in.
    EXPECT_EQ(run(filter, &grey), &grey);
    EXPECT_THAT(test::samplesOf<std::uint8_t>(grey), ElementsAre(1, 2));
}

TEST_F(ColourTwistFilter, TwistsASmoothImageAsTheReferenceDoes) {
    // These sizes keep the ramps inside a byte: at most 6 * 39 = 234, 30 * 7 = 210, and 255 down
    // to 60.
    constexpr int kWidth = 40, kHeight = 8;
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            samples.insert(samples.end(), {static_cast<std::uint8_t>(6 * x), static_cast<std::uint8_t>(30 * y),
                                           static_cast<std::uint8_t>(255 - 5 * x)});
        }
    }
    // The values reach both limits: at x = 0, y = 0 the first row gives -0.1 * 255 + 5 = -20.5 and
    // the third 1.2 * 255 = 306.
    const double twist[3][4] = {{0.9, 0.2, -0.1, 5}, {0.1, 0.7, 0.3, -3}, {-0.2, 0.1, 1.2, 0}};
    cv::Mat matrix(3, 4, CV_64F), reference;
    for (int i = 0; i < 3; ++i) {
        filter.SetRow(i, twist[i][0], twist[i][1], twist[i][2], twist[i][3]);
        for (int j = 0; j < 4; ++j) {
            matrix.at<double>(i, j) = twist[i][j];
        }
    }
    cv::transform(cv::Mat(kHeight, kWidth, CV_8UC3, samples.data()), reference, matrix);
    CImageLayout2D& colour = image(ibpfRGB888Packed, kWidth, kHeight, samples);
    run(filter, &colour);
    // Kept in a named vector because the cv::Mat below borrows its memory instead of copying it.
    std::vector<std::uint8_t> twisted = test::samplesOf<std::uint8_t>(colour);
    // NORM_INF is the largest difference of any sample; one count leaves room for different
    // rounding.
    EXPECT_LE(cv::norm(cv::Mat(kHeight, kWidth, CV_8UC3, twisted.data()), reference, cv::NORM_INF), 1);
}

// A matrix of doubles that frees itself.
struct Matrix {
    Matrix(int rowCount, int colCount) : rows(rowCount), cols(colCount), m(AllocMatrix2D(rowCount, colCount)) {}
    ~Matrix() { FreeMatrix2D(m); }
    void fill(std::mt19937& random) {
        std::uniform_real_distribution<double> values(-2.0, 2.0);
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < cols; ++j) {
                m[i][j] = values(random);
            }
        }
    }
    // Lists the elements row by row, the order in which the test builds its plain product, so that
    // Pointwise pairs matching elements.
    std::vector<double> elements() const {
        std::vector<double> all;
        for (int i = 0; i < rows; ++i) {
            all.insert(all.end(), m[i], m[i] + cols);
        }
        return all;
    }

    int rows, cols;
    Matrix2D m;
};

TEST(MatrixProduct, EqualsThePlainProductAtEverySize) {
    // The fixed seed gives the same matrices on each run, so a failure can be repeated.
    std::mt19937 random(7);
    struct Size {
        int rows, cols, inner;
    };
    // 3 x 3 takes the plain loop, 16 x 16 one split into 8 x 8 halves, and odd sizes leave rows and columns over.
    for (const Size size : {Size{3, 3, 3}, Size{16, 16, 16}, Size{17, 13, 11}, Size{33, 9, 20}}) {
        // The inner size is the column count of a and the row count of b; c takes the two outer
        // sizes.
        Matrix a(size.rows, size.inner), b(size.inner, size.cols), c(size.rows, size.cols);
        a.fill(random);
        b.fill(random);
        c.fill(random);  // whatever it held
        MultiplyMatrices(size.rows, size.cols, size.inner, a.m, b.m, c.m);
        std::vector<double> plain;
        for (int i = 0; i < size.rows; ++i) {
            for (int j = 0; j < size.cols; ++j) {
                double sum = 0;
                for (int k = 0; k < size.inner; ++k) {
                    sum += a.m[i][k] * b.m[k][j];
                }
                plain.push_back(sum);
            }
        }
        // Another order of summation rounds differently, so exact equality would be too strict. A
        // sum has at most 20 products of magnitude 4, which keeps rounding far below 1e-9.
        EXPECT_THAT(c.elements(), Pointwise(DoubleNear(1e-9), plain)) << size.rows << "x" << size.cols;
    }
}

}  // namespace
}  // namespace ox
