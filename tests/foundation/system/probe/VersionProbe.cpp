/*
 * Exports 42 from a library that also carries a four-part version.
 */
#include "platform/os/ModuleVersion.h"

OX_MODULE_VERSION(3, 14, 15, 9);

extern "C" [[gnu::visibility("default")]] int oxProbeAnswer() {
    return 42;
}
