/*
 * Checks the functions that split, merge, reorder, narrow, widen, copy and fill interleaved
 * channels against results worked out one sample at a time. A typical test copies the destination
 * into an expected image, writes only the samples that the call should change, makes the call and
 * compares the two. The copy has to come before the call: a channel that must be left alone then
 * shows up as a difference if it was written. Bodies passed to forEachInstructionSet must build
 * their destinations inside, or copy them afresh, so that one run does not see the results of
 * another.
 */
#include "platform/primitives/Channels.h"

#include "tests/support/InstructionSets.h"
#include "tests/support/Pixels.h"

namespace ox::prim {
namespace {

using test::Pixels;
using Byte = std::uint8_t;
using Word = std::uint16_t;

// Splits a packed image into planes and merges those same planes into a second image, so the merge
// reads what the split wrote. Both steps have their own expectation, which tells a faulty split
// from a faulty merge.
template <class Sample, std::size_t Channels>
void expectSplitAndMerge(test::Shape shape) {
    SCOPED_TRACE(testing::Message() << Channels << " x " << sizeof(Sample) << " bytes, width " << shape.width);
    const Pixels<Sample, Channels> packed(shape);
    Pixels<Sample, Channels> merged(shape);
    Pixels<Sample, Channels> expectedMerged = merged;
    std::vector<Pixels<Sample>> planes(Channels, Pixels<Sample>(shape));
    std::vector<Pixels<Sample>> expectedPlanes = planes;
    Planes<Sample, Channels> views;
    Planes<const Sample, Channels> sources;
    for (std::size_t c = 0; c < Channels; ++c) {
        // The read-only views for the merge refer to the same planes as the writable ones for the
        // split, so no copy lies between the two calls.
        sources[c] = views[c] = planes[c].view();
        // One pass fills both expectations: channel c of the packed image is what plane c must
        // hold after the split and what channel c must hold after the merge.
        packed.forEachPixel(
            [&](int x, int y) { expectedMerged.at(x, y, c) = expectedPlanes[c].at(x, y) = packed.at(x, y, c); });
    }
    // ASSERT_EQ returns from this helper only. A failed split skips the merge, which would have no
    // meaningful input, and the caller goes on with its next case.
    ASSERT_EQ(split(packed.source(), views), Status::Ok);
    for (std::size_t c = 0; c < Channels; ++c) {
        EXPECT_EQ(planes[c].samples(), expectedPlanes[c].samples());
    }
    ASSERT_EQ(merge(sources, merged.view()), Status::Ok);
    EXPECT_EQ(merged.samples(), expectedMerged.samples());
}

TEST(Channels, SplitAndMergeMoveEverySample) {
    test::forEachInstructionSet([] {
        for (const test::Shape shape : test::kShapes) {
            expectSplitAndMerge<Byte, 2>(shape);
            expectSplitAndMerge<Byte, 3>(shape);
            expectSplitAndMerge<Byte, 4>(shape);
            expectSplitAndMerge<Word, 2>(shape);
            expectSplitAndMerge<Word, 3>(shape);
            expectSplitAndMerge<Word, 4>(shape);
        }
    });
}

TEST(Channels, MergingThreeOfFourKeepsTheFourthOrSetsIt) {
    test::forEachInstructionSet([] {
        for (const test::Shape shape : test::kShapes) {
            const Pixels<Byte> a(shape), b(shape), c(shape);
            Pixels<Byte, 4> actual(shape);
            // Channel 3 is never written in the loop below, so it keeps the destination's own
            // value, as the first call must leave it.
            Pixels<Byte, 4> expected = actual;
            a.forEachPixel([&](int x, int y) {
                expected.at(x, y, 0) = a.at(x, y);
                expected.at(x, y, 1) = b.at(x, y);
                expected.at(x, y, 2) = c.at(x, y);
            });
            ASSERT_EQ(mergeKeepingFourth({a.source(), b.source(), c.source()}, actual.view()), Status::Ok);
            EXPECT_EQ(actual.samples(), expected.samples()) << shape.width;
            // From here on the fourth channel must be 0x5C in each pixel, while the other three
            // stay as the first call left them. The second call writes over the same image.
            expected.forEachPixel([&](int x, int y) { expected.at(x, y, 3) = 0x5C; });
            ASSERT_EQ(mergeWithFourth({a.source(), b.source(), c.source()}, actual.view(), 0x5C), Status::Ok);
            EXPECT_EQ(actual.samples(), expected.samples()) << shape.width;
        }
    });
}

TEST(Channels, DroppingTheFourthStaysWithinEachRow) {
    test::forEachInstructionSet([] {
        // Going through the widths one by one reaches each remainder that a vector loop can leave
        // at the end of a row. The second row shows whether a write ran on past the end of the
        // first.
        for (int width = 1; width < 60; ++width) {
            for (const ChannelOrder order : {ChannelOrder::Same, ChannelOrder::Reversed}) {
                const Pixels<Byte, 4> src({width, 2, 1});
                Pixels<Byte, 3> actual({width, 2, 5});
                Pixels<Byte, 3> expected = actual;
                src.forEachPixel([&](int x, int y) {
                    for (int c = 0; c < 3; ++c) {
                        // Reversed takes channel 2 - c, so a source pixel (1, 2, 3, 9) becomes (3,
                        // 2, 1), and Same gives (1, 2, 3).
                        expected.at(x, y, c) = src.at(x, y, order == ChannelOrder::Same ? c : 2 - c);
                    }
                });
                ASSERT_EQ(dropFourth(src.source(), actual.view(), order), Status::Ok);
                EXPECT_EQ(actual.samples(), expected.samples()) << width;
            }
        }
    });
}

// Images whose output outgrows the cache are written past it, from an aligned address in each row or, without gaps
// between rows, in the whole image at once.
TEST(Channels, DroppingTheFourthOfLargeImagesKeepsEverySample) {
    // 2901 pixels of 3 bytes make rows of 8703 bytes, no multiple of 16, so rows that follow each
    // other without a gap start at differing alignments. Either image has about 8.7 million bytes
    // of output.
    for (const test::Shape shape : {test::Shape{2901, 1000}, test::Shape{2897, 1001, 7}}) {
        const Pixels<Byte, 4> src({shape.width, shape.height});
        const Pixels<Byte, 3> before(shape);
        Pixels<Byte, 3> expected = before;
        src.forEachPixel([&](int x, int y) {
            for (int c = 0; c < 3; ++c) {
                expected.at(x, y, c) = src.at(x, y, 2 - c);
            }
        });
        // The source and the expectation are costly at this size and do not depend on the
        // instruction set, so they are built once. Only the destination is renewed, from the same
        // starting image.
        test::forEachInstructionSet([&] {
            Pixels<Byte, 3> actual = before;
            ASSERT_EQ(dropFourth(src.source(), actual.view(), ChannelOrder::Reversed), Status::Ok);
            // Comparing inside EXPECT_TRUE reports a mismatch by the width alone, without printing
            // samples.
            EXPECT_TRUE(actual.samples() == expected.samples()) << shape.width;
        });
    }
}

TEST(Channels, CopyingTheLastChannelTouchesNoOther) {
    const test::Shape shape{35, 3, 2};
    const Pixels<Word, 4> src(shape);
    Pixels<Word, 3> actual(shape);
    Pixels<Word, 3> expected = actual;
    src.forEachPixel([&](int x, int y) { expected.at(x, y, 2) = src.at(x, y, 3); });
    // The offset of a region counts samples while its width here counts pixels: starting at 3 puts
    // the first sample on channel 3 of the first pixel. The 4 and 3 passed below are the samples
    // from one pixel to the next in source and destination.
    const auto from = src.source().region(3, 0, shape.width, shape.height);
    ASSERT_EQ(copyChannel(from, 4, actual.view().region(2, 0, shape.width, shape.height), 3), Status::Ok);
    EXPECT_EQ(actual.samples(), expected.samples());
}

// Entry c of order names the source channel that goes to channel c: {3, 0, 1, 2} turns (a, b, c,
// d) into (d, a, b, c). Used is the number of entries; with three entries for four channels, the
// fourth must keep the destination's value.
template <class Sample, std::size_t Channels, std::size_t Used>
void expectSwap(test::Shape shape, const std::array<int, Used>& order, bool inPlace) {
    SCOPED_TRACE(testing::Message() << Channels << " x " << sizeof(Sample) << " bytes, width " << shape.width);
    Pixels<Sample, Channels> src(shape);
    Pixels<Sample, Channels> actual = inPlace ? src : Pixels<Sample, Channels>(shape);
    Pixels<Sample, Channels> expected = actual;
    src.forEachPixel([&](int x, int y) {
        for (std::size_t c = 0; c < Used; ++c) {
            expected.at(x, y, c) = src.at(x, y, order[c]);
        }
    });
    Status status;
    // Only the call that fits the length of order is instantiated, since the condition is known at
    // compile time.
    if constexpr (Used == Channels) {
        status = swapChannels<Sample, Channels>(src.source(), actual.view(), order);
    } else {
        status = swapChannelsKeepingFourth(src.source(), actual.view(), order);
    }
    ASSERT_EQ(status, Status::Ok);
    EXPECT_EQ(actual.samples(), expected.samples());
}

TEST(Channels, SwappingReordersAlsoInPlace) {
    test::forEachInstructionSet([] {
        for (const test::Shape shape : test::kShapes) {
            for (const bool inPlace : {false, true}) {
                expectSwap<Byte, 3, 3>(shape, {2, 1, 0}, inPlace);
                // A source channel may be named twice: {1, 2, 2} turns (a, b, c) into (b, c, c)
                // and drops a.
                expectSwap<Word, 3, 3>(shape, {1, 2, 2}, inPlace);
                expectSwap<Byte, 4, 4>(shape, {3, 0, 1, 2}, inPlace);
                expectSwap<Byte, 4, 3>(shape, {2, 1, 0}, inPlace);
            }
        }
    });
    Byte pixel[3] = {};
    const ImageView<Byte> view{pixel, 3, 1, 1};
    // Three channels are numbered 0 to 2, so an order that names channel 3 has to be refused.
    EXPECT_EQ((swapChannels<Byte, 3>(view, view, {0, 1, 3})), Status::BadSize);
}

TEST(Channels, WideningToFourKeepsTheFourth) {
    test::forEachInstructionSet([] {
        for (const test::Shape shape : test::kShapes) {
            for (const ChannelOrder order : {ChannelOrder::Same, ChannelOrder::Reversed}) {
                const Pixels<Byte, 3> src(shape);
                // The destination has a shape of its own, whose third number does not follow the
                // source's, so the two need not share a row layout.
                Pixels<Byte, 4> actual({shape.width, shape.height, 3});
                Pixels<Byte, 4> expected = actual;
                src.forEachPixel([&](int x, int y) {
                    for (int c = 0; c < 3; ++c) {
                        expected.at(x, y, c) = src.at(x, y, order == ChannelOrder::Same ? c : 2 - c);
                    }
                });
                ASSERT_EQ(widenToFour(src.source(), actual.view(), order), Status::Ok);
                EXPECT_EQ(actual.samples(), expected.samples()) << shape.width;
            }
        }
    });
}

TEST(Channels, FillingOneChannelTouchesNoOther) {
    Pixels<Word, 3> image({9, 3, 2});
    Pixels<Word, 3> expected = image;
    image.forEachPixel([&](int x, int y) { expected.at(x, y, 2) = 4095; });
    // The region starts at sample 2, the third channel of the first pixel, and the step of 3 leads
    // to the same channel of the next one.
    ASSERT_EQ(fillChannel<Word>(image.view().region(2, 0, 9, 3), 3, 4095), Status::Ok);
    EXPECT_EQ(image.samples(), expected.samples());
}

TEST(Channels, FillAndCopyKeepToTheirRegion) {
    std::vector<Word> image = {1, 2, 3, 4, 5, 6};
    // The pitch is in bytes: 6 bytes are three words, so the rows are {1, 2, 3} and {4, 5, 6}.
    const ImageView<Word> view{image.data(), 6, 3, 2};
    // Copying column 0 to column 2 gives {1, 2, 1} and {4, 5, 4}. The fill must come second, or
    // the copy would carry 999 along.
    ASSERT_EQ(copy<Word>(view.region(0, 0, 1, 2), view.region(2, 0, 1, 2)), Status::Ok);
    ASSERT_EQ(fill<Word>(view.region(0, 0, 1, 2), 999), Status::Ok);
    // Regions of two samples and one sample do not match. The image is compared after this call,
    // so the refused copy must not have written anything.
    EXPECT_EQ(copy<Word>(view.region(0, 0, 2, 1), view.region(2, 0, 1, 1)), Status::BadSize);
    EXPECT_EQ(image, (std::vector<Word>{999, 2, 1, 999, 5, 4}));
}

}  // namespace
}  // namespace ox::prim
