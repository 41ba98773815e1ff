// Winsock's headers before the IP helper's, which take their types.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <string>
#include <vector>

#include "classroom/server/class_address.h"

namespace classroom {
namespace {

// The adapter's friendly name in UTF-8 for the bridge test: Windows names
// its virtual switches "vEthernet (...)" and VirtualBox and VMware theirs
// by the product; the ASCII part is all the test looks at.
std::string ascii_name(wchar_t const* name) {
    std::string text;
    for (; name != nullptr && *name != 0; ++name)
        text.push_back(*name < 128 ? static_cast<char>(*name) : '?');
    return text;
}

bool is_windows_virtual_adapter(std::string const& name) {
    for (char const* prefix : {"vEthernet", "VirtualBox", "VMware"}) {
        if (name.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

}  // namespace

std::vector<InterfaceAddress> system_interface_addresses() {
    std::vector<InterfaceAddress> addresses;
    // The interface that a packet to a public address would leave by: the
    // default route's. Nothing is sent.
    DWORD best_index = 0;
    bool const has_best = GetBestInterface(htonl(0x08080808u), &best_index) == NO_ERROR;

    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(
            AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return addresses;
    for (auto const* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES const*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        std::string name = ascii_name(adapter->FriendlyName);
        // The bridge test takes the names of Linux's bridges; Windows'
        // virtual adapters are named for it here.
        if (is_windows_virtual_adapter(name))
            name = "veth:" + name;
        for (auto const* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            if (unicast->Address.lpSockaddr == nullptr ||
                unicast->Address.lpSockaddr->sa_family != AF_INET)
                continue;
            char text[INET_ADDRSTRLEN] = {};
            auto const* ipv4 = reinterpret_cast<sockaddr_in const*>(unicast->Address.lpSockaddr);
            if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) == nullptr)
                continue;
            addresses.push_back({name, text, adapter->OperStatus == IfOperStatusUp,
                                 adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK,
                                 has_best && adapter->IfIndex == best_index});
        }
    }
    return addresses;
}

}  // namespace classroom
