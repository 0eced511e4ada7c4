/*
 * Drives firmware and FPGA loading against a simulated camera. Generated or built-in Intel HEX
 * text goes through the parser, which hands segments to a callback, either a local collector or
 * the RAM and EEPROM loaders. The tests then inspect the memory, the EEPROM, the transfer log and
 * the product ID. A device must be reopened after new firmware starts or the power is cycled, and
 * a text source must be rewound before it is read again.
 */
#include <cstdio>
#include <string>

#include "fx2/Fx2.h"
#include "fx2/Fx2Firmware.h"
#include "tests/fx2/Fx2Camera.h"
#include "tests/support/DebugCapture.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Records of `count` bytes each, from `address` on, holding the low byte of their own addresses.
std::string hexRecords(uint16_t address, size_t bytes, size_t perRecord = 16) {
    std::string text;
    for (size_t done = 0; done < bytes; done += perRecord) {
        // The last record may be shorter: 20 bytes at 16 per record give records of 16 and 4.
        const size_t length = std::min(perRecord, bytes - done);
        char field[16];
        // A record starts with a colon, its byte count, a 16-bit address and type 00, which stands
        // for data.
        std::snprintf(field, sizeof field, ":%02X%04X00", static_cast<unsigned>(length),
                      static_cast<unsigned>(address + done));
        text += field;
        for (size_t i = 0; i < length; ++i) {
            std::snprintf(field, sizeof field, "%02X", static_cast<unsigned>((address + done + i) & 0xFF));
            text += field;
        }
        text += "00\r\n";  // checksums are not examined
    }
    return text;
}

const std::string kEnd = ":00000001FF\r\n";

// One call of the parser's callback, without the data itself; the defaulted comparison lets whole
// lists be matched.
struct Poked {
    uint16_t address;
    bool external;
    size_t length;
    bool operator==(const Poked&) const = default;
};

// The context must be the vector that parse passes in. Returning 0 tells the parser to go on.
int collect(void* context, uint16_t address, bool external, std::span<const uint8_t> data) {
    static_cast<std::vector<Poked>*>(context)->push_back({address, external, data.size()});
    return 0;
}

std::pair<int, std::vector<Poked>> parse(const std::string& text) {
    TextSource source(text);
    std::vector<Poked> poked;
    const int result = parse_ihex(source, &poked, fx2_is_external, collect);
    return {result, poked};
}

TEST(IntelHex, CollectsConsecutiveRecordsIntoSegments) {
    // The 2000 consecutive bytes are handed over as 63 records, 63 * 16 = 1008 bytes, and then the
    // other 992. The jump to 0xE000 starts a segment of its own.
    auto [result, poked] = parse("# a comment\n" + hexRecords(0, 2000) + hexRecords(0xE000, 16) + kEnd);
    EXPECT_EQ(result, 0);
    EXPECT_THAT(poked, ElementsAre(Poked{0, false, 1008}, Poked{1008, false, 992}, Poked{0xE000, false, 16}));

    // This segment starts below 0x2000 but ends at 0x2008, and is then external as a whole.
    std::tie(result, poked) = parse(hexRecords(0x1FF8, 16) + hexRecords(0xE100, 16));
    EXPECT_EQ(result, 0);  // the end record is missing, which is only reported
    EXPECT_THAT(poked, ElementsAre(Poked{0x1FF8, true, 16}, Poked{0xE100, false, 16}));
}

TEST(IntelHex, RefusesWhatIsNoDataRecord) {
    // In order: a blank line, a record of type 04, one that announces 16 data bytes but holds one,
    // and one too short even for its header.
    const struct {
        std::string text;
        int result;
    } cases[] = {
        {"\r\n" + kEnd, kHexNotARecord},
        {":020000040000FA\r\n", kHexUnsupportedType},
        {":1000000000\r\n", kHexRecordTooShort},
        {":0\n", kHexRecordTooShort},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse(text).first, expected) << text;
    }
}

TEST(RamLoad, ABlankControllerGetsTheBuiltInFirmwareAndAppears) {
    EXPECT_EQ(fx2_builtin_firmware().size(), 19123u);
    for (const sim::BootImage boot : {sim::BootImage::Blank, sim::BootImage::Identifiers}) {
        Fx2Camera fx2({.boot = boot});
        EXPECT_NE(fx2.device.productId, kProductRunningFirmware);
        TextSource firmware(fx2_builtin_firmware());
        EXPECT_EQ(fx2_load_ram(&fx2.device, firmware), 0);
        // The controller comes back as a device with another product ID once the firmware runs, so
        // the old connection has to be replaced.
        fx2.reopen();
        EXPECT_EQ(fx2.device.productId, kProductRunningFirmware);
        const std::string_view text = fx2_builtin_firmware();
        // The search finds the 16-byte record for address 0. Its header takes 9 characters and
        // three data bytes take 6 more, so offset 15 is the fourth byte, the one that belongs at
        // address 3.
        EXPECT_EQ(
            fx2.camera.controllerMemory()[3],
            static_cast<uint8_t>(std::stoi(std::string(text.substr(text.find(":10000000") + 15, 2)), nullptr, 16)));
    }
}

TEST(RamLoad, RefusesExternalMemory) {
    // One block lies wholly outside the internal memory, the other starts inside and runs 8 bytes
    // past 0x2000. Both are refused, and the product ID shows that no firmware was started.
    for (const uint16_t address : {uint16_t{0x2000}, uint16_t{0x1FF8}}) {
        Fx2Camera fx2({.boot = sim::BootImage::Blank});
        const std::string text = hexRecords(address, 16) + kEnd;
        TextSource source(text);
        DebugCapture debug;
        EXPECT_EQ(fx2_load_ram(&fx2.device, source), kHexPokeFailed);
        EXPECT_THAT(debug.text(), HasSubstr("Cannot write 16 bytes external memory"));
        EXPECT_EQ(fx2.device.productId, kProductDefault);
    }
}

TEST(EepromLoad, WritesTheC2ImageRecordByRecord) {
    Fx2Camera fx2;
    const std::string text = hexRecords(0, 10) + kEnd;
    TextSource source(text);
    EXPECT_EQ(fx2_load_eeprom(&fx2.device, source, "fx2", 0xF1, false), 0);
    // The image takes 27 bytes: a header of 8, a record head of 4, 10 bytes of data and a closing
    // record of 5.
    const Bytes image = fx2.camera.eeprom(0, 27);
    EXPECT_EQ(image[0], kBootFirmware);
    // Of the requested 0xF1 only bits 6 and 0 are kept, which leaves 0x41.
    EXPECT_EQ(image[7], 0x41);
    // Length and address are stored high byte first: 10 bytes for address 0.
    EXPECT_THAT(Bytes(image.begin() + 8, image.begin() + 12), ElementsAre(0x00, 0x0A, 0x00, 0x00));
    EXPECT_THAT(Bytes(image.begin() + 12, image.begin() + 22), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));
    // The top bit of the length 0x8001 marks the last record; its single byte 0 goes to address
    // 0xE600, the control register that lets the processor run.
    EXPECT_THAT(Bytes(image.begin() + 22, image.end()), ElementsAre(0x80, 0x01, 0xE6, 0x00, 0x00));

    // Only a power cycle makes the controller boot from the EEPROM, which proves that the image
    // works and not just that its bytes are right.
    fx2.camera.powerCycle();
    fx2.reopen();
    EXPECT_EQ(fx2.device.productId, kProductRunningFirmware);
    EXPECT_THAT(fx2.camera.controllerMemory()[9], 9);

    EXPECT_EQ(fx2_load_eeprom(&fx2.device, source, "an21", 0, false), -1);
}

TEST(EepromLoad, VerifyingOnlyReads) {
    Fx2Camera fx2;
    TextSource firmware(fx2_builtin_firmware());
    ASSERT_EQ(fx2_load_eeprom(&fx2.device, firmware, "fx2", 0, false), 0);
    const Bytes written = fx2.camera.eeprom();

    fx2.camera.startLog();
    // The load above read the source to its end, so a verification without this would compare
    // nothing.
    firmware.rewind();
    EXPECT_EQ(fx2_load_eeprom(&fx2.device, firmware, "fx2", 0, true), 0);
    EXPECT_TRUE(fx2.camera.log(sim::isI2cWrite(kEepromAddress)).empty());

    // Inverting the byte guarantees a mismatch whatever the firmware holds there.
    fx2.camera.writeEeprom(100, Bytes{static_cast<uint8_t>(written[100] ^ 0xFF)});
    firmware.rewind();
    EXPECT_EQ(fx2_load_eeprom(&fx2.device, firmware, "fx2", 0, true), kHexPokeFailed);
    EXPECT_TRUE(fx2.camera.log(sim::isI2cWrite(kEepromAddress)).empty());
    EXPECT_EQ(fx2.camera.eeprom(0, 1)[0], kBootFirmware);
}

TEST(EepromLoad, TheBuiltInFirmwareEndsBelowTheUserData) {
    Fx2Camera fx2;
    const Bytes before = fx2.camera.eeprom();
    TextSource firmware(fx2_builtin_firmware());
    ASSERT_EQ(fx2_load_eeprom(&fx2.device, firmware, "fx2", 0, false), 0);
    const Bytes after = fx2.camera.eeprom();
    // Everything from the limit upwards must be the same as before the load.
    EXPECT_TRUE(std::equal(before.begin() + kBootImageLimit, before.end(), after.begin() + kBootImageLimit));
}

TEST(EepromLoad, RefusesTooLongAFirmwareBeforeWritingAnything) {
    Fx2Camera fx2;
    const std::string text = hexRecords(0, 0x1C00) + kEnd;
    TextSource source(text);
    fx2.camera.startLog();
    EXPECT_EQ(fx2_load_eeprom(&fx2.device, source, "fx2", 0, false), kFirmwareTooLong);
    // The length must therefore be known before the first write, so a refused image leaves the
    // EEPROM as it was.
    EXPECT_TRUE(fx2.camera.log(sim::isI2cWrite(kEepromAddress)).empty());
}

TEST(EepromLoad, AFailureLeavesTheC0Byte) {
    Fx2Camera fx2;
    const std::string text = hexRecords(0, 100) + kEnd;
    TextSource source(text);
    // Three EEPROM writes pass before one fails, so the load breaks off part of the way through.
    fx2.camera.inject({.kind = sim::FaultKind::Fail, .only = sim::isI2cWrite(kEepromAddress), .after = 3});
    EXPECT_LT(fx2_load_eeprom(&fx2.device, source, "fx2", 0, false), 0);
    // The first byte must not announce firmware while the image is incomplete, or the controller
    // would try to boot from it.
    EXPECT_EQ(fx2.camera.eeprom(0, 1)[0], kBootIdentifiers);
}

// The bytes sent over the bulk-out endpoint, in transfers.
std::vector<size_t> bulkWrites(const sim::Camera& camera) {
    std::vector<size_t> lengths;
    for (const sim::Transfer& transfer : camera.log(sim::isKind(sim::TransferKind::BulkOut))) {
        lengths.push_back(transfer.length);
    }
    return lengths;
}

TEST(FpgaLoad, SendsTheBitstreamThenTheLastClocks) {
    Fx2Camera fx2;
    fx2.camera.startLog();
    EXPECT_EQ(fx2_fpga_load(&fx2.device, sim::makeBitFile(150)), 0);
    EXPECT_TRUE(fx2.camera.isFpgaConfigured());
    // The 150 bytes go out as 64 + 64 + 22, followed by one extra byte for the final clocks.
    EXPECT_THAT(bulkWrites(fx2.camera), ElementsAre(64, 64, 22, 1));
    const auto ports = fx2.requests(kFx2Port);
    ASSERT_EQ(ports.size(), 3u);
    // The port is written twice, 0x0000 and then 0x0100, and read once at the end.
    EXPECT_EQ(ports[0].value, 0x0000);
    EXPECT_EQ(ports[1].value, 0x0100);
    EXPECT_EQ(ports[2].kind, sim::TransferKind::ControlIn);
}

TEST(FpgaLoad, RefusesAHeaderThatDoesNotFit) {
    Fx2Camera fx2;
    Bytes bitFile = sim::makeBitFile(150);
    Bytes wrongPreamble = bitFile;
    wrongPreamble[3] = 0;
    Bytes longer = bitFile;
    longer.resize(bitFile.size() - 1);  // the stated length runs past the end
    Bytes noText(bitFile.begin(), bitFile.begin() + 20);
    // Besides the wrong preamble and the missing last byte, this covers a file cut off after 20
    // bytes and an empty one. None may cause a bulk transfer.
    for (const Bytes& file : {wrongPreamble, longer, noText, Bytes{}}) {
        fx2.camera.startLog();
        EXPECT_EQ(fx2_fpga_load(&fx2.device, file), kFpgaBadHeader);
        EXPECT_TRUE(bulkWrites(fx2.camera).empty());
    }
}

TEST(FpgaLoad, AnEmptyBitstreamFails) {
    Fx2Camera fx2;
    // Configures the FPGA first, so that the last check shows the failed load really cleared the
    // earlier configuration.
    EXPECT_EQ(fx2_fpga_load(&fx2.device, sim::makeBitFile(150)), 0);
    Bytes empty = sim::makeBitFile(150);
    empty.resize(empty.size() - 150);
    // Zeroes the four bytes of the stated length, so the header agrees with the missing data and
    // passes; the load then fails only because the FPGA does not report completion.
    for (size_t i = 1; i <= 4; ++i) {
        empty[empty.size() - i] = 0;
    }
    EXPECT_EQ(fx2_fpga_load(&fx2.device, empty), kFpgaNotDone);
    EXPECT_FALSE(fx2.camera.isFpgaConfigured());
}

// A bulk-out endpoint that reports success and moves nothing.
class Stuck final : public CUsbDrvDevice {
    struct EndPoint final : CUsbDrvEndPoint {
        uint32_t read(uint8_t*, int32_t&) override { return kUsbSuccess; }
        uint32_t write(const uint8_t*, int32_t&) override { return kUsbSuccess; }
        uint32_t xferData(uint8_t*, int32_t& length) override {
            // Success with a length of 0 is the trap: a sender that checks the status alone and
            // loops until all is sent would never finish.
            length = 0;
            return kUsbSuccess;
        }
        uint32_t setTransferSize(uint32_t) override { return 0; }
        uint32_t setQueueDepth(uint32_t) override { return 0; }
        uint32_t resetPipe() override { return 0; }
        uint32_t abortPipe() override { return 0; }
        uint32_t beginRead(uint8_t*, int32_t, uint32_t&, usbdriver::Overlapped&) override { return 0; }
        uint32_t transferStatus() const override { return 0; }
        void cancelRead(usbdriver::Overlapped&) override {}
    };

public:
    Stuck() {
        // One endpoint serves both as control and as bulk-out. The array owns it, and the control
        // pointer merely refers to it.
        m_endPoints[0] = std::make_unique<EndPoint>();
        m_controlEndPoint = m_endPoints[0].get();
    }
    uint32_t open(uint8_t) override { return 0; }
    uint32_t close() override { return 0; }
    bool isOpen() const override { return true; }
    uint8_t deviceCount() override { return 1; }
    uint32_t setAltIntfc(uint8_t, uint8_t) override { return 0; }
    CUsbDrvEndPoint* endPoint(uint8_t address) override {
        return address == kBulkOutEndPoint ? m_endPoints[0].get() : nullptr;
    }
    os::DeviceHandle handle() const override { return os::DeviceHandle::Invalid; }
    const char16_t* serialString() const override { return u""; }
};

TEST(FpgaLoad, ATransferThatMovesNothingFails) {
    Stuck device;
    EXPECT_EQ(fx2_write_fpga_bits(&device, Bytes(10)), -1);
    // The control requests succeed on this device, so the load gets as far as sending and reports
    // the failure under its own code.
    EXPECT_EQ(fx2_fpga_load(&device, sim::makeBitFile(20)), kFpgaSendFailed);
}

}  // namespace
}  // namespace ox::test
