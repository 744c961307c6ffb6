#include "qz/builtins/system_info/network_adapters.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "platform/code_page.h"
#include "qz/base/text.h"
#include "qz/builtins/system_info/kernel_files.h"

namespace kiv {
namespace {

constexpr size_t kLongestList = 4000;
constexpr int32_t kLargestDatagram = 65535;
constexpr std::string_view kNoAddress = "0.0.0.0";

struct Address {
  std::string address{kNoAddress};
  std::string mask{kNoAddress};
  std::string broadcast{kNoAddress};
};

struct Adapter {
  std::string name;
  bool isLoopback = false;
  bool isConnected = false;
  std::array<uint8_t, 6> hardware{};
  std::vector<Address> addresses;
};

std::string Dotted(in_addr address) {
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, &address, text, sizeof text);
}

std::string Dotted(const sockaddr* address) {
  return Dotted(address ? reinterpret_cast<const sockaddr_in*>(address)->sin_addr : in_addr{});
}

// By interface index.
std::map<unsigned, Adapter> Adapters() {
  std::map<unsigned, Adapter> adapters;
  ifaddrs* first = nullptr;
  if (getifaddrs(&first) != 0) return adapters;
  for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
    const std::string name(Copy_Until_Char(entry->ifa_name, ':'));
    Adapter& adapter = adapters[if_nametoindex(name.c_str())];
    adapter.name = name;
    adapter.isLoopback = entry->ifa_flags & IFF_LOOPBACK;
    adapter.isConnected = entry->ifa_flags & IFF_RUNNING;
    const int family = entry->ifa_addr ? entry->ifa_addr->sa_family : AF_UNSPEC;
    if (family == AF_INET) {
      adapter.addresses.push_back(
          {Dotted(entry->ifa_addr), Dotted(entry->ifa_netmask),
           Dotted(entry->ifa_flags & IFF_BROADCAST ? entry->ifa_broadaddr : nullptr)});
    } else if (family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      std::memcpy(adapter.hardware.data(), link->sll_addr, adapter.hardware.size());
    }
  }
  freeifaddrs(first);
  return adapters;
}

std::string Gateway_Of(const Adapter& adapter) {
  constexpr size_t kGatewayPlace = 2;
  for (const Words& route : Read_Word_Lines("/proc/net/route")) {
    const auto gateway = static_cast<in_addr_t>(Number_At(route, kGatewayPlace, 16).value_or(0));
    if (route.front() == adapter.name && gateway != 0) return Dotted(in_addr{gateway});
  }
  return std::string(kNoAddress);
}

std::string_view State_Of(const Adapter& adapter, const Address& address) {
  if (!adapter.isConnected) return "Address is on disconnected interface";
  return &address == &adapter.addresses.front() ? "Primary IP address"
                                                : "Undefined type <0> address";
}

void Add_Address_Table(SysInfoTable& table, const std::map<unsigned, Adapter>& adapters) {
  int entry = 0;
  for (const auto& [index, adapter] : adapters) {
    for (const Address& address : adapter.addresses) {
      ++entry;
      table.AddNumber(fmt::format("tcp_interface_index{}", entry), static_cast<int32_t>(index));
      table.AddText(fmt::format("tcp_ip_addr{}", entry), address.address);
      table.AddText(fmt::format("tcp_subnet_mask{}", entry), address.mask);
      table.AddText(fmt::format("tcp_broad_cast{}", entry), address.broadcast);
      table.AddNumber(fmt::format("tcp_reassembly_size{}", entry), kLargestDatagram);
      table.AddText(fmt::format("tcp_type_state_ip_addr{}", entry), State_Of(adapter, address));
    }
  }
  table.AddNumber("tcp_number_of_entries", entry);
}

void Add_Adapters(SysInfoTable& table, const std::map<unsigned, Adapter>& adapters) {
  int number = 0;
  for (const auto& [index, adapter] : adapters) {
    if (adapter.isLoopback) continue;
    ++number;
    const auto add = [&](std::string_view name, std::string_view value) {
      table.AddText(fmt::format("tcp_adapter_{}{}", name, number), value);
    };
    const Address first = adapter.addresses.empty() ? Address{} : adapter.addresses.front();
    add("name", adapter.name);
    add("description", adapter.name);
    add("addr", fmt::format("{:02X}", fmt::join(adapter.hardware, "-")));
    add("ip_address", first.address);
    add("ip_mask", first.mask);
    add("gateway", Gateway_Of(adapter));
  }
}

void Add_Names(SysInfoTable& table) {
  utsname kernel{};
  uname(&kernel);
  table.AddText("tcp_host_name", From_Utf8(Copy_Until_Char(kernel.nodename, '.')));

  std::string domain;
  std::string servers;
  for (const Words& line : Read_Word_Lines("/etc/resolv.conf", "")) {
    if (line.size() < 2) continue;
    if (line[0] == "domain" || line[0] == "search") domain = line[1];
    if (line[0] != "nameserver") continue;
    if (servers.size() + line[1].size() >= kLongestList) break;
    servers += (servers.empty() ? "" : ";") + line[1];
  }
  table.AddText("tcp_domain_name", domain);
  table.AddText("tcp_dns_server_list", servers);
}

void Add_Protocols(SysInfoTable& table) {
  const std::vector<Words> lines = Read_Word_Lines("/proc/net/protocols");
  if (lines.empty()) {
    return Trace_Missing_Value("tcp",
                               "Error to get information about a specified set of network "
                               "protocols that are active on a local host.");
  }
  std::string list;
  for (const Words& protocol : std::span(lines).subspan(1)) list += protocol.front() + ';';
  table.AddText("tcp_protoc_list", list.substr(0, kLongestList));
}

}  // namespace

std::optional<std::string> Adapter_Mac_Address(std::string_view address) {
  for (const auto& [index, adapter] : Adapters()) {
    if (!adapter.isLoopback &&
        std::ranges::count(adapter.addresses, address, &Address::address) > 0) {
      return fmt::format("{:02x}", fmt::join(adapter.hardware, ""));
    }
  }
  return std::nullopt;
}

Collected SysInfo_TcpIp(SysInfoTable& table) {
  const auto adapters = Adapters();
  if (adapters.empty()) {
    Trace_Missing_Value("tcp", "Error to get the interface–to–IP address mapping table."_ansi);
    Trace_Missing_Value("tcp", "Error to get adapter information for the local computer.");
  } else {
    Add_Address_Table(table, adapters);
    Add_Adapters(table, adapters);
  }
  Add_Names(table);
  Add_Protocols(table);
  return Collected::Whole;
}

}  // namespace kiv
