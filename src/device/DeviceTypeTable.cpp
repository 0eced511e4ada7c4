#include "device/DeviceTypeTable.h"

#include <algorithm>
#include <array>

namespace ox {

namespace {

// In the order in which the models came: first generation, its board-level variants, second
// generation, its board-level variants.
constexpr std::array<std::uint16_t, 73> kCodes = {
    0x0000, 0x0001, 0x0020, 0x0021, 0x0010, 0x0011, 0x0030, 0x0031, 0x0040, 0x0041, 0x0028, 0x1028,
    0x0029, 0x1029, 0x002C, 0x007C, 0x007D, 0x003C, 0x003D, 0x005C, 0x005D,  //
    0x2000, 0x2001, 0x2020, 0x2021, 0x2010, 0x2011, 0x2030, 0x2031, 0x2040, 0x2041, 0x2028, 0x2029,
    0x202C, 0x203C, 0x203D, 0x205C, 0x205D,  //
    0x0080, 0x0081, 0x00A0, 0x00A1, 0x0090, 0x0091, 0x00B0, 0x00B1, 0x00C0, 0x00C1, 0x00A8, 0x10A8,
    0x00A9, 0x10A9, 0x00AC, 0x00BC, 0x00BD, 0x00DC, 0x00DD, 0x00EC, 0x00ED, 0x00FC, 0x00FD,  //
    0x40BC, 0x40BD, 0x40EC, 0x40ED, 0x40FC, 0x40FD, 0x40DC, 0x40DD, 0x50AC, 0x40AC, 0x40CC, 0x40CD,
};

// A model's name spells its code: "oxKestrel-" [board form] generation and series digits [sub-variant]
// colour [option], for instance oxKestrel-BX230cC for 0x40BD.
std::string modelName(std::uint32_t code) {
    std::string name = "oxKestrel-";
    if (code & DeviceTypeBit::BoardLevel) {
        name += "BL";
    } else if (code & DeviceTypeBit::BoardLevelX) {
        name += "BX";
    }
    name += (code & DeviceTypeBit::SecondGeneration) ? '2' : '1';
    name += static_cast<char>('0' + ((code >> 4) & 0x7));
    name += '0';
    constexpr const char* kSubVariants[] = {"", "a", "b", "c"};
    name += kSubVariants[(code >> 2) & 0x3];
    name += (code & DeviceTypeBit::Colour) ? 'C' : 'G';
    if (code & DeviceTypeBit::Option) {
        name += "-HR";
    }
    return name;
}

}  // namespace

DeviceTypeTable::DeviceTypeTable() {
    m_entries.reserve(kCodes.size());
    for (const std::uint16_t code : kCodes) {
        m_entries.push_back(std::make_unique<Entry>(Entry{modelName(code), code}));
    }
}

DeviceTypeTable::~DeviceTypeTable() = default;

int DeviceTypeTable::codeFromName(const std::string& name) const {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), FindByName{name});
    return found == m_entries.end() ? -1 : (*found)->code;
}

std::string DeviceTypeTable::nameFromCode(int code) const {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), FindByCode{code});
    return found == m_entries.end() ? std::string() : (*found)->name;
}

}  // namespace ox
