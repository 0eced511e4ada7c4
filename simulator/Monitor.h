// Stands in one camera's cable: counts, logs and traces its transfers, and decides which of them a fault strikes.
#pragma once

#include <optional>

#include "simulator/Fault.h"

namespace ox::sim {

class Monitor {
public:
    // False while nobody would look at a transfer's data, so that it need not be copied.
    bool isWatching() const { return m_logging || m_trace || !m_faults.empty(); }

    // Before a transfer: counts it, and gives the fault that strikes it, if any.
    std::optional<FaultKind> admit(const Transfer& transfer);
    // After a transfer.
    void record(const Transfer& transfer);

    void inject(Fault fault);
    void clearFaults() { m_faults.clear(); }
    void startLog();
    void stopLog() { m_logging = false; }
    void setTrace(std::function<void(const Transfer&)> trace) { m_trace = std::move(trace); }

    const std::vector<Transfer>& log() const { return m_log; }
    uint64_t transferCount() const { return m_transferCount; }
    uint64_t faultsStruck() const { return m_faultsStruck; }

private:
    std::vector<Fault> m_faults;
    bool m_logging = false;
    std::vector<Transfer> m_log;
    std::function<void(const Transfer&)> m_trace;
    uint64_t m_transferCount = 0;
    uint64_t m_faultsStruck = 0;
};

}  // namespace ox::sim
