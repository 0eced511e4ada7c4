/*
 * Builds the sensor model that fits a board. makeSensor() looks up the board's family code in
 * kFamilies and calls the maker stored beside it, which constructs the model with the same type
 * and bench.
 */
#include "simulator/sensors/Sensor.h"

#include <algorithm>

#include "simulator/sensors/A1000.h"
#include "simulator/sensors/Ccd.h"
#include "simulator/sensors/Kac2.h"
#include "simulator/sensors/Mt9j003.h"
#include "simulator/sensors/Mt9m001.h"
#include "simulator/sensors/Mt9p031.h"
#include "simulator/sensors/Mt9v033.h"

namespace ox::sim {
namespace {

template <class Model>
std::unique_ptr<Sensor> make(BoardType type, const Bench& bench) {
    return std::make_unique<Model>(type, bench);
}

struct Family {
    uint8_t code;  // BoardType::sensorFamily()
    std::unique_ptr<Sensor> (*make)(BoardType, const Bench&);
};

// Several codes may share a model, but a code must stand here once: the search takes the first
// match.
constexpr Family kFamilies[] = {
    {0x00, make<Ccd>},     {0x10, make<Ccd>},     {0x20, make<Ccd>},     {0x30, make<Ccd>},
    {0x40, make<Ccd>},     {0x28, make<Kac2>},    {0x2C, make<Mt9m001>}, {0x3C, make<Mt9v033>},
    {0x5C, make<Mt9p031>}, {0x4C, make<Mt9j003>}, {0x6C, make<A1000>},   {0x7C, make<A1000>},
};

}  // namespace

std::unique_ptr<Sensor> makeSensor(BoardType type, const Bench& bench) {
    const auto* family = std::ranges::find(kFamilies, type.sensorFamily(), &Family::code);
    return family == std::end(kFamilies) ? nullptr : family->make(type, bench);
}

}  // namespace ox::sim
