#include "usb/DeviceEventWindow.h"

#include <exception>
#include <utility>

#include "foundation/Error.h"
#include "fx2/UsbDrvDevice.h"
#include "usb/OxUsb.h"
#include "usb/UsbLog.h"

namespace ox {
namespace {

constexpr char kOrigin[] = "ox::COxUsb::WndProc";

const char* powerEventName(uint32_t event) {
    switch (event) {
        case os::kPowerQuerySuspend:
            return "PBT_APMQUERYSUSPEND";
        case os::kPowerSuspend:
            return "PBT_APMSUSPEND";
        case os::kPowerResumeSuspend:
            return "PBT_APMRESUMESUSPEND";
        case os::kPowerStatusChange:
            return "PBT_APMPOWERSTATUSCHANGE";
        case os::kPowerOemEvent:
            return "PBT_APMOEMEVENT";
        case os::kPowerResumeAutomatic:
            return "PBT_APMRESUMEAUTOMATIC";
        default:
            return nullptr;
    }
}

}  // namespace

DeviceEventWindow::DeviceEventWindow(COxUsb& owner, uint32_t threadTimeout_ms)
    : m_owner(owner), m_threadTimeout_ms(threadTimeout_ms) {
    m_thread = os::Thread::start([this] { run(); });
    if (!m_thread) {
        DebugPrintf("%s: ERROR!!! Failed to start the device-event thread.\n", "ox::COxUsb::init");
    }
}

DeviceEventWindow::~DeviceEventWindow() {
    stop();
}

size_t DeviceEventWindow::threadNumber() const {
    const std::thread::id id = m_threadId.load();
    return id == std::thread::id() ? 0 : std::hash<std::thread::id>{}(id);
}

void DeviceEventWindow::stop() {
    m_window.quit();
    if (std::this_thread::get_id() == m_threadId.load()) {
        return;  // the thread is in the middle of a message; its loop ends after it
    }
    const std::lock_guard lock(m_stopping);
    if (std::exchange(m_stopped, true) || !m_thread) {
        return;
    }
    // What the messages call goes away after this, so the thread is waited for however long it takes.
    if (!m_thread->join(m_threadTimeout_ms)) {
        OX_USB_LOG(m_owner.getLogWriter(), Warning, "%s: WARNING!!! PnP thread did not end within %u ms.\n",
                   "ox::COxUsb::~COxUsb", m_threadTimeout_ms);
        m_thread->join(os::kInfinite);
    }
}

void DeviceEventWindow::run() {
    m_threadId = std::this_thread::get_id();
    OX_USB_LOG(m_owner.getLogWriter(), Debug, "%s thread=%zu\n", "ox::COxUsb::InitWindowMsg",
               std::hash<std::thread::id>{}(std::this_thread::get_id()));
    m_window.run([this](const os::Message& message) {
        // An exception must never end the thread: the connection would stop hearing of its camera.
        try {
            dispatch(message);
        } catch (const Eox& error) {
            DebugPrintf("%s: Unhandled exception in a device event: %s(%d)\n", kOrigin, error.getErrorString().c_str(),
                        error.getErrorCode());
        } catch (...) {
            DebugPrintf("%s: Unhandeld Excecption in PnPCloseEvent\n", kOrigin);
        }
    });
}

void DeviceEventWindow::dispatch(const os::Message& message) {
    if (message.id == os::kPowerBroadcast) {
        onPower(message.event);
    } else if (message.id == os::kDeviceChange) {
        onDeviceChange(message);
    }
}

void DeviceEventWindow::onPower(uint32_t event) {
    if (const char* name = powerEventName(event)) {
        DebugPrintf("%s: %s\n", kOrigin, name);
    } else {
        DebugPrintf("%s: WM_POWERBROADCAST Event wParam=%d(0x%08x) lParam=%d\n", kOrigin, event, event, 0);
    }
    if (event == os::kPowerSuspend) {
        m_owner.PowerEvent(false);
    } else if (event == os::kPowerResumeSuspend) {
        m_owner.PowerEvent(true);
    }
}

void DeviceEventWindow::onDeviceChange(const os::Message& message) {
    const auto type = static_cast<uint32_t>(message.type);
    if (message.event == os::kDeviceArrival) {
        DebugPrintf("%s: PnP device arrival lParam=%d type=%x flags=%x\n", kOrigin, 0, type, 0);
        if (message.type == os::BroadcastType::DeviceInterface) {
            DebugPrintf("%s: device %s arrived!\n", kOrigin, message.path.c_str());
            m_owner.PnPArrivalEvent(message.path);
        }
    } else if (message.event == os::kDeviceRemoveComplete) {
        DebugPrintf("%s: PnP device remove complete thread=%zu lParam=%d type=%x flags=%x\n", kOrigin,
                    std::hash<std::thread::id>{}(std::this_thread::get_id()), 0, type, 0);
        if (message.type == os::BroadcastType::DeviceInterface) {
            m_owner.PnPRemovalEvent(message.path);
            DebugPrintf("%s: device %s removed!\n", kOrigin, message.path.c_str());
        } else if (message.type == os::BroadcastType::DeviceHandle) {
            const auto handle = reinterpret_cast<void*>(static_cast<uintptr_t>(message.handle));
            DebugPrintf("%s: type=DBT_DEVTYP_HANDLE handle=%p \n", kOrigin, handle);
            if (m_owner.holdsHandle(message.handle)) {
                DebugPrintf("%s: Close USBDevice handle=%p\n", kOrigin, handle);
                m_owner.PnPCloseEvent(message.handle);
            }
        }
    }
}

}  // namespace ox
