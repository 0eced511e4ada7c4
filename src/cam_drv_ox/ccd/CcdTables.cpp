/*
 * Holds the constant descriptions of five CCD types for two families of boards, and fits a
 * camera's properties to the CCD it carries. Each type joins its geometry and line form to a table
 * of blocks, in which every block is paired with the slot it belongs to. The families list the
 * same types in the same order and reach the outside only through two spans. The functions at the
 * end work on the properties instead: two hand rows of limits and choices to tailor, and
 * calibrationDescription reads the pixel clocks back from the services, so it reflects whatever
 * clocks they hold when it is called.
 */
#include "cam_drv_ox/ccd/CcdTables.h"

#include <utility>

#include "cam_drv_ox/PropertyRows.h"

namespace ox {
namespace {

using Slot = std::pair<std::size_t, CcdBlock>;

// ---- The plain boards: blocks by CCD

constexpr Slot kPlain640[] = {
    {CcdSlot::Exposure, {6, 11, 11, 12, 11, 11, 11, 0, 10, 11, 11, 15, 7, 639, 0, -1, 1}},
    {CcdSlot::LongExposure, {6, 11, 11, 12, 11, 11, 11, 0, 10, 11, 11, 15, 7, 639, 0, -1, 2}},
    {CcdSlot::Readout, {6, 5, 5, 5, 5, 5, 5, 0, 5, 5, 5, 15, 7, 639, 0, -1, 4}},
    {CcdSlot::Flush, {6, 0, 2, 11, 11, 11, 11, 0, 11, 11, 11, 11, 23, 0, 0, -1, 8}},
    {CcdSlot::Spare, {6, 0, 2, 11, 11, 11, 11, 0, 11, 11, 11, 11, 77, 0, 0, -1, 8}},
    {CcdSlot::Transfer, {0, 0, 0, 5, 5, 5, 5, 0, 5, 5, 5, 0, 0, 10, 0, -1, 16}},
};

// This table alone has a LowSmear row. It equals the Transfer row except for 20 in place of 8, and
// its numbers are the same as those of the Transfer block that the boards with a serial front end
// use for this CCD. Rows 0 to 4 are also reused there by position, so new rows belong at the end.
constexpr Slot kPlain1024[] = {
    {CcdSlot::Exposure, {6, 11, 11, 13, 39, 19, 39, 0, 18, 49, 23, 28, 7, 1023, 0, -1, 1}},
    {CcdSlot::LongExposure, {6, 11, 11, 13, 39, 19, 39, 0, 18, 49, 23, 28, 7, 1023, 0, -1, 2}},
    {CcdSlot::Readout, {6, 11, 11, 13, 39, 19, 39, 0, 18, 39, 23, 28, 7, 1023, 0, -1, 4}},
    {CcdSlot::Flush, {0, 6, 2, 10, 11, 11, 11, 0, 10, 11, 10, 11, 7, 0, 0, -1, 8}},
    {CcdSlot::Spare, {0, 6, 2, 10, 11, 11, 11, 0, 10, 11, 10, 11, 7, 0, 0, -1, 8}},
    {CcdSlot::Transfer, {0, 0, 0, 0, 8, 8, 8, 0, 8, 8, 8, 0, 0, 20, 0, -1, 16}},
    {CcdSlot::LowSmear, {0, 0, 0, 0, 20, 20, 20, 0, 20, 20, 20, 0, 0, 20, 0, -1, 16}},
};

// The eighth number is 17 in every row, where the tables of the form A types have 0. LongExposure
// differs from Exposure only in 20000 instead of 1599 and in its last number. The first three rows
// are reused by position in kAfe1600.
constexpr Slot kPlain1600[] = {
    {CcdSlot::Exposure, {3, 3, 43, 17, 17, 17, 17, 17, 17, 17, 77, 27, 11, 1599, 0, -1, 1}},
    {CcdSlot::LongExposure, {3, 3, 43, 17, 17, 17, 17, 17, 17, 17, 77, 27, 11, 20000, 0, -1, 2}},
    {CcdSlot::Readout, {3, 3, 43, 17, 17, 17, 17, 17, 17, 17, 77, 27, 11, 1599, 0, -1, 4}},
    {CcdSlot::Flush, {0, 6, 6, 17, 17, 17, 17, 17, 17, 17, 77, 11, 11, 0, 0, -1, 8}},
    {CcdSlot::Spare, {0, 6, 6, 17, 17, 17, 17, 17, 17, 17, 77, 11, 11, 0, 0, -1, 8}},
    {CcdSlot::Transfer, {0, 0, 4, 17, 17, 17, 17, 17, 17, 17, 77, 0, 2, 20, 0, -1, 16}},
};

// The first five rows are alike up to their last number, and Transfer differs from them only in
// having 20 instead of 639 as well. The additional FastSkip row occurs in this table alone. Both
// families use the table unchanged, so an edit here reaches both.
constexpr Slot kPlain640FastSkip[] = {
    {CcdSlot::Exposure, {4, 5, 19, 3, 11, 11, 11, 0, 10, 11, 11, 15, 16, 639, 0, -1, 1}},
    {CcdSlot::LongExposure, {4, 5, 19, 3, 11, 11, 11, 0, 10, 11, 11, 15, 16, 639, 0, -1, 2}},
    {CcdSlot::Readout, {4, 5, 19, 3, 11, 11, 11, 0, 10, 11, 11, 15, 16, 639, 0, -1, 4}},
    {CcdSlot::Flush, {4, 5, 19, 3, 11, 11, 11, 0, 10, 11, 11, 15, 16, 639, 0, -1, 8}},
    {CcdSlot::Spare, {4, 5, 19, 3, 11, 11, 11, 0, 10, 11, 11, 15, 16, 639, 0, -1, 8}},
    {CcdSlot::Transfer, {4, 5, 19, 3, 11, 11, 11, 0, 10, 11, 11, 15, 16, 20, 0, -1, 16}},
    {CcdSlot::FastSkip, {1, 1, 1, 1, 1, 1, 11, 0, 1, 1, 1, 1, 1, 20, 0, -1, 16}},
};

// As they stand: the exposure block's length ends at B14, and the flush blocks' mask matches every override bit.
constexpr Slot kPlain1360[] = {
    {CcdSlot::Exposure, {7, 7, 19, 11, 77, 77, 77, 27, 49, 77, 77, 17, 1359, 0, -1, 1, 1}},
    {CcdSlot::LongExposure, {7, 7, 19, 11, 77, 77, 77, 27, 49, 77, 77, 19, 17, 20000, 0, -1, 2}},
    {CcdSlot::Readout, {7, 7, 19, 11, 77, 77, 77, 27, 49, 77, 77, 19, 17, 1599, 0, -1, 4}},
    {CcdSlot::Flush, {0, 0, 0, 0, 32, 32, 32, 13, 24, 32, 32, 55, 0, 0, 0, 0, -1}},
    {CcdSlot::Spare, {0, 0, 0, 0, 32, 32, 32, 13, 24, 32, 32, 55, 0, 0, 0, 0, -1}},
    {CcdSlot::Transfer, {0, 0, 0, 11, 77, 77, 77, 27, 49, 77, 77, 0, 0, 20, 0, -1, 16}},
};

constexpr std::array<int, 5> kNoSkipScale = {1, 1, 1, 1, 1};
// Used for the 1024-pixel CCD in both families; the other types keep the factor 1 throughout.
constexpr std::array<int, 5> kSkipScale1024 = {2, 2, 2, 2, 1};

// typeIndex equals the position in the array and variant is one more, here and in kAfeTypes; a new
// type has to keep both in step. Designated initialisers must follow the order in which CcdType
// declares its members, and a member left out would silently take its default.
constexpr CcdType kPlainTypes[] = {
    {.code = CcdCode::Ccd640,
     .width = 640,
     .height = 480,
     .typeIndex = 0,
     .variant = 1,
     .form = CcdLineForm::A,
     .transfer = CcdTransfer::Vga,
     .readoutXOffset = 9,
     .minClks = 1054,
     .blocks = kPlain640,
     .vskip = 9,
     .vblck = 64,
     .skipScale = kNoSkipScale},
    {.code = CcdCode::Ccd1024,
     .width = 1024,
     .height = 768,
     .typeIndex = 1,
     .variant = 2,
     .form = CcdLineForm::A,
     .transfer = CcdTransfer::Xga,
     .readoutXOffset = 10,
     .minClks = 1731,
     .blocks = kPlain1024,
     .vskip = 8,
     .vblck = 4,
     .skipScale = kSkipScale1024},
    {.code = CcdCode::Ccd1600,
     .width = 1600,
     .height = 1200,
     .typeIndex = 2,
     .variant = 3,
     .form = CcdLineForm::B,
     .transfer = CcdTransfer::Uxga,
     .readoutXOffset = 19,
     .minClks = 1163,
     .blocks = kPlain1600,
     .vskip = 10,
     .vblck = 10,
     .skipScale = kNoSkipScale},
    {.code = CcdCode::Ccd640FastSkip,
     .width = 640,
     .height = 480,
     .typeIndex = 3,
     .variant = 4,
     .form = CcdLineForm::A,
     .transfer = CcdTransfer::VgaFastSkip,
     .readoutXOffset = 9,
     .minClks = 1054,
     .blocks = kPlain640FastSkip,
     .vskip = 9,
     .vblck = 9,
     .skipScale = kNoSkipScale},
    {.code = CcdCode::Ccd1360,
     .width = 1360,
     .height = 1024,
     .typeIndex = 4,
     .variant = 5,
     .form = CcdLineForm::A5,
     .transfer = CcdTransfer::Sxga,
     .readoutXOffset = 23,
     .minClks = 1054,
     .blocks = kPlain1360,
     .vskip = 13,
     .vblck = 13,
     .skipScale = kNoSkipScale},
};

// ---- The boards with a serial front end: where their blocks differ, and their geometry

constexpr Slot kAfe1024[] = {
    kPlain1024[0], kPlain1024[1], kPlain1024[2],
    kPlain1024[3], kPlain1024[4], {CcdSlot::Transfer, {0, 0, 0, 0, 20, 20, 20, 0, 20, 20, 20, 0, 0, 20, 0, -1, 16}},
};

// Exposure, LongExposure and Readout are copied from the plain table by position, so reordering
// kPlain1600 would change what lands here. Flush and Spare have 2 instead of 6 as their third
// number; Transfer has 0 as its third and thirteenth, where the plain row has 4 and 2.
constexpr Slot kAfe1600[] = {
    kPlain1600[0],
    kPlain1600[1],
    kPlain1600[2],
    {CcdSlot::Flush, {0, 6, 2, 17, 17, 17, 17, 17, 17, 17, 77, 11, 11, 0, 0, -1, 8}},
    {CcdSlot::Spare, {0, 6, 2, 17, 17, 17, 17, 17, 17, 17, 77, 11, 11, 0, 0, -1, 8}},
    {CcdSlot::Transfer, {0, 0, 0, 17, 17, 17, 17, 17, 17, 17, 77, 0, 0, 20, 0, -1, 16}},
};

// LongExposure, Readout and Transfer come from rows 1, 2 and 5 of kPlain1360, so their positions
// there must not move. The other three rows are this table's own.
constexpr Slot kAfe1360[] = {
    {CcdSlot::Exposure, {7, 7, 19, 11, 77, 77, 77, 27, 49, 77, 77, 17, 1359, 0, -1, 1}},
    kPlain1360[1],
    kPlain1360[2],
    {CcdSlot::Flush, {0, 0, 0, 0, 32, 32, 32, 13, 24, 32, 32, 55, 0, 0, 0, 0, -1, 8}},
    {CcdSlot::Spare, {0, 0, 0, 0, 32, 32, 32, 13, 24, 32, 32, 55, 0, 0, 0, 0, -1, 8}},
    kPlain1360[5],
};

// Sizes, minimum clocks, vskip and skip factors match kPlainTypes. What differs is vblck, which is
// 0 throughout, and readoutXOffset, which is 4 higher (13 instead of 9 for 640 pixels) except for
// the 1360-pixel CCD, where both families have 23. The 1600-pixel CCD also changes its line form
// from B to B2. A correction to a shared value has to be made in both arrays.
constexpr CcdType kAfeTypes[] = {
    {.code = CcdCode::Ccd640,
     .width = 640,
     .height = 480,
     .typeIndex = 0,
     .variant = 1,
     .form = CcdLineForm::A,
     .transfer = CcdTransfer::Vga,
     .readoutXOffset = 13,
     .minClks = 1054,
     .blocks = kPlain640,
     .vskip = 9,
     .vblck = 0,
     .skipScale = kNoSkipScale},
    {.code = CcdCode::Ccd1024,
     .width = 1024,
     .height = 768,
     .typeIndex = 1,
     .variant = 2,
     .form = CcdLineForm::A,
     .transfer = CcdTransfer::Xga,
     .readoutXOffset = 14,
     .minClks = 1731,
     .blocks = kAfe1024,
     .vskip = 8,
     .vblck = 0,
     .skipScale = kSkipScale1024},
    {.code = CcdCode::Ccd1600,
     .width = 1600,
     .height = 1200,
     .typeIndex = 2,
     .variant = 3,
     .form = CcdLineForm::B2,
     .transfer = CcdTransfer::Uxga,
     .readoutXOffset = 23,
     .minClks = 1163,
     .blocks = kAfe1600,
     .vskip = 10,
     .vblck = 0,
     .skipScale = kNoSkipScale},
    {.code = CcdCode::Ccd640FastSkip,
     .width = 640,
     .height = 480,
     .typeIndex = 3,
     .variant = 4,
     .form = CcdLineForm::A,
     .transfer = CcdTransfer::VgaFastSkip,
     .readoutXOffset = 13,
     .minClks = 1054,
     .blocks = kPlain640FastSkip,
     .vskip = 9,
     .vblck = 0,
     .skipScale = kNoSkipScale},
    {.code = CcdCode::Ccd1360,
     .width = 1360,
     .height = 1024,
     .typeIndex = 4,
     .variant = 5,
     .form = CcdLineForm::A5,
     .transfer = CcdTransfer::Sxga,
     .readoutXOffset = 23,
     .minClks = 1054,
     .blocks = kAfe1360,
     .vskip = 13,
     .vblck = 0,
     .skipScale = kNoSkipScale},
};

}  // namespace

// The arrays are private to this source file and live as long as the program, so these views never
// dangle. They are built from constant data at compile time, so initialisers of other static
// objects can already read them.
const std::span<const CcdType> kPlainCcdTypes = kPlainTypes;
const std::span<const CcdType> kAfeCcdTypes = kAfeTypes;

// The window limits follow from the full size. For 640 x 480 the width runs from 4 to 640 and
// starts at 632, while the left edge goes up to 636, which leaves room for the smallest width.
// Each row limits one property by itself: a left edge of 636 and a width of 640 both pass, so
// their sum has to be checked elsewhere. The full width should be a multiple of 4 and the full
// height even, or the maximum would not lie on the step.
void addCcdLimits(CSensorInterface& services, const CcdLimits& ccd) {
    using namespace rows;
    const int w = ccd.fullWidth;
    const int h = ccd.fullHeight;
    // The black level row has 0 as both minimum and maximum, which pins the property to 0; it
    // applies only when pinsBlackLevel is set.
    tailor(services,
           {
               floatLimits(CameraEntry::Gain_dB, {.value = 0.0, .min = ccd.minGain_dB, .max = 29.7, .step = 0.045}),
               floatLimits(CameraEntry::Offset_pc, {.value = 0.0, .min = ccd.minOffset_pc, .max = 100.0, .step = 1.0}),
               limits(CameraEntry::Expose_us, {.value = 20000, .min = 0, .max = 10000000, .step = 1}),
               limits(CameraEntry::LineDelay_clk, {.value = 0, .min = 0, .max = 2000, .step = 10}),
               limits(CameraEntry::OffsetAutoBlackLevel, {.value = 0, .min = 0, .max = 0, .step = 1})
                   .when(ccd.pinsBlackLevel),
               limits(CameraAoiEntry::W, {.value = w - 8, .min = 4, .max = w, .step = 4}),
               limits(CameraAoiEntry::H, {.value = h - 8, .min = 2, .max = h, .step = 2}),
               limits(CameraAoiEntry::X, {.value = 0, .min = 0, .max = w - 4, .step = 4}),
               limits(CameraAoiEntry::Y, {.value = 0, .min = 0, .max = h - 2, .step = 2}),
           });
}

// Horizontal binning is offered on every board, the two modes with vertical binning only on
// monochrome boards or when allBinnings is set. A colour board without that flag is thus left with
// BinningH. Plain boards also get the fast centre readout and a medium black-level speed. The
// preset clock of 24000 has to remain one of the clocks listed in the row above it.
void addCcdChoices(CSensorInterface& services, const CcdChoices& choices) {
    using namespace rows;
    tailor(services,
           {
               modes({ExposeMode::Overlapped, ExposeMode::NoShutter}),
               modes({ShutterMode::FrameShutter}),
               modes({BinningMode::BinningH}),
               modes({BinningMode::BinningV, BinningMode::BinningHV}).when(!choices.color || choices.allBinnings),
               modes({TriggerMode::OnDemand, TriggerMode::OnLowLevel, TriggerMode::OnHighLevel,
                      TriggerMode::OnFallingEdge, TriggerMode::OnRisingEdge, TriggerMode::OnHighExpose}),
               modes({ShutterMode::FrameShutterWithFastCenterReadout}).when(choices.plainBoard),
               digoutTriggerSources().when(choices.digoutTrigger),
               value(CameraEntry::OffsetAutoBlackSpeed, static_cast<int>(OffsetAutoBlackSpeed::Medium))
                   .when(choices.plainBoard),
               unrecommendedPixelClocks({6000, 8000, 10000}),
               pixelClocks({12000, 20000, 24000}),
               value(CameraEntry::PixelClock_KHz, 24000),
               modes({FlashType::Standard}),
           });
}

// Builds one " list=" entry for each pixel clock, followed by two fixed parameters. Clocks of
// 12000 and 20000 give " list=12000 list=20000 param=" and so on. The text begins with a space,
// and without any clocks it consists of the parameters alone.
std::string calibrationDescription(CSensorInterface& services) {
    SensorDictionary clocks;
    services.getPropIEnumDict("", entryName(CameraEntry::PixelClock_KHz), clocks);
    std::string text;
    // Only the value is used, not the name. The entries come in the order of the dictionary, which
    // need not be the order of the frequencies.
    for (const auto& [name, value] : clocks) {
        text += " list=" + std::to_string(value);
    }
    return text + " param=SensorResetDelayDelta;-8;7;0 param=SensorVideoSampleDelayDelta;-8;7;0";
}

}  // namespace ox
