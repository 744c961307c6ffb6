// Blocking requests to a connection's web server, by its way, with its certificates and logins.
// For one thread at a time.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "net/transport/net_connection.h"

namespace kiv {

namespace http {
inline constexpr long kOk = 200;
inline constexpr long kPartialContent = 206;
inline constexpr long kUnauthorized = 401;
inline constexpr long kProxyLoginRequired = 407;
inline constexpr long kUnavailable = 503;
}  // namespace http

struct HttpHead {
  long status = 0;  // 0 when no answer came
  std::optional<std::time_t> lastModified;
  std::optional<uint64_t> length;
  std::optional<uint64_t> rangeStart;
};

struct HttpBody {
  uint64_t size = 0;
  // Gives the number of bytes, or nothing on a failure. A login may have the body read again.
  std::function<std::optional<size_t>(uint64_t offset, std::span<char> buffer)> read;
};

struct HttpRequest {
  std::string verb = "GET";
  std::string path;
  std::vector<std::string> headers;
  std::optional<HttpBody> body;
  // Either of these ends the request by answering false.
  std::function<bool(const HttpHead&)> onHead;
  std::function<bool(std::string_view)> onData;
};

struct HttpAnswer {
  HttpHead head;
  int error = 0;            // the library's; 0 too when the caller ended the request
  std::string proxyScheme;  // the first that a proxy asked for
};

class HttpClient {
 public:
  // The connection must outlive the client.
  explicit HttpClient(const NetConnection& connection);

  HttpAnswer Send(const HttpRequest& request, std::stop_token stop);

  const NetConnection& Connection() const { return connection_; }
  // "https://host:443/path", for the log.
  std::string Url(std::string_view path) const;
  void LogSendFailure(std::string_view path, const HttpAnswer& answer) const;

 private:
  const NetConnection& connection_;
  std::unique_ptr<void, void (*)(void*)> handle_;
};

// False when the library cannot start.
bool Start_Http_Library();

// Makes the connection ready and asks for "/", and the user for a proxy's login when that is
// wanted.
bool Init_Connection_Handles(NetConnection& connection, std::stop_token stop);

// The name with which the connection logs in; empty for none.
std::string Http_User_Name(const NetConnection& connection);
// Made from the name and the setting QZMTAKEY.
std::string Http_Password(std::string_view userName);

}  // namespace kiv
