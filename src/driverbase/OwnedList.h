// A property list that is deleted, with everything in it, when its owner goes.
#pragma once

#include "foundation/CompAccess.h"

namespace ox {

class LogMsgWriter;

class OwnedList {
public:
    OwnedList(CCompAccess list, LogMsgWriter* log) : m_list(list), m_log(log) {}
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    ~OwnedList();

    CCompAccess get() const { return m_list; }

private:
    CCompAccess m_list;
    LogMsgWriter* m_log;
};

}  // namespace ox
