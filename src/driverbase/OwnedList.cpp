/*
 * Deletes the list unless its handle is invalid or the root, and turns an Eox into a warning,
 * because an exception leaving a destructor ends the program.
 */
#include "driverbase/OwnedList.h"

#include "foundation/LogMsgWriter.h"

namespace ox {

OwnedList::~OwnedList() {
    try {
        if (m_list.compIsValid() && m_list.hObj() != kRootHandle) {
            m_list.compDelete();
        }
    } catch (const Eox& e) {
        if (m_log != nullptr) {
            m_log->writeWarning("%s: Exception %s(%d).\n", "ox::CDriver::CDriverCleanup", e.getErrorString().c_str(),
                                e.getErrorCode());
        }
    }
}

}  // namespace ox
