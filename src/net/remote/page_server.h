// Answering a page request, with as many replies as its records need.
#pragma once

#include "net/remote/served_request.h"
#include "net/remote/served_view.h"

namespace kiv {

// Goes back to the first name and the first record when the page is not the next one. False when
// the request has had all its records already, and is to get no reply.
bool RF_Prepare_Page(ServedRequest& request, uint32_t openCounter, const RemotePageData& page);

// `source` is open under the request's current name; with `hasNextName` another follows it.
void RF_Serve_Page(ServedRequest& request, ServedView& source, const RemoteSelection& selection,
                   const RemotePageData& page, bool hasNextName);

}  // namespace kiv
