#include "usb/OxUsbSnapRequest.h"

#include <algorithm>

#include "fx2/Fx2.h"
#include "platform/os/Clock.h"
#include "usb/OxUsb.h"
#include "usb/OxUsbAccess.h"
#include "usb/UsbLog.h"

namespace ox {
namespace {

constexpr int kExtraDescriptors = 16;

// Statuses of the USB stack that a back-end may pass on for a block.
constexpr uint32_t kStatusGeneralFailure = 31;
constexpr uint32_t kStatusAborted = 995;
constexpr uint32_t kStatusNotConnected = 1167;
constexpr uint32_t kStatusDeviceGone = 0xC0007000;
constexpr uint32_t kStatusCancelled = 0xC0010000;

constexpr struct {
    uint32_t bit;
    const char* name;
} kFlagNames[] = {
    {COxUsbSnapRequest::CAPTURE_ERROR, "CAPTURE_ERROR"},     {COxUsbSnapRequest::CAPTURE_TIMEOUT, "CAPTURE_TIMEOUT"},
    {COxUsbSnapRequest::FOOTER_ERROR, "FOOTER_ERROR"},       {COxUsbSnapRequest::DEVICE_GONE, "DEVICE_GONE"},
    {COxUsbSnapRequest::REQUEST_ABORTED, "REQUEST_ABORTED"}, {COxUsbSnapRequest::GENERIC_ERROR, "GENERIC_ERROR"},
};

}  // namespace

struct COxUsbSnapRequest::Block {
    uint8_t* address = nullptr;
    int32_t length = 0;
    usbdriver::Overlapped overlapped;
};

COxUsbSnapRequest::COxUsbSnapRequest(COxUsb& connection, int maxPixels, int blockSize)
    : m_connection(connection), m_maxPixels(maxPixels), m_blockSize(blockSize), m_blockSizeLimit(maxPixels) {
    planDescriptors();
}

COxUsbSnapRequest::~COxUsbSnapRequest() {
    try {
        FinishPendingIOs();
    } catch (...) {  // NOLINT(bugprone-empty-catch): the reads are ended all the same
    }
}

int COxUsbSnapRequest::descriptorCount() const {
    return static_cast<int>(m_blocks.size());
}

void COxUsbSnapRequest::planDescriptors() {
    if (m_RemainingBlockCount > 0) {
        FinishPendingIOs();
    }
    const int64_t blockSize = std::max(m_blockSize, 1);
    const int64_t count = (blockSize + 2 * int64_t{std::max(m_maxPixels, 0)}) / blockSize + kExtraDescriptors;
    m_blocks = std::vector<Block>(static_cast<size_t>(count));
    m_currentBlock = 0;
}

void COxUsbSnapRequest::IncUseCount() {
    if (++m_UseCount > 1) {
        OX_USB_LOG(m_connection.getLogWriter(), Debug, "%s: m_UseCount = %d\n", "ox::COxUsbSnapRequest::IncUseCount",
                   m_UseCount);
    }
}

void COxUsbSnapRequest::DecUseCount() {
    if (--m_UseCount < 0) {
        OX_USB_LOG(m_connection.getLogWriter(), Debug, "%s: m_UseCount = %d\n", "ox::COxUsbSnapRequest::DecUseCount",
                   m_UseCount);
    }
}

int COxUsbSnapRequest::set_block_size(int size) {
    if (size <= 0 || size > m_blockSizeLimit || size == m_blockSize) {
        return m_blockSize;
    }
    COxUsb::Access device(m_connection);
    m_blockSize = size;
    if (CUsbDrvEndPoint* pipe = device->endPoint(kBulkInEndPoint)) {
        pipe->setTransferSize(static_cast<uint32_t>(size));
    }
    planDescriptors();
    OX_USB_LOG(m_connection.getLogWriter(), Debug, "%s: New block size = %d\n", "ox::COxUsbSnapRequest::set_block_size",
               size);
    return m_blockSize;
}

int COxUsbSnapRequest::set_pipeline_fill_level(int level) {
    if (level < 0 || level == m_fillLevel) {
        return m_fillLevel;
    }
    COxUsb::Access device(m_connection);
    m_fillLevel = level;
    if (CUsbDrvEndPoint* pipe = device->endPoint(kBulkInEndPoint)) {
        pipe->setQueueDepth(static_cast<uint32_t>(level));
    }
    OX_USB_LOG(m_connection.getLogWriter(), Debug, "%s: New pipeline fill level = %d\n",
               "ox::COxUsbSnapRequest::set_pipeline_fill_level", level);
    return m_fillLevel;
}

int COxUsbSnapRequest::set_max_number_of_pixels(int count) {
    if (count < 0 || count == m_maxPixels) {
        return m_maxPixels;
    }
    COxUsb::Access device(m_connection);
    m_maxPixels = count;
    planDescriptors();
    OX_USB_LOG(m_connection.getLogWriter(), Debug, "%s: New Maxnumberofpixels = %d\n",
               "ox::COxUsbSnapRequest::set_max_number_of_pixels", count);
    return m_maxPixels;
}

uint32_t COxUsbSnapRequest::beginBlock(CUsbDrvEndPoint& pipe, uint8_t* address, int32_t length) {
    Block& block = m_blocks[static_cast<size_t>(m_RemainingBlockCount++)];
    block.address = address;
    block.length = length;
    uint32_t headerSize = 0;
    return pipe.beginRead(address, length, headerSize, block.overlapped);
}

int COxUsbSnapRequest::start_snap(int lineBytes, int lines, int footerBytes, int triggerDelay_ms) {
    constexpr char kOrigin[] = "ox::COxUsbSnapRequest::start_snap";
    LogMsgWriter* log = m_connection.getLogWriter();
    const int64_t total = int64_t{lineBytes} * lines + footerBytes;
    m_bytesReceived = 0;
    COxUsb::Access device(m_connection);
    if (m_RemainingBlockCount != 0) {
        OX_USB_LOG(log, Warning, "%s: m_RemainingBlockCount should be 0, is %d, setting to 0 now!\n", kOrigin,
                   m_RemainingBlockCount);
        FinishPendingIOs();
    }
    CUsbDrvEndPoint* pipe = device->endPoint(kBulkInEndPoint);
    if (pipe == nullptr) {
        OX_USB_LOG(log, Error, "%s: End point 2(m_pBulkIn2) not found!!\n", kOrigin);
        return -1;
    }
    m_opening = m_connection.m_opening;
    pipe->setTransferSize(static_cast<uint32_t>(m_blockSize));
    if (total <= 0 || m_blockSize <= 0 || m_destination == nullptr || total / m_blockSize + 2 > descriptorCount()) {
        return -1;
    }
    int result = 0;
    if (triggerDelay_ms > 0) {
        result = fx2_set_trigger(&device.device());
        os::sleepMs(static_cast<uint32_t>(triggerDelay_ms));
    }
    uint32_t started = kUsbSuccess;
    m_currentBlock = 0;
    for (int64_t done = 0; done < total;) {
        const auto length = static_cast<int32_t>(std::min<int64_t>(m_blockSize, total - done));
        started |= beginBlock(*pipe, m_destination + done, length);
        done += length;
    }
    if (started != kUsbSuccess) {
        FinishPendingIOs();
        throw EGeneralUSBDeviceError(usblog::format("%s: Failed to process image request", kOrigin));
    }
    if (triggerDelay_ms == 0) {
        result |= fx2_set_trigger(&device.device());
    }
    return result;
}

uint32_t COxUsbSnapRequest::wait_snap(uint32_t& flags, int timeout_ms) {
    constexpr char kOrigin[] = "ox::COxUsbSnapRequest::wait_snap";
    LogMsgWriter* log = m_connection.getLogWriter();
    flags = 0;
    const bool queued = m_RemainingBlockCount > 0;
    if (!queued) {
        OX_USB_LOG(log, Error, "%s: ERROR!!! m_RemainingBlockCount is 0.\n", kOrigin);
        flags |= CAPTURE_ERROR;
    }
    const std::optional<std::chrono::milliseconds> timeout =
        timeout_ms > 0 ? std::optional(std::chrono::milliseconds(timeout_ms)) : std::nullopt;
    while (m_RemainingBlockCount >= 1) {
        Block& block = m_blocks[static_cast<size_t>(m_currentBlock)];
        if (!block.overlapped.wait(timeout)) {
            OX_USB_LOG(log, Debug, "%s: Wait timeout\n", kOrigin);
            flags |= CAPTURE_TIMEOUT;
            // The buffer goes back to its owner, so no read may be left on it.
            const std::lock_guard lock(m_connection.m_lock);
            FinishPendingIOs();
            return m_bytesReceived;
        }
        {
            const std::lock_guard lock(m_connection.m_lock);
            collect(block, flags);
        }
        ++m_currentBlock;
        --m_RemainingBlockCount;
    }
    if (queued) {
        flags |= CAPTURE_READY;
    }
    return m_bytesReceived;
}

// Called with the connection's lock held.
void COxUsbSnapRequest::collect(Block& block, uint32_t& flags) {
    constexpr char kOrigin[] = "ox::COxUsbSnapRequest::wait_snap";
    CUsbDrvEndPoint* pipe = pipeOfReads();
    if (pipe == nullptr) {
        // The notice of a removal may close the connection before the failed read is collected: the camera has
        // gone all the same. Closed while it is still there, for a sleep or by its owner, it has only failed. The
        // camera may be open again by now: its new pipe serves new transfers and is not this one's to abort.
        flags |= CAPTURE_ERROR;
        if (m_connection.m_removedOpening == m_opening) {
            flags |= DEVICE_GONE;
        }
        OX_USB_LOG(m_connection.getLogWriter(), Debug, "%s: Device closed\n", kOrigin);
        return;
    }
    pipe->finishRead(block.overlapped);
    const uint32_t status = pipe->transferStatus();
    pipe->blockStatus = status;
    if (status != 0) {
        switch (status) {
            case kStatusGeneralFailure:
                abort_snap();
                flags |= GENERIC_ERROR | CAPTURE_ERROR;
                break;
            case kStatusAborted:
            case kStatusCancelled:
                flags |= REQUEST_ABORTED;
                break;
            case kStatusNotConnected:
            case kStatusDeviceGone:
                abort_snap();
                flags |= DEVICE_GONE | CAPTURE_ERROR;
                break;
            default:
                if ((flags & CAPTURE_ERROR) == 0) {
                    abort_snap();
                    flags |= CAPTURE_ERROR;
                }
                break;
        }
        OX_USB_LOG(m_connection.getLogWriter(), Debug, "%s: flags: '%s', USBDStatus = 0x%x\n", kOrigin,
                   flags_to_string(flags).c_str(), status);
    }
    if ((flags & CAPTURE_ERROR) == 0) {
        m_bytesReceived += std::min(block.overlapped.result().bytes, static_cast<uint32_t>(block.length));
    }
}

int COxUsbSnapRequest::abort_snap() {
    OX_USB_LOG(m_connection.getLogWriter(), Debug, "%s: Aborting... %p\n", "ox::COxUsbSnapRequest::abort_snap",
               static_cast<void*>(this));
    COxUsb::Access device(m_connection);
    if (CUsbDrvEndPoint* pipe = device->endPoint(kBulkInEndPoint)) {
        pipe->abortPipe();
        pipe->resetPipe();
        return 1;
    }
    return 0;
}

CUsbDrvEndPoint* COxUsbSnapRequest::pipeOfReads() const {
    CUsbDrvDevice* device = m_connection.m_device.get();
    if (device == nullptr || !m_connection.isOpen() || m_connection.m_opening != m_opening) {
        return nullptr;
    }
    return device->endPoint(kBulkInEndPoint);
}

void COxUsbSnapRequest::FinishPendingIOs() {
    const std::lock_guard lock(m_connection.m_lock);
    CUsbDrvEndPoint* pipe = pipeOfReads();
    while (m_RemainingBlockCount > 0) {
        Block& block = m_blocks[static_cast<size_t>(m_currentBlock)];
        if (pipe != nullptr) {
            pipe->cancelRead(block.overlapped);
        } else {
            block.overlapped.wait();  // closing the device ended its reads
        }
        OX_USB_LOG(m_connection.getLogWriter(), Debug, "%s: Request:%p io:%p %p\n",
                   "ox::COxUsbSnapRequest::FinishPendingIOs", static_cast<void*>(this),
                   static_cast<void*>(&block.overlapped), static_cast<void*>(block.address));
        ++m_currentBlock;
        --m_RemainingBlockCount;
    }
    m_currentBlock = 0;
}

std::string COxUsbSnapRequest::flags_to_string(uint32_t flags) {
    std::string text;
    for (const auto& [bit, name] : kFlagNames) {
        if ((flags & bit) != 0) {
            text += (text.empty() ? "" : " | ") + std::string(name);
        }
    }
    return text;
}

}  // namespace ox
