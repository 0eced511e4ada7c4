// An open handle on a camera: the kernel driver's part. It checks and unpacks each request, and passes it on under
// the camera's lock for as long as the visit on which it was opened lasts.
#pragma once

#include "simulator/Bus.h"
#include "simulator/Bytes.h"

namespace ox::sim {

class Handle : public usbdriver::BusFile {
public:
    Handle(std::shared_ptr<Device> device, Visit visit);
    ~Handle() override;

    usbdriver::IoResult ioControl(uint32_t code, ByteView in, std::span<uint8_t> out) override;
    usbdriver::IoResult write(ByteView data) override;
    usbdriver::Error read(std::span<uint8_t> buffer, usbdriver::Overlapped& overlapped) override;
    void cancel(usbdriver::Overlapped& overlapped) override;

private:
    usbdriver::Error reachability() const;
    usbdriver::IoResult controlTransfer(ByteView in, std::span<uint8_t> out);
    usbdriver::IoResult pipeRequest(bool abort, ByteView in);

    const std::shared_ptr<Device> m_device;
    const Visit m_visit;
    bool m_pipeAborted = false;  // an aborted pipe takes no reads until it is reset
};

}  // namespace ox::sim
