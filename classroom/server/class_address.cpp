/*
 * Chooses the address that pupils open from a list of the computer's network interfaces.
 * choose_among drops the interfaces a pupil's device could not reach, prefers one that carries the
 * default route, and keeps the remaining usable addresses as alternatives.
 * default_route_interfaces separately reads the text of Linux's routing table for the names of the
 * interfaces with such a route.
 */
#include "classroom/server/class_address.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>

namespace classroom {
namespace {

// The name prefixes of the bridges and virtual links that container and
// virtual machine software makes. (The Windows interface list names
// Windows' virtual adapters with a "veth" prefix.)
constexpr std::array<std::string_view, 10> VirtualBridgePrefixes{
    "docker", "virbr", "vboxnet", "br-", "veth", "lxcbr", "lxdbr", "vmnet", "podman", "cni"};

// substr stops at the end of the text, so a text shorter than the prefix just compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Whether a pupil's device could reach the address: not loopback
// (127.0.0.0/8), not link-local (169.254.0.0/16), not unspecified.
bool is_reachable_address(std::string_view address) {
    return !starts_with(address, "127.") && !starts_with(address, "169.254.") &&
           address != "0.0.0.0" && !address.empty();
}

// The one test for both the choice and the alternatives, so an address refused as first choice
// cannot come back among the others.
bool will_do(InterfaceAddress const& candidate) {
    return candidate.up && !candidate.loopback && !is_virtual_bridge(candidate.interface_name) &&
           is_reachable_address(candidate.address);
}

}  // namespace

// Matches the start of the name: "docker0" and "br-lan" count as virtual, "br0" does not.
bool is_virtual_bridge(std::string_view interface_name) {
    return std::any_of(
        VirtualBridgePrefixes.begin(), VirtualBridgePrefixes.end(),
        [&](std::string_view prefix) { return starts_with(interface_name, prefix); });
}

ClassAddressChoice choose_among(std::vector<InterfaceAddress> const& interfaces) {
    ClassAddressChoice choice;
    auto const best = std::find_if(
        interfaces.begin(), interfaces.end(),
        [](InterfaceAddress const& it) { return will_do(it) && it.carries_default_route; });
    // The fallback when no usable interface has the default route, for instance on a network
    // without a way out. The order of the list decides between equals.
    auto const first = std::find_if(interfaces.begin(), interfaces.end(), will_do);
    auto const chosen = best != interfaces.end() ? best : first;
    if (chosen == interfaces.end())
        return choice;
    choice.chosen = chosen->address;
    // One address may be listed twice. For A, B, A with the default route on B, B is chosen and
    // the others hold A once.
    for (InterfaceAddress const& candidate : interfaces) {
        if (will_do(candidate) && candidate.address != choice.chosen &&
            std::find(choice.others.begin(), choice.others.end(), candidate.address) ==
                choice.others.end())
            choice.others.push_back(candidate.address);
    }
    return choice;
}

std::vector<std::string> default_route_interfaces(std::string_view proc_net_route) {
    constexpr unsigned long RouteUp = 0x1;
    std::vector<std::string> names;
    std::istringstream lines{std::string(proc_net_route)};
    std::string line;
    std::getline(lines, line);  // the column names
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, references, use, metric, mask;
        // Only the first eight columns are needed; a blank or shorter line is skipped.
        if (!(fields >> name >> destination >> gateway >> flags >> references >> use >> metric >>
              mask))
            continue;
        unsigned long flag_bits = 0;
        try {
            // The flags are hexadecimal: 0003 has the up bit, 0002 has not. Text that is no number
            // makes stoul throw, and the line is skipped.
            flag_bits = std::stoul(flags, nullptr, 16);
        } catch (...) {
            continue;
        }
        // The mask must be zero too, since a zero destination with a longer mask covers only part
        // of all addresses. An interface may have several default routes, so its name is added
        // once.
        if (destination == "00000000" && mask == "00000000" && (flag_bits & RouteUp) != 0 &&
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

ClassAddressChoice choose_system_class_address() {
    return choose_among(system_interface_addresses());
}

}  // namespace classroom
