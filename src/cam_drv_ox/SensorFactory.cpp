/*
 * Turns a board identifier into a sensor driver and answers questions about the board without
 * creating one. A constant table ties type codes to a creating function, a log text, HDR features
 * and FPGA choices, and findBoard is the way into it. createSensor throws for an unknown board,
 * whereas the queries that use the table answer with an empty value. Nothing here changes at run
 * time, so the functions can be called in any order.
 */
#include "cam_drv_ox/SensorFactory.h"

#include <algorithm>

#include "cam_drv_ox/ccd/SensorCCD.h"
#include "cam_drv_ox/ccd/SensorCCDAfe.h"
#include "cam_drv_ox/cmos/SensorA1000ERS.h"
#include "cam_drv_ox/cmos/SensorA1000GS.h"
#include "cam_drv_ox/cmos/SensorKAC2.h"
#include "cam_drv_ox/cmos/SensorMT9J003.h"
#include "cam_drv_ox/cmos/SensorMT9M001.h"
#include "cam_drv_ox/cmos/SensorMT9P031.h"
#include "cam_drv_ox/cmos/SensorMT9V033.h"
#include "foundation/Error.h"

namespace ox {
namespace {

constexpr int kUnknownBoardError = -9;

struct SensorBoard {
    // Values of BoardId::TypeMask.
    std::initializer_list<std::uint32_t> types;
    // Used as a format string with the caller's name and the board identifier, so each text needs
    // one %s and then one integer conversion.
    const char* foundText;
    std::unique_ptr<CSensor> (*create)(CSensorInterface&);
    std::optional<SensorHdrFeatures> hdr{};
    bool hdrOnlyWhenGrey = false;
    // Only for the variant with SDRAM.
    SensorDictionary (*fpgaFileChoices)() = nullptr;
};

template <class Sensor>
std::unique_ptr<CSensor> create(CSensorInterface& services) {
    return std::make_unique<Sensor>(&services);
}

// No type code stands in two rows, so their order does not matter; with a duplicate the earlier
// row would win. Paired codes differ by BoardId::XType, as in 188 = 60 + 128.
constexpr SensorBoard kBoards[] = {
    {
        .types = {0, 16, 32, 48, 64},
        .foundText = "%s: Found Sensor Type general CCD (id=%x).\n",
        .create = create<CSensorCCD>,
    },
    {
        .types = {128, 144, 160, 176, 192},
        .foundText = "%s: Found Sensor Type general CCD X-type (id=%x).\n",
        .create = create<CSensorCCDAfe>,
    },
    {
        .types = {40, 168},
        .foundText = "%s: Found Sensor Type KAC2 (id=%x).\n",
        .create = create<CSensorKAC2>,
    },
    {
        .types = {44, 172},
        .foundText = "%s: Found Sensor Type Micron MT9D001 (id=%x).\n",
        .create = create<CSensorMT9M001>,
    },
    {
        .types = {92, 220},
        .foundText = "%s: Found Sensor Type Micron MT9P031 (id=%x).\n",
        .create = create<CSensorMT9P031>,
    },
    {
        .types = {60, 188},
        .foundText = "%s: Found Sensor Type Micron MT9V034 (id=%x).\n",
        .create = create<CSensorMT9V033>,
        .hdr = SensorHdrFeatures{CSensorMT9V033::kKneePointCount, CSensorMT9V033::kFixedHdrModeCount, true},
        .fpgaFileChoices = CSensorMT9V033::GetFPGAFileDictionary,
    },
    {.types = {108, 236},
     .foundText = "%s: Trying Sensor Type Aptina MT9M021 (id=%x).\n",
     .create = create<CSensorA1000GS>},
    {
        .types = {124, 252},
        .foundText = "%s: Trying Sensor Type Aptina MT9M023/24 (id=%x).\n",
        .create = create<CSensorA1000ERS>,
        .hdr = SensorHdrFeatures{0, CSensorA1000ERS::kFixedHdrModeCount, false},
        .hdrOnlyWhenGrey = true,
    },
    {.types = {204}, .foundText = "%s: Trying Sensor Type Aptina MT9J003 (id=%x).\n", .create = create<CSensorMT9J003>},
};

const SensorBoard* findBoard(std::uint32_t boardId) {
    const auto* board = std::ranges::find_if(kBoards, [&](const SensorBoard& candidate) {
        // The mask drops the colour bits and everything above the low byte: 0x403D gives 0x3C,
        // which is 60, the same row as for its grey sibling 0x403C.
        return std::ranges::count(candidate.types, boardId & BoardId::TypeMask) != 0;
    });
    return board != std::end(kBoards) ? board : nullptr;
}

}  // namespace

std::unique_ptr<CSensor> createSensor(std::uint32_t boardId, CSensorInterface& services, const char* origin) {
    const SensorBoard* board = findBoard(boardId);
    if (board == nullptr) {
        // Logged before the throw because the exception's text does not carry the identifier.
        services.log_message(SensorLogLevel::Debug, "%s: No valid Sensor Type found (id=%x).\n", origin, boardId);
        throw Eox("No valid Sensor Type found ", kUnknownBoardError);
    }
    services.log_message(SensorLogLevel::Debug, board->foundText, origin, boardId);
    return board->create(services);
}

SensorColorMode sensorColorModeOf(std::uint32_t boardId) {
    switch (boardId & BoardId::ColorMask) {
        case 0:
            return SensorColorMode::Grey;
        case 1:
            return SensorColorMode::BayerMosaic;
        default:
            return SensorColorMode::Unknown;
    }
}

std::optional<SensorHdrFeatures> sensorHdrFeaturesOf(std::uint32_t boardId) {
    const SensorBoard* board = findBoard(boardId);
    // The colour condition matters only for rows with hdrOnlyWhenGrey: type 124 with colour bits 0
    // gets its features, while 125 (colour bits 1) gets none.
    if (board == nullptr || (board->hdrOnlyWhenGrey && sensorColorModeOf(boardId) != SensorColorMode::Grey)) {
        return std::nullopt;
    }
    return board->hdr;
}

SensorDictionary fpgaFileChoicesOf(std::uint32_t boardId) {
    constexpr std::uint32_t kCmosWithSdram = BoardId::Cmos | BoardId::XType;
    const SensorBoard* board = findBoard(boardId);
    // Both bits must be set, so comparing with zero would not do: 0x40BC (type 188) gets the
    // choices, 0x403C (type 60) an empty list.
    if (board == nullptr || board->fpgaFileChoices == nullptr || (boardId & kCmosWithSdram) != kCmosWithSdram) {
        return {};
    }
    return board->fpgaFileChoices();
}

}  // namespace ox
