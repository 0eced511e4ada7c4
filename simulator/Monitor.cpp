/*
 * Picks the fault that strikes a transfer before it runs, and passes the finished transfer to the
 * log and the trace.
 */
#include "simulator/Monitor.h"

namespace ox::sim {
namespace {

bool canBeShort(const Transfer& transfer) {
    return transfer.length > 0 && (transfer.kind == TransferKind::ControlIn || transfer.kind == TransferKind::BulkIn ||
                                   transfer.kind == TransferKind::BulkOut);
}

bool concerns(const Fault& fault, const Transfer& transfer) {
    return (fault.kind != FaultKind::Short || canBeShort(transfer)) && (!fault.only || fault.only(transfer));
}

}  // namespace

std::optional<FaultKind> Monitor::admit(const Transfer& transfer) {
    ++m_transferCount;
    std::optional<FaultKind> struck;
    // Each fault that concerns the transfer counts down its own `after`, even when another has
    // struck. The first one ready strikes; later ones keep their count for another transfer. With
    // `after` 2 and `count` 1, the third match is struck.
    for (Fault& fault : m_faults) {
        if (!concerns(fault, transfer)) {
            continue;
        }
        if (fault.after > 0) {
            --fault.after;
        } else if (!struck) {
            struck = fault.kind;
            --fault.count;
            ++m_faultsStruck;
        }
    }
    std::erase_if(m_faults, [](const Fault& fault) { return fault.count == 0; });
    return struck;
}

void Monitor::record(const Transfer& transfer) {
    if (m_logging) {
        m_log.push_back(transfer);
    }
    if (m_trace) {
        m_trace(transfer);
    }
}

void Monitor::inject(Fault fault) {
    // A count of 0 would wrap round in admit() to the largest number.
    if (fault.count > 0) {
        m_faults.push_back(std::move(fault));
    }
}

void Monitor::startLog() {
    m_log.clear();
    m_logging = true;
}

}  // namespace ox::sim
