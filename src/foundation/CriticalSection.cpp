/*
 * Defines the lock's constructor and destructor, both defaulted, out of line.
 */
#include "foundation/CriticalSection.h"

namespace ox {

CCriticalSection::CCriticalSection() = default;

CCriticalSection::~CCriticalSection() = default;

}  // namespace ox
