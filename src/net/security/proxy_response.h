// The head of a proxy's answer to CONNECT.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

struct ProxyResponse {
  struct Offer {
    std::string scheme;
    std::string challenge;
  };

  int status = 0;
  bool asksToClose = false;
  bool keepsAlive = false;
  std::optional<size_t> contentLength;
  std::vector<Offer> offers;

  static ProxyResponse Parse(std::string_view head);

  const Offer* FindOffer(std::string_view scheme) const;
};

}  // namespace kiv
