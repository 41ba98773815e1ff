#pragma once

// The address that the class's QR code names: the one pupils' devices can
// reach this machine at. By default it is the IPv4 address of the interface
// that carries the default route; never a loopback or link-local address,
// and never that of a container's or virtual machine's bridge (docker0,
// virbr0, vboxnet0, br-..., veth...), which no device in the room reaches.

#include <string>
#include <string_view>
#include <vector>

namespace classroom {

// One IPv4 address of one of this machine's interfaces.
struct InterfaceAddress {
    std::string interface_name;
    std::string address;  // dotted IPv4
    bool up = false;
    bool loopback = false;
    bool carries_default_route = false;
};

struct ClassAddressChoice {
    std::string chosen;               // empty when no interface will do
    std::vector<std::string> others;  // the other addresses that would do
};

// Whether the interface's name is that of a container's or virtual
// machine's bridge.
bool is_virtual_bridge(std::string_view interface_name);

// The choice among the interfaces, in the order the system lists them: the
// first address that will do on an interface that carries the default
// route, else the first that will do.
ClassAddressChoice choose_among(std::vector<InterfaceAddress> const& interfaces);

// The interfaces that carry a default route (destination and mask 0, up),
// from the text of Linux's /proc/net/route.
std::vector<std::string> default_route_interfaces(std::string_view proc_net_route);

// This machine's IPv4 interface addresses (Linux: getifaddrs and
// /proc/net/route; Windows: GetAdaptersAddresses and GetBestInterface).
std::vector<InterfaceAddress> system_interface_addresses();

// The choice among this machine's interfaces.
ClassAddressChoice choose_system_class_address();

}  // namespace classroom
