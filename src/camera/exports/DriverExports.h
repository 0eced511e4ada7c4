// The module's six entry points, the only names it exports. The host calls them from one thread at a
// time, in this order: DriverSetParam (the parent of the library-wide lists), DriverEnum, DriverInit for
// each camera to open, DriverGetParam at any time after DriverEnum, DriverClose for each instance and
// DriverEnumClose last. Everything else goes through the property lists that they publish.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ox {

// What DriverGetParam and DriverSetParam exchange. Only the low 32 bits of the value are used.
struct DriverParamRecord {
    std::int32_t type;
    std::uint32_t unused;
    std::uint64_t value;
};

namespace DriverParamType {
enum : std::int32_t { Integer = 5, Component = 6 };
}

namespace DriverParam {
enum : int {
    DevicePresent = 1,  // DriverGetParam: is the device whose list the input names present?
    LibWideParent = 2,  // DriverSetParam: the list that holds the library-wide "Callbacks"
};
}

}  // namespace ox

extern "C" {

// The number of cameras found; each gets a list inside `parentList`, which must not be the library's root.
int DriverEnum(std::uint32_t parentList);
int DriverEnumClose();
// Opens the camera whose device list is `deviceList`, and gives the handle of its driver instance.
int DriverInit(std::uint32_t deviceList, std::uint32_t* driver);
int DriverClose(std::uint32_t driver);
int DriverGetParam(std::uint32_t ignored, int id, const ox::DriverParamRecord* input, std::size_t inputSize,
                   ox::DriverParamRecord* output, std::size_t outputSize);
int DriverSetParam(std::uint32_t ignored, int id, const ox::DriverParamRecord* input, std::size_t inputSize);

using DriverEnumFunction = int (*)(std::uint32_t);
using DriverEnumCloseFunction = int (*)();
using DriverInitFunction = int (*)(std::uint32_t, std::uint32_t*);
using DriverCloseFunction = int (*)(std::uint32_t);
using DriverGetParamFunction = int (*)(std::uint32_t, int, const ox::DriverParamRecord*, std::size_t,
                                       ox::DriverParamRecord*, std::size_t);
using DriverSetParamFunction = int (*)(std::uint32_t, int, const ox::DriverParamRecord*, std::size_t);

}  // extern "C"
