/*
 * Lists this Linux machine's IPv4 addresses, one entry an address, so an interface with two
 * appears twice. The names of the default-route interfaces are read first, and an address is then
 * marked by looking its interface's name up among them. Down and loopback interfaces stay in the
 * list, flagged.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "classroom/server/class_address.h"

namespace classroom {

std::vector<InterfaceAddress> system_interface_addresses() {
    std::ifstream route_file("/proc/net/route");
    std::string const routes{std::istreambuf_iterator<char>(route_file),
                             std::istreambuf_iterator<char>()};
    std::vector<std::string> const default_routes = default_route_interfaces(routes);

    std::vector<InterfaceAddress> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> const owned(list, freeifaddrs);
    for (ifaddrs const* it = list; it != nullptr; it = it->ifa_next) {
        // An interface may be listed without an address, so the null test comes before the family
        // is read.
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET ||
            it->ifa_name == nullptr)
            continue;
        sockaddr_in ipv4{};
        // Copied as bytes, so the generic address is not read through a pointer to another type.
        std::copy_n(reinterpret_cast<unsigned char const*>(it->ifa_addr), sizeof ipv4,
                    reinterpret_cast<unsigned char*>(&ipv4));
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &ipv4.sin_addr, text, sizeof text) == nullptr)
            continue;
        std::string const name = it->ifa_name;
        addresses.push_back({name, text, (it->ifa_flags & IFF_UP) != 0,
                             (it->ifa_flags & IFF_LOOPBACK) != 0,
                             std::find(default_routes.begin(), default_routes.end(), name) !=
                                 default_routes.end()});
    }
    return addresses;
}

}  // namespace classroom
