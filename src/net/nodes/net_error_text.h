#pragma once

#include <string>
#include <string_view>

#include "net/transport/link_event.h"
#include "net/transport/node_code.h"

namespace kiv {

// "Error TCP 5 (ME00, 77:69:48:48): "Can not connect" ". Without a text, the event's own in the
// current language.
std::string NET_Error_Text(NodeCode code, LinkEvent event, std::string_view text = {});

}  // namespace kiv
