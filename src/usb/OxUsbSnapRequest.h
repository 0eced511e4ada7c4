// Moves one image from the camera straight into a caller's buffer, as a row of overlapped reads.
// One thread at a time uses a request; only abort_snap and the two marks are open to any thread at any time.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/UsageInfo.h"

namespace ox {

class COxUsb;
class CUsbDrvEndPoint;

class COxUsbSnapRequest {
public:
    enum Flag : uint32_t {
        CAPTURE_READY = 0x1,  // every block was collected; the image is good only if no error bit is set as well
        CAPTURE_ERROR = 0x100,
        CAPTURE_TIMEOUT = 0x200,
        FOOTER_ERROR = 0x400,  // left to the caller
        DEVICE_GONE = 0x800,
        REQUEST_ABORTED = 0x1000,
        GENERIC_ERROR = 0x2000,
        FLAG_ERROR = 0xFF00,
    };

    // The number of descriptors follows from the other two sizes. `maxPixels` also limits the block size.
    COxUsbSnapRequest(COxUsb& connection, int maxPixels, int blockSize);
    // The descriptor count is the plan's, whatever is asked for.
    COxUsbSnapRequest(COxUsb& connection, int descriptorCount, int maxPixels, int blockSize)
        : COxUsbSnapRequest(connection, maxPixels, blockSize) {
        static_cast<void>(descriptorCount);
    }
    // Cancels the reads that are still queued.
    ~COxUsbSnapRequest();
    COxUsbSnapRequest(const COxUsbSnapRequest&) = delete;
    COxUsbSnapRequest& operator=(const COxUsbSnapRequest&) = delete;

    void IncUseCount();
    void DecUseCount();

    // Each returns the value in force, and throws EDeviceNotOpen if it changes while the camera is closed.
    int set_block_size(int size);
    int set_pipeline_fill_level(int level);
    int set_max_number_of_pixels(int count);
    // The buffer must hold image and footer, and live until wait_snap returns or the request is destroyed.
    void set_buffer(void* destination) { m_destination = static_cast<uint8_t*>(destination); }

    // Queues the reads. A delay of 0 triggers the camera afterwards; a positive one triggers first and sleeps; a
    // negative one leaves the trigger out. Returns 0, or -1 if nothing was queued or the trigger failed after
    // queuing. Throws EoxUSB exceptions, with nothing queued.
    int start_snap(int lineBytes, int lines, int footerBytes, int triggerDelay_ms);
    // Collects the reads and returns the bytes received. The time-out holds for each block; 0 or less means none.
    // Whatever the outcome, no read is queued afterwards.
    uint32_t wait_snap(uint32_t& flags, int timeout_ms);
    // Ends the queued reads of every request on the connection. 1 if there was a pipe to abort, else 0.
    int abort_snap();

    // The names of the error bits that are set, joined with " | ".
    static std::string flags_to_string(uint32_t flags);

    // Marks that the owner keeps on the request. The request itself never looks at them.
    bool isStarted() const { return m_started; }
    void setStarted(bool started) { m_started = started; }
    bool isFirstUse() const { return m_firstUse; }
    void clearFirstUse() { m_firstUse = false; }

private:
    struct Block;

    void planDescriptors();
    uint32_t beginBlock(CUsbDrvEndPoint& pipe, uint8_t* address, int32_t length);
    void collect(Block& block, uint32_t& flags);
    // Under the connection's lock: the pipe that the queued reads were started on, or null once the opening that
    // they belong to has ended, even if the camera is open again.
    CUsbDrvEndPoint* pipeOfReads() const;
    // Ends the reads still queued and waits for them, so that their buffers are free again.
    void FinishPendingIOs();
    int descriptorCount() const;

    COxUsb& m_connection;
    std::vector<Block> m_blocks;
    int m_RemainingBlockCount = 0;
    int m_currentBlock = 0;
    int m_maxPixels;
    int m_blockSize;
    const int m_blockSizeLimit;
    int m_fillLevel = 15;
    uint8_t* m_destination = nullptr;
    uint32_t m_bytesReceived = 0;
    uint32_t m_opening = 0;  // the connection's opening that the queued reads belong to
    int m_UseCount = 0;
    std::atomic<bool> m_started = false;
    std::atomic<bool> m_firstUse = true;

    USAGE(COxUsbSnapRequest)
};

}  // namespace ox
