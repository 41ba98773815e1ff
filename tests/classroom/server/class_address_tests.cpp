/*
 * Hand-made interface lists go to choose_among, and a hand-made routing table goes to
 * default_route_interfaces, so the results don't depend on the network of the machine that runs
 * the tests. The first must give one chosen address and the other usable ones, the second the
 * names of the interfaces with a default route.
 */
#include "classroom/server/class_address.h"

#include <gtest/gtest.h>

namespace {

using classroom::InterfaceAddress;

// The fields are filled by position, here and in loopback below, so reordering InterfaceAddress
// could swap its flags without a compile error.
InterfaceAddress up(std::string name, std::string address, bool default_route = false) {
    return {std::move(name), std::move(address), true, false, default_route};
}

TEST(ClassAddress, chooses_the_default_routes_interface_among_fake_lists) {
    InterfaceAddress const loopback{"lo", "127.0.0.1", true, true, false};
    InterfaceAddress down = up("eth1", "10.0.0.9", true);
    down.up = false;
    struct Case {
        char const* what;
        std::vector<InterfaceAddress> interfaces;
        std::string chosen;
        // Compared in order, and without the addresses that were ruled out.
        std::vector<std::string> others;
    };
    Case const cases[] = {
        {"the default route's, though docker0 comes first",
         {loopback, up("docker0", "172.17.0.1"), up("wlan0", "192.168.1.23", true)},
         "192.168.1.23",
         {}},
        {"a bridge that carries the default route is still no choice",
         {up("virbr0", "192.168.122.1", true), up("eth0", "10.1.2.3")},
         "10.1.2.3",
         {}},
        {"no default route: the first that will do, the others listed",
         {loopback, up("enp3s0", "10.0.0.5"), up("wlp2s0", "192.168.0.7")},
         "10.0.0.5",
         {"192.168.0.7"}},
        {"link-local and loopback addresses never",
         {up("eth0", "169.254.3.4", true), up("lo0", "127.0.1.1"), up("wlan0", "192.168.5.5")},
         "192.168.5.5",
         {}},
        {"every kind of bridge skipped",
         {up("br-5f3a", "172.18.0.1"), up("vboxnet0", "192.168.56.1"), up("veth12ab", "10.9.9.9"),
          up("lxcbr0", "10.0.3.1"), up("eth0", "192.168.2.2", true)},
         "192.168.2.2",
         {}},
        {"an interface that is down is no choice", {down, up("eth0", "10.0.0.8")}, "10.0.0.8", {}},
        {"two addresses on the default route's interface: the first, the other listed",
         {up("eth0", "10.0.0.2", true), up("eth0", "10.0.0.3", true), up("wlan0", "192.168.1.4")},
         "10.0.0.2",
         {"10.0.0.3", "192.168.1.4"}},
        {"nothing will do", {loopback, up("docker0", "172.17.0.1", true)}, "", {}},
        {"no interfaces", {}, "", {}},
    };
    for (Case const& c : cases) {
        classroom::ClassAddressChoice const choice = classroom::choose_among(c.interfaces);
        EXPECT_EQ(choice.chosen, c.chosen) << c.what;
        EXPECT_EQ(choice.others, c.others) << c.what;
    }
}

TEST(ClassAddress, reads_the_default_routes_from_proc_net_route) {
    // A row counts when its destination is 00000000 and the lowest flag bit, route up, is set:
    // 0003 and 0001 pass, eth9's 0002 does not. The result keeps the table's order, not the
    // metric's, so wlan0 with 600 comes before tun0 with 50. The heading and the short line are
    // passed over.
    std::string const routes =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
        "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
        "eth9\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "tun0\t00000000\t00000000\t0001\t0\t0\t50\t00000000\t0\t0\t0\n"
        "short line\n";
    EXPECT_EQ(classroom::default_route_interfaces(routes),
              (std::vector<std::string>{"wlan0", "tun0"}));
    EXPECT_TRUE(classroom::default_route_interfaces("").empty());
}

}  // namespace
