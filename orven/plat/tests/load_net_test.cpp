/*
 * Tests for the CPU, memory and network readers. Parser tests pass text straight to the orven_plat
 * parsing functions. Fixture tests write /proc and /sys files through sys_file and call the public
 * readers, which must see those files. The interface collector is driven by a hand-built ifaddrs
 * chain, so its filtering and ordering can be checked apart from the real network. The last test
 * uses this machine's interfaces and checks only relations that hold on any host.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>
#include <string>
#include <vector>

#include "orven/plat/internal/net_collect.h"
#include "orven/plat/internal/parse.h"
#include "orven/plat/load.h"
#include "orven/plat/net.h"
#include "orven/plat/tests/test_env.h"

namespace {

// Each test runs in the PlatTest environment, where files written by sys_file are the only /proc
// and /sys content the readers see; with none written, the reads fail.
class LoadNetTest : public plat_test::PlatTest {};

// ---------------------------------------------------------------------- CPU

TEST_F(LoadNetTest, CpuSample) {
    // Only the aggregate "cpu" line counts; the cpu0 and intr lines must be skipped.
    sys_file("/proc/stat",
             "cpu  4705 356 584 3699176 23060 0 277 0 0 0\n"
             "cpu0 1393280 32966 572056 13343292 6130 0 17875 0 23933 0\n"
             "intr 114930548 113199788 3 0 5 263 0 4 [... lots more numbers ...]\n");
    uint64_t total = 0, idle = 0;
    EXPECT_TRUE(orven_read_cpu_sample(&total, &idle));
    // Total is the sum of the aggregate line's non-zero fields (the zero irq and steal fields add
    // nothing); idle is idle plus iowait, 3699176 + 23060.
    EXPECT_EQ(total, 4705u + 356 + 584 + 3699176 + 23060 + 277);
    EXPECT_EQ(idle, 3699176u + 23060);
}

// For example, "cpu 1 2 3 4 5" gives total 15 and idle 4 + 5 = 9. Twelve numbers still give 55,
// the sum of 1 through 10, with idle 9. A non-numeric field ends the list, so "1 2 3 4 x 6" reads
// four numbers. Fewer than four numbers, a zero total or empty text fail. An overflowing first
// number leaves too few numbers.
TEST(CpuParse, Lines) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t total, idle;
    } cases[] = {
        {"cpu 1 2 3 4\n", true, 10, 4},                         // four numbers: no iowait
        {"cpu\t1 2 3 4 5\n", true, 15, 9},
        {"cpu 1 2 3\n", false, 0, 0},
        {"cpu0 1 2 3 4\ncpu 5 5 5 5\n", true, 20, 5},           // the aggregate line only
        {"cpux 1 2 3 4\n", false, 0, 0},
        {"cpu 0 0 0 0\n", false, 0, 0},                         // a zero total
        {"cpu 1 2 3 4 5 6 7 8 9 10 11 12\n", true, 55, 9},      // at most ten numbers
        {"cpu 1 2 3 4 x 6\n", true, 10, 4},
        {"cpu 99999999999999999999999 1 1 1\n", false, 0, 0},  // overflow stops the numbers
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        uint64_t total = 0, idle = 0;
        EXPECT_EQ(orven_plat::parse_cpu_stat(c.text, &total, &idle), c.ok) << c.text;
        // Output values are checked only on success; a failing case makes no promise about them.
        if (c.ok) {
            EXPECT_EQ(total, c.total) << c.text;
            EXPECT_EQ(idle, c.idle) << c.text;
        }
    }
}

// Fails when /proc/stat is missing, when it is empty, and when an output pointer is null.
TEST_F(LoadNetTest, CpuSampleWithoutProc) {
    uint64_t total = 1, idle = 1;
    EXPECT_FALSE(orven_read_cpu_sample(&total, &idle));
    sys_file("/proc/stat", "");
    EXPECT_FALSE(orven_read_cpu_sample(&total, &idle));
    EXPECT_FALSE(orven_read_cpu_sample(nullptr, &idle));
}

// ------------------------------------------------------------------- memory

TEST_F(LoadNetTest, MemUsage) {
    sys_file("/proc/meminfo",
             "MemTotal:       16318412 kB\n"
             "MemFree:          954164 kB\n"
             "MemAvailable:    8159206 kB\n"
             "Buffers:          512340 kB\n"
             "Cached:          6123456 kB\n"
             "SReclaimable:     400000 kB\n");
    // 8159206 available of 16318412 total leaves exactly half in use, so 50.
    int pct = -1;
    EXPECT_TRUE(orven_read_mem_usage_pct(&pct));
    EXPECT_EQ(pct, 50);
}

// Without MemAvailable, available is MemFree + Buffers + Cached + SReclaimable: 200000 + 100000 +
// 300000 + 0 = 600000 of 1000000, so 40% is used. Available above total clamps to 0%, and zero
// available gives 100%. One of 3 available gives 66.7% used, rounded to 67. A key with extra
// letters, a zero total or empty text fail.
TEST(MemParse, Table) {
    struct Case {
        const char* text;
        bool ok;
        int pct;
    } cases[] = {
        {"MemTotal: 1000000 kB\nMemFree: 200000 kB\nBuffers: 100000 kB\nCached: 300000 kB\nSReclaimable: 0 kB\n",
         true, 40},
        {"MemTotal: 1000 kB\nMemAvailable: 2000 kB\n", true, 0},
        {"MemTotal: 1000 kB\nMemAvailable: 0 kB\n", true, 100},
        {"MemTotal: 3 kB\nMemAvailable: 1 kB\n", true, 67},
        {"MemTotalX: 1000 kB\nMemAvailable: 10 kB\n", false, 0},
        {"MemTotal: 0 kB\n", false, 0},
        {"SwapCached: 500 kB\nMemTotal: 1000 kB\nMemFree: 1000 kB\n", true, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        int pct = -1;
        EXPECT_EQ(orven_plat::parse_meminfo(c.text, &pct), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(pct, c.pct) << c.text;
        }
    }
}

TEST_F(LoadNetTest, MemWithoutProc) {
    // A failed read leaves the output at its earlier value, 5 here.
    int pct = 5;
    EXPECT_FALSE(orven_read_mem_usage_pct(&pct));
    EXPECT_EQ(pct, 5);
}

// ------------------------------------------------------------------ network

// A small address list built by hand, in the shape getifaddrs returns.
struct FakeIfaddrs {
    // An Entry owns a node, its address storage and the name the node points into. Entries are
    // held by unique_ptr, so these addresses stay fixed while the vector grows.
    struct Entry {
        ifaddrs node{};
        sockaddr_storage addr{};
        std::string name;
    };
    std::vector<std::unique_ptr<Entry>> entries;

    // Links the new node from the previous node's ifa_next, so head() walks the entries in
    // insertion order. AF_UNSPEC leaves ifa_addr null, AF_PACKET sets only the family, and the two
    // IP families parse address with inet_pton.
    void add(const char* name, unsigned flags, int family = AF_UNSPEC, const char* address = nullptr) {
        auto e = std::make_unique<Entry>();
        e->name = name;
        e->node.ifa_name = e->name.data();
        e->node.ifa_flags = flags;
        if (family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&e->addr);
            in->sin_family = AF_INET;
            inet_pton(AF_INET, address, &in->sin_addr);
            e->node.ifa_addr = reinterpret_cast<sockaddr*>(&e->addr);
        } else if (family == AF_INET6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&e->addr);
            in6->sin6_family = AF_INET6;
            inet_pton(AF_INET6, address, &in6->sin6_addr);
            e->node.ifa_addr = reinterpret_cast<sockaddr*>(&e->addr);
        } else if (family == AF_PACKET) {
            e->addr.ss_family = AF_PACKET;
            e->node.ifa_addr = reinterpret_cast<sockaddr*>(&e->addr);
        }
        if (!entries.empty()) entries.back()->node.ifa_next = &e->node;
        entries.push_back(std::move(e));
    }
    // An empty list yields a null head, the same as an empty getifaddrs result.
    const ifaddrs* head() const { return entries.empty() ? nullptr : &entries.front()->node; }
};

// Thirteen entries name five interfaces. The result is one record per name, in order of first
// appearance, and the entry with an empty name is dropped. eth1 and wifi0 carry no address yet
// still count.
TEST_F(LoadNetTest, CollectInterfaces) {
    sys_file("/sys/class/net/eth1/wireless/.keep", "");
    sys_file("/sys/class/net/wifi0/phy80211", "");
    FakeIfaddrs list;
    list.add("lo", IFF_UP | IFF_RUNNING | IFF_LOOPBACK, AF_PACKET);
    list.add("eth0", IFF_UP | IFF_RUNNING, AF_PACKET);
    list.add("wlp3s0", IFF_UP, AF_PACKET);
    list.add("eth1", 0);
    list.add("wifi0", IFF_UP);
    list.add("", IFF_UP, AF_INET, "10.9.9.9");
    list.add("lo", IFF_UP | IFF_RUNNING | IFF_LOOPBACK, AF_INET, "127.0.0.1");
    // Both fe80::1 and febf::1 lie in fe80::/10, so eth0's first kept IPv6 is 2001:db8::1. Of its
    // two IPv4 addresses, the first wins.
    list.add("eth0", IFF_UP | IFF_RUNNING, AF_INET6, "fe80::1");
    list.add("eth0", IFF_UP | IFF_RUNNING, AF_INET6, "febf::1");
    list.add("eth0", IFF_UP | IFF_RUNNING, AF_INET6, "2001:db8::1");
    list.add("eth0", IFF_UP | IFF_RUNNING, AF_INET6, "2001:db8::2");
    list.add("eth0", IFF_UP | IFF_RUNNING, AF_INET, "192.0.2.2");
    list.add("eth0", IFF_UP | IFF_RUNNING, AF_INET, "192.0.2.3");

    orven_net_iface ifaces[8];
    ASSERT_EQ(orven_plat::collect_net_ifaces(list.head(), ifaces, 8), 5);
    EXPECT_STREQ(ifaces[0].name, "lo");
    EXPECT_TRUE(ifaces[0].loopback && ifaces[0].up && ifaces[0].running);
    EXPECT_STREQ(ifaces[0].ipv4, "127.0.0.1");
    EXPECT_STREQ(ifaces[1].name, "eth0");
    EXPECT_FALSE(ifaces[1].wireless);
    EXPECT_FALSE(ifaces[1].loopback);
    EXPECT_STREQ(ifaces[1].ipv4, "192.0.2.2");
    EXPECT_STREQ(ifaces[1].ipv6, "2001:db8::1");  // fe80::/10 skipped
    EXPECT_STREQ(ifaces[2].name, "wlp3s0");
    EXPECT_TRUE(ifaces[2].wireless);  // by its name
    EXPECT_TRUE(ifaces[2].up);
    EXPECT_FALSE(ifaces[2].running);
    EXPECT_STREQ(ifaces[2].ipv4, "");
    EXPECT_TRUE(ifaces[3].wireless);  // sysfs wireless directory
    EXPECT_FALSE(ifaces[3].up);
    EXPECT_TRUE(ifaces[4].wireless);  // sysfs phy80211

    // Room for two: later names are dropped, their addresses too.
    orven_net_iface two[2];
    // With room for two, only lo and eth0 are kept, yet eth0 still takes addresses from entries
    // that follow the dropped names.
    ASSERT_EQ(orven_plat::collect_net_ifaces(list.head(), two, 2), 2);
    EXPECT_STREQ(two[1].ipv4, "192.0.2.2");
    EXPECT_EQ(orven_plat::collect_net_ifaces(nullptr, two, 2), 0);
}

TEST_F(LoadNetTest, ListAndFindOnThisMachine) {
    orven_net_iface ifaces[32];
    EXPECT_EQ(orven_list_net_ifaces(nullptr, 4), 0);
    EXPECT_EQ(orven_list_net_ifaces(ifaces, 0), 0);
    int n = orven_list_net_ifaces(ifaces, 32);
    ASSERT_GT(n, 0);
    const orven_net_iface* wired = nullptr;
    for (int i = 0; i < n; ++i) {
        if (ifaces[i].loopback) {
            EXPECT_STREQ(ifaces[i].ipv4, "127.0.0.1");
        }
        if (!ifaces[i].loopback && !ifaces[i].wireless && !wired) wired = &ifaces[i];
    }
    char buf[32];
    EXPECT_FALSE(orven_find_wifi_iface(nullptr, 4));
    bool any_wireless = false;
    for (int i = 0; i < n; ++i) any_wireless |= ifaces[i].wireless && !ifaces[i].loopback;
    EXPECT_EQ(orven_find_wifi_iface(buf, sizeof buf), any_wireless);
    // A wireless directory for a wired interface in the test sysfs makes the lookup report it.
    // This is checked only when no real wireless interface exists, since that one could be found
    // first.
    if (!wired) GTEST_SKIP() << "no wired interface here";
    // Mark a wired interface wireless in the fake sysfs: now it is found.
    std::string name = wired->name;
    sys_file("/sys/class/net/" + name + "/wireless/.keep", "");
    if (!any_wireless) {
        EXPECT_TRUE(orven_find_wifi_iface(buf, sizeof buf));
        EXPECT_EQ(std::string(buf), name);
    }
}

}  // namespace
