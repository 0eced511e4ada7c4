/*
 * Translates a program's driver requests into calls on a Device. Control codes, writes and reads
 * first take the camera's lock and check that the camera can be reached; a control transfer is
 * then unpacked from its header into a Setup. Reads are only queued here, marked with this handle
 * as their owner, and finish later through their Overlapped record. Cancelling, aborting the pipe
 * or destroying the handle takes them off the queue again.
 */
#include "simulator/Handle.h"

#include <algorithm>

#include "platform/usbdriver/UsbDriver.h"
#include "simulator/Device.h"

namespace ox::sim {
namespace {

using usbdriver::ControlCode;
using usbdriver::Error;
using usbdriver::IoResult;

constexpr uint32_t kBulkOutEndpoint = 0x01;
// USB sets the top bit of an endpoint address for data towards the host: 0x82 is endpoint 2,
// inwards.
constexpr uint32_t kBulkInEndpoint = 0x82;

// Offsets in the header of a control transfer.
enum Header : size_t {
    kDirection = 0,
    kTarget = 4,
    kOwnSize = 8,
    kDataLength = 12,
    kReserved = 16,
    kValue = 22,
    kIndex = 24,
    kSetupLength = 26,
    kRequestType = 28,
    kRequestCode = 29,
    kHeaderSize = 30,
};

constexpr uint32_t kDeviceToHost = 1;
constexpr uint32_t kTargetDevice = 0;
constexpr uint8_t kVendorRequest = 2;

// The size comes first, as littleEndian() checks no bounds. Both length fields must then match
// what follows the header: a request of 94 bytes has to say 64 twice. The second has 16 bits, so
// more than 65535 bytes of data are refused.
bool isWellFormed(ByteView request) {
    if (request.size() < kHeaderSize) {
        return false;
    }
    const size_t length = request.size() - kHeaderSize;
    return littleEndian(request, kDirection, 4) <= kDeviceToHost &&
           littleEndian(request, kTarget, 4) == kTargetDevice && littleEndian(request, kOwnSize, 4) == kHeaderSize &&
           littleEndian(request, kDataLength, 4) == length && littleEndian(request, kSetupLength, 2) == length &&
           std::ranges::all_of(request.subspan(kReserved, kValue - kReserved), [](uint8_t b) { return b == 0; }) &&
           request[kRequestType] == kVendorRequest;
}

}  // namespace

Handle::Handle(std::shared_ptr<Device> device, Visit visit) : m_device(std::move(device)), m_visit(visit) {}

// Queued reads point to this handle, so they must go before it does. The lock is released before
// m_device is, so the mutex still exists even if this was the last reference to the camera.
Handle::~Handle() {
    const auto lock = m_device->lock();
    m_device->endReads(Error::OperationAborted, [this](const Device::Read& read) { return read.owner == this; });
}

// Needs the camera's lock. Plugging in again brings a new visit, so a handle from an earlier one
// never recovers; after sleep it does.
Error Handle::reachability() const {
    if (m_device->visit() != m_visit) {
        return Error::DeviceNotConnected;
    }
    return m_device->isAsleep() ? Error::GeneralFailure : Error::None;
}

IoResult Handle::ioControl(uint32_t code, ByteView in, std::span<uint8_t> out) {
    const auto lock = m_device->lock();
    if (const Error error = reachability(); error != Error::None) {
        return {error};
    }
    switch (static_cast<ControlCode>(code)) {
        case ControlCode::GetDeviceDescriptor:
            return m_device->readDescriptor(kDeviceDescriptor, out);
        case ControlCode::GetString:
            return in.size() == 1 ? m_device->readDescriptor(kStringDescriptor | in[0], out)
                                  : IoResult{Error::InvalidParameter};
        case ControlCode::ControlTransfer:
            return controlTransfer(in, out);
        case ControlCode::AbortPipe:
            return pipeRequest(true, in);
        case ControlCode::ResetPipe:
            return pipeRequest(false, in);
    }
    // Reached by codes that are none of the enumerators, as the cast lets them through.
    return {Error::InvalidFunction};
}

IoResult Handle::controlTransfer(ByteView in, std::span<uint8_t> out) {
    // `out` is laid out like `in`, with the data behind 30 bytes of header, and so must be as long
    // even when data goes to the camera. The byte count returned covers the data alone.
    if (!isWellFormed(in) || out.size() < in.size()) {
        return {Error::InvalidParameter};
    }
    const Setup setup{.request = in[kRequestCode],
                      .value = static_cast<uint16_t>(littleEndian(in, kValue, 2)),
                      .index = static_cast<uint16_t>(littleEndian(in, kIndex, 2))};
    if (littleEndian(in, kDirection, 4) == kDeviceToHost) {
        return m_device->controlIn(setup, out.subspan(kHeaderSize, in.size() - kHeaderSize));
    }
    return m_device->controlOut(setup, in.subspan(kHeaderSize));
}

IoResult Handle::pipeRequest(bool abort, ByteView in) {
    // A request of the wrong size becomes endpoint 0, which the next check refuses.
    const uint32_t endpoint = in.size() == 4 ? littleEndian(in, 0, 4) : 0;
    if (endpoint != kBulkInEndpoint && endpoint != kBulkOutEndpoint) {
        return {Error::InvalidParameter};
    }
    if (endpoint == kBulkInEndpoint) {
        m_pipeAborted = abort;
        if (abort) {
            // Ends the reads of all handles on the camera, while m_pipeAborted turns away new ones
            // on this handle alone.
            m_device->endReads(Error::OperationAborted);
        }
    }
    m_device->monitor().record(
        {.kind = abort ? TransferKind::AbortPipe : TransferKind::ResetPipe, .index = static_cast<uint16_t>(endpoint)});
    return {};
}

IoResult Handle::write(ByteView data) {
    const auto lock = m_device->lock();
    const Error error = reachability();
    return error == Error::None ? m_device->bulkOut(data) : IoResult{error};
}

// Success means only that the read is queued. It may be complete before this returns, as
// queueRead() delivers at once; until it is, `buffer` and `overlapped` must stay valid.
Error Handle::read(std::span<uint8_t> buffer, usbdriver::Overlapped& overlapped) {
    const auto lock = m_device->lock();
    if (const Error error = reachability(); error != Error::None) {
        return error;
    }
    if (buffer.empty()) {
        return Error::InvalidParameter;
    }
    if (m_pipeAborted || !m_device->controller().runsFirmware()) {
        return Error::GeneralFailure;
    }
    m_device->queueRead({this, buffer, &overlapped});
    return Error::None;
}

// Does not ask whether the camera can be reached. A read that has already completed is no longer
// queued, and nothing happens.
void Handle::cancel(usbdriver::Overlapped& overlapped) {
    const auto lock = m_device->lock();
    m_device->endReads(Error::OperationAborted, [&](const Device::Read& read) { return read.record == &overlapped; });
}

}  // namespace ox::sim
