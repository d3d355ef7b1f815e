/*
 * Lists network interfaces from getifaddrs, merging the several entries of one interface into a
 * single record, and picks the first wireless one. collect_net_ifaces takes the list as a
 * parameter so it can walk any given list; orven_list_net_ifaces obtains the real one and frees
 * it. Wireless is judged from sysfs entries behind the test-settable root, then from name
 * prefixes.
 */
#include "orven/plat/net.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string.h>
#include <unistd.h>

#include <memory>

#include "base/text.h"
#include "orven/plat/internal/net_collect.h"
#include "orven/plat/internal/sysroot.h"

namespace {

// Matched as prefixes, so "wlp3s0" and "wlan0" count as wireless.
constexpr const char* kWirelessPrefixes[] = {"wlan", "wlp", "iwm", "iwn", "iwlwifi", "ath", "rtw", "urtwn"};

struct IfaddrsFree {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

bool sys_net_entry_exists(const char* name, const char* entry) {
    char path[512];
    return orven_plat::sys_path(path, sizeof path, "/sys/class/net/%s/%s", name, entry) && access(path, F_OK) == 0;
}

bool guess_wireless(const char* name) {
    if (sys_net_entry_exists(name, "wireless") || sys_net_entry_exists(name, "phy80211")) return true;
    for (const char* prefix : kWirelessPrefixes)
        if (strncmp(name, prefix, strlen(prefix)) == 0) return true;
    return false;
}

// fe80::/10: first byte 0xfe and the top two bits of the second byte 10, i.e. fe80 up to febf.
bool link_local6(const in6_addr& a) { return a.s6_addr[0] == 0xfe && (a.s6_addr[1] & 0xc0) == 0x80; }

}  // namespace

namespace orven_plat {

int collect_net_ifaces(const ifaddrs* list, orven_net_iface* ifaces, int cap) {
    int count = 0;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name || !a->ifa_name[0]) continue;
        orven_net_iface* item = nullptr;
        // getifaddrs gives one entry per address, so an interface recurs and is looked up by name
        // among the records so far.
        for (int i = 0; i < count && !item; ++i)
            if (strcmp(ifaces[i].name, a->ifa_name) == 0) item = &ifaces[i];
        if (!item) {
            // Interfaces beyond cap are dropped; their later entries are skipped here too.
            if (count >= cap) continue;
            item = &ifaces[count++];
            *item = orven_net_iface{};
            base::copy_bounded(item->name, sizeof item->name, a->ifa_name);
            // Flags come from the first entry seen for the interface.
            item->up = (a->ifa_flags & IFF_UP) != 0;
            item->running = (a->ifa_flags & IFF_RUNNING) != 0;
            item->loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
            item->wireless = guess_wireless(item->name);
        }
        // An entry without an address still creates the record.
        if (!a->ifa_addr) continue;
        if (a->ifa_addr->sa_family == AF_INET && !item->ipv4[0]) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            // On conversion failure the field is reset to "", so a later entry of the same family
            // can fill it.
            if (!inet_ntop(AF_INET, &in->sin_addr, item->ipv4, sizeof item->ipv4)) item->ipv4[0] = '\0';
        } else if (a->ifa_addr->sa_family == AF_INET6 && !item->ipv6[0]) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            // A link-local address is skipped and leaves ipv6 empty, so a global address later in
            // the list can fill it.
            if (!link_local6(in6->sin6_addr) && !inet_ntop(AF_INET6, &in6->sin6_addr, item->ipv6, sizeof item->ipv6))
                item->ipv6[0] = '\0';
        }
    }
    return count;
}

}  // namespace orven_plat

extern "C" int orven_list_net_ifaces(orven_net_iface* ifaces, int cap) {
    if (!ifaces || cap <= 0) return 0;
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0 || !raw) return 0;
    std::unique_ptr<ifaddrs, IfaddrsFree> list(raw);
    return orven_plat::collect_net_ifaces(list.get(), ifaces, cap);
}

extern "C" bool orven_find_wifi_iface(char* buf, size_t size) {
    if (!buf || size == 0) return false;
    buf[0] = '\0';
    // At most 32 interfaces are examined, in getifaddrs order.
    orven_net_iface ifaces[32];
    int n = orven_list_net_ifaces(ifaces, 32);
    for (int i = 0; i < n; ++i) {
        if (ifaces[i].wireless && !ifaces[i].loopback) {
            base::copy_bounded(buf, size, ifaces[i].name);
            return true;
        }
    }
    return false;
}
