// What a browser sends when its user follows a link or submits a form. Interpreter thread only.
#pragma once

#include <string_view>

#include "rz/html/element_registry.h"

namespace kiv::rz {

// The element that "GET /kiv/_123?..." names; 0 for any other request.
uint32_t Requested_Element(std::string_view request);

// Puts back what the page showed, stores the submitted values and runs the element's handler, which
// answers with the next page. A failure is answered with a text.
void Serve_Browser_Request(Requester requester, std::string_view request);

// Whose request is being served; zeros when there is none.
Requester Current_Requester();

}  // namespace kiv::rz
