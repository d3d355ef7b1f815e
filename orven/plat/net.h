// Network interfaces with their first addresses and a wireless guess.
#ifndef ORVEN_PLAT_NET_H
#define ORVEN_PLAT_NET_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    char name[32];
    bool up;
    bool running;
    bool loopback;
    bool wireless;   // sysfs wireless/phy80211 entry, or a wireless name prefix
    char ipv4[48];   // first IPv4 address, "" when none
    char ipv6[64];   // first IPv6 address outside fe80::/10, "" when none
} orven_net_iface;

// Fills up to cap interfaces in the order they first appear; returns how many.
int orven_list_net_ifaces(orven_net_iface* ifaces, int cap);
// Name of the first wireless, non-loopback interface.
bool orven_find_wifi_iface(char* buf, size_t size);

#ifdef __cplusplus
}
#endif

#endif
