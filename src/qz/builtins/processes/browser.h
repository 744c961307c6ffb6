// Requests that the user's browser makes and shows.
#pragma once

#include <string>

namespace kiv {

struct BrowserVisit {
  std::string address;  // "http://" goes before one that names no scheme
  std::string method;   // one that does not begin with "GET" posts
  std::string data;     // "name=value&...", URL-encoded
};

// False when no browser could be started.
bool Http_Request_Via_Browser(const BrowserVisit& visit);

}  // namespace kiv
