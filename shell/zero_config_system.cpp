/*
 * Fills a ZeroConfigSystem by running three yes-or-no tests on the OsInfo and copying its service
 * pack.
 */
#include "zero_config_system.h"

ZeroConfigSystem ZeroConfigSystemOf(const OsInfo& os) {
    ZeroConfigSystem system;
    system.xpOrLater = IsXpOrLater(os);
    system.vistaOrLater = IsVistaOrLater(os);
    system.serverEdition = IsServerEdition(os);
    system.servicePack = os.servicePack;
    return system;
}
