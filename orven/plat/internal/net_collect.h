// The interface walk of orven_list_net_ifaces over a given address list.
#ifndef ORVEN_PLAT_INTERNAL_NET_COLLECT_H
#define ORVEN_PLAT_INTERNAL_NET_COLLECT_H

#include <ifaddrs.h>

#include "orven/plat/net.h"

namespace orven_plat {

int collect_net_ifaces(const ifaddrs* list, orven_net_iface* ifaces, int cap);

}  // namespace orven_plat

#endif
