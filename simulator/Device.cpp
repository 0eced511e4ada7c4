/*
 * Takes each transfer through the same steps: the monitor admits it and may name a fault, the
 * controller or the board acts on it, and the monitor records the result. A fault that breaks the
 * connection does so only after that. Bulk reads wait in a queue until the board's FIFO has data,
 * and deliver() brings the two together. Arrival, removal and restart change the visit, which is
 * how open handles notice that they are out of date.
 */
#include "simulator/Device.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace ox::sim {
namespace {

using usbdriver::Error;
using usbdriver::IoResult;

// An empty `fault` compares unequal to both kinds, so callers need not test for it first.
bool breaksConnection(std::optional<FaultKind> fault) {
    return fault == FaultKind::Unplug || fault == FaultKind::PowerCycle;
}

Transfer controlTransfer(TransferKind kind, const Setup& setup, size_t length) {
    return {kind, setup.request, setup.value, setup.index, static_cast<uint32_t>(length)};
}

IoResult outcome(bool accepted, size_t bytes) {
    return accepted ? IoResult{Error::None, static_cast<uint32_t>(bytes)} : IoResult{Error::GeneralFailure};
}

}  // namespace

// The controller is given the board, so m_board must stay declared before m_controller.
Device::Device(const CameraConfig& config) : m_board(config), m_controller(config, m_board) {}

// Boots before it enumerates, because the path on the bus is made from the controller's identity.
void Device::plug() {
    if (m_visit == Visit::None) {
        m_controller.boot();
        enumerate();
    }
}

// Harmless on an unplugged camera: visits count from 1, so the bus finds no port for Visit::None.
// The silence and the monitor's faults stay as they are.
void Device::unplug() {
    Bus::instance().leave(std::exchange(m_visit, Visit::None));
    endReads(Error::DeviceNotConnected);
    m_board.switchOff();
    m_asleep = false;
}

// Also when new firmware has started: the camera then keeps its port, and so its index.
void Device::enumerate() {
    endReads(Error::DeviceNotConnected);
    const Identity& identity = m_controller.identity();
    char ids[32];
    std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x#", identity.vendorId, identity.productId);
    // After plug() m_visit is None, matches no port, and the camera goes to the end of the list.
    // After a restart the old visit still matches, and its slot is taken over.
    m_visit = Bus::instance().arrive(shared_from_this(), ids + identity.serial, m_visit);
}

// Sleep cuts the power but keeps the visit, so handles opened before it work again afterwards. An
// unplugged camera is never asleep.
void Device::setAsleep(bool asleep) {
    if (m_visit == Visit::None || asleep == m_asleep) {
        return;
    }
    m_asleep = asleep;
    if (asleep) {
        endReads(Error::OperationAborted);
        m_board.switchOff();
    } else {
        m_board.switchOn();
    }
}

// While silent, data stays in the FIFO and reads stay queued; ending the silence lets them meet at
// once.
void Device::setSilent(bool silent) {
    m_silent = silent;
    deliver();
}

// Runs action(bytes to move), unless a fault keeps the transfer from the camera, and notes the result in `transfer`.
template <class Action>
std::optional<FaultKind> Device::carryOut(Transfer& transfer, Action action) {
    const std::optional<FaultKind> fault = m_monitor.admit(transfer);
    // This result stands if the action does not run.
    IoResult result{breaksConnection(fault) ? Error::DeviceNotConnected : Error::GeneralFailure};
    if (!fault || fault == FaultKind::Short) {
        // Half is rounded down: 7 bytes become 3.
        result = action(fault ? transfer.length / 2 : transfer.length);
    }
    transfer.status = result.error;
    transfer.moved = result.bytes;
    return fault;
}

IoResult Device::conclude(const Transfer& transfer, std::optional<FaultKind> fault) {
    // Recorded before the connection breaks, so that the log shows the struck transfer ahead of
    // the queued reads that end with it.
    m_monitor.record(transfer);
    if (breaksConnection(fault)) {
        breakConnection(*fault);
    }
    return {transfer.status, transfer.moved};
}

void Device::breakConnection(FaultKind fault) {
    unplug();
    if (fault == FaultKind::PowerCycle) {
        plug();
    }
}

IoResult Device::readDescriptor(uint16_t which, std::span<uint8_t> out) {
    Transfer transfer{.kind = TransferKind::Descriptor, .value = which, .length = static_cast<uint32_t>(out.size())};
    // The count can be ignored, as a Short fault never strikes a descriptor. One that is too long
    // for `out` is refused, not cut.
    const auto fault = carryOut(transfer, [&](size_t) {
        const Bytes descriptor = m_controller.descriptor(which);
        if (descriptor.size() > out.size()) {
            return IoResult{Error::InvalidParameter};
        }
        std::ranges::copy(descriptor, out.begin());
        return outcome(!descriptor.empty(), descriptor.size());
    });
    return conclude(transfer, fault);
}

IoResult Device::controlIn(const Setup& setup, std::span<uint8_t> data) {
    Transfer transfer = controlTransfer(TransferKind::ControlIn, setup, data.size());
    const auto fault = carryOut(transfer, [&](size_t count) {
        // The controller answers in full even when a fault shortens the transfer; only the first
        // `count` bytes then reach the caller, and none if it refuses.
        Bytes answer(data.size());
        const bool accepted = m_controller.answer(setup, answer);
        std::copy_n(answer.begin(), accepted ? count : 0, data.begin());
        return outcome(accepted, count);
    });
    if (m_monitor.isWatching()) {
        transfer.data.assign(data.begin(), data.begin() + transfer.moved);
    }
    return conclude(transfer, fault);
}

IoResult Device::controlOut(const Setup& setup, ByteView data) {
    Transfer transfer = controlTransfer(TransferKind::ControlOut, setup, data.size());
    // Copied before the transfer, so that a fault's filter can look at the data. In controlIn()
    // there is none to see until afterwards.
    if (m_monitor.isWatching()) {
        transfer.data.assign(data.begin(), data.end());
    }
    const auto fault = carryOut(transfer, [&](size_t count) { return outcome(m_controller.obey(setup, data), count); });
    const IoResult result = conclude(transfer, fault);
    // Waits until the transfer is on record, because enumerate() ends the visit and the reads
    // queued in it.
    if (m_controller.takeRestart()) {
        enumerate();
    }
    deliver();
    return result;
}

IoResult Device::bulkOut(ByteView data) {
    Transfer transfer{.kind = TransferKind::BulkOut, .length = static_cast<uint32_t>(data.size())};
    const auto fault = carryOut(transfer, [&](size_t count) {
        if (m_controller.runsFirmware()) {
            m_board.sendConfiguration(data.first(count));
        }
        return outcome(m_controller.runsFirmware(), count);
    });
    return conclude(transfer, fault);
}

void Device::queueRead(const Read& read) {
    m_reads.push_back(read);
    deliver();
}

// Ended reads are recorded but not admitted: they do not add to the transfer count and use up no
// fault.
void Device::endReads(Error error, const std::function<bool(const Read&)>& which) {
    for (auto read = m_reads.begin(); read != m_reads.end();) {
        if (which && !which(*read)) {
            ++read;
            continue;
        }
        m_monitor.record(
            {.kind = TransferKind::BulkIn, .length = static_cast<uint32_t>(read->buffer.size()), .status = error});
        read->record->complete({error});
        read = m_reads.erase(read);
    }
}

void Device::deliver() {
    FrameFifo& fifo = m_board.fifo();
    std::optional<FaultKind> fault;
    while (!m_silent && !m_reads.empty() && fifo.hasData() && !breaksConnection(fault)) {
        const Read read = m_reads.front();
        // Off the queue before the transfer, so that a break in the connection cannot complete it
        // a second time.
        m_reads.pop_front();
        // The end of a frame ends a read. What a fault keeps from the buffer is lost.
        const size_t due = std::min(read.buffer.size(), fifo.restOfFrame());
        Transfer transfer{.kind = TransferKind::BulkIn, .length = static_cast<uint32_t>(read.buffer.size())};
        fault = carryOut(transfer, [&](size_t count) {
            // A Short fault halves the buffer, not the data due: with a buffer of 1000 bytes and
            // 300 left in the frame, count is 500 and all 300 arrive.
            const std::span<uint8_t> target = read.buffer.first(std::min(count, due));
            fifo.peek(target);
            return outcome(true, target.size());
        });
        fifo.drop(due);
        m_monitor.record(transfer);
        m_filledReads.emplace_back(read.record, IoResult{transfer.status, transfer.moved});
    }
    // Only now, so that the reader wakes once for a frame and not for each block.
    for (const auto& [record, result] : m_filledReads) {
        record->complete(result);
    }
    m_filledReads.clear();
    // Comes last, when the filled reads have their own results; unplug() then ends only those
    // still queued.
    if (breaksConnection(fault)) {
        breakConnection(*fault);
    }
}

}  // namespace ox::sim
