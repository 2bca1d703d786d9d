// How a module takes its IP address, and the one place where the mode meets its wire code.
#pragma once

#include <QString>

namespace usr {

enum class Ip_allocation { dhcp, static_ip };

// The settings frame's mode byte: 0x00 DHCP, 0x80 static.
char ip_allocation_code(Ip_allocation allocation);
// The same code as the protocol's readers give it as text: "00" DHCP, "80" static.
QString ip_allocation_text(Ip_allocation allocation);

} // namespace usr
