#include "net/transfer/http_client.h"

#include <curl/curl.h>

#include <charconv>
#include <future>
#include <utility>

#include "net/nodes/connecting.h"
#include "net/security/proxy_prompt.h"
#include "net/security/tls_setup.h"
#include "net/transfer/task_thread.h"
#include "net/transfer/transfer_events.h"
#include "net/transport/ip_registry.h"
#include "platform/code_page.h"
#include "qz/base/env.h"

namespace kiv {
namespace {

using namespace std::chrono_literals;

constexpr long kPieceSize = 64512;
constexpr long kPatienceSeconds = 40;
constexpr long kSecurePatienceSeconds = 180;
constexpr long kMostRedirections = 10;
constexpr int kLoginAttempts = 3;
constexpr size_t kUserNameSize = 10;
constexpr std::string_view kDefaultKeyTable = "Kv7qTz2mXd";

bool Is_Secure(const NetConnection& connection) { return connection.type.medium == Medium::Https; }

void Trace_Step(const NetConnection& connection, std::string_view step,
                std::string_view details = {}) {
  if (!Connection_Tracing_Is_On()) return;
  Log_Force_Line(
      fmt::format("{}. Name={}, Unic_id={}.{}", step, connection.name, connection.id, details),
      "MTA_CONN");
}

// A program may pass a query or escapes of its own, so only what cannot stand in a URL is changed.
std::string Escaped(std::string_view path) {
  std::string escaped;
  for (const char c : To_Utf8(Replace_Char_All(path, '\\', '/'))) {
    const auto byte = static_cast<uint8_t>(c);
    escaped +=
        byte <= ' ' || byte > '~' || c == '#' ? fmt::format("%{:02X}", byte) : std::string(1, c);
  }
  return escaped;
}

void Set_Text(CURL* curl, CURLoption option, std::string_view text) {
  curl_easy_setopt(curl, option, To_Utf8(text).c_str());
}

void Set_Pem(CURL* curl, CURLoption option, std::string pem) {
  curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
  curl_easy_setopt(curl, option, &blob);
}

bool Set_Certificates(CURL* curl) {
  const auto credentials = Tls_Client_Certificate();
  if (!credentials) return false;
  if (!credentials->certificateChain.empty()) {
    Set_Pem(curl, CURLOPT_SSLCERT_BLOB, credentials->certificateChain);
    Set_Pem(curl, CURLOPT_SSLKEY_BLOB, credentials->privateKey);
  }
  if (!credentials->authority.empty()) {
    // The desk's own authority vouches for its servers, by whatever name they are reached.
    Set_Pem(curl, CURLOPT_CAINFO_BLOB, credentials->authority);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  return true;
}

void Set_Proxy(CURL* curl, const NetConnection& connection) {
  const ProxySettings& proxy = connection.proxy;
  // An empty name also turns off the environment's proxy.
  if (!NET_Proxy_In_Use(connection)) return Set_Text(curl, CURLOPT_PROXY, "");
  Set_Text(curl, CURLOPT_PROXY,
           fmt::format("http://{}:{}", Skip_Char(proxy.host, '@'), proxy.port));
  Set_Text(curl, CURLOPT_NOPROXY, "");
  curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
  if (proxy.user.empty()) return;
  Set_Text(curl, CURLOPT_PROXYUSERNAME,
           proxy.domain.empty() ? proxy.user : proxy.domain + '\\' + proxy.user);
  Set_Text(curl, CURLOPT_PROXYPASSWORD, proxy.password);
}

void Set_Login(CURL* curl, const NetConnection& connection) {
  const std::string user = Http_User_Name(connection);
  if (user.empty()) return;
  Set_Text(curl, CURLOPT_USERNAME, user);
  Set_Text(curl, CURLOPT_PASSWORD, Http_Password(user));
  curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
}

void Set_Limits(CURL* curl, bool secure) {
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kPieceSize);
  curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, kPieceSize);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kPatienceSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                   secure ? kSecurePatienceSeconds : kPatienceSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMostRedirections);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
}

// One request and its answer, as the library's callbacks see them.
class Exchange {
 public:
  // `mayBeChallenged`: a login may be asked for, by the server or by the proxy.
  Exchange(CURL* curl, const HttpRequest& request, bool mayBeChallenged, std::stop_token stop)
      : curl_(curl), request_(request), mayBeChallenged_(mayBeChallenged), stop_(std::move(stop)) {}
  ~Exchange() { curl_slist_free_all(headers_); }

  HttpAnswer Perform() {
    SetCallbacks();
    for (const std::string& header : request_.headers)
      headers_ = curl_slist_append(headers_, header.c_str());
    // A peer may answer the head with its challenge and close without reading the body, which
    // would cut off the body still being sent; where that can happen, the body waits for the
    // go-ahead (or, from a peer that gives none, for a moment).
    headers_ = curl_slist_append(
        headers_, mayBeChallenged_ && request_.body ? "Expect: 100-continue" : "Expect:");
    headers_ = curl_slist_append(headers_, "Pragma: no-cache");
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_FILETIME, 1L);

    const CURLcode result = curl_easy_perform(curl_);
    if (result == CURLE_OK) TakeHead();
    if (!hasHead_) answer_.head.status = RefusalOfProxy();
    answer_.error = endedByCaller_ ? CURLE_OK : result;
    answer_.proxyScheme = Copy_Until_Char(Header("Proxy-Authenticate"), ' ');
    return answer_;
  }

 private:
  static Exchange& Of(void* self) { return *static_cast<Exchange*>(self); }

  void SetCallbacks() {
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl_, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(curl_, CURLOPT_SEEKFUNCTION, OnSeek);
    for (const CURLoption option :
         {CURLOPT_WRITEDATA, CURLOPT_XFERINFODATA, CURLOPT_READDATA, CURLOPT_SEEKDATA}) {
      curl_easy_setopt(curl_, option, this);
    }
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl_, request_.body ? CURLOPT_UPLOAD : CURLOPT_FOLLOWLOCATION, 1L);
    if (!request_.body) return;
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, request_.verb.c_str());
    curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request_.body->size));
  }

  static size_t OnData(char* data, size_t, size_t size, void* self) {
    Exchange& exchange = Of(self);
    exchange.TakeHead();
    const auto& onData = exchange.request_.onData;
    if (!exchange.endedByCaller_ && (!onData || onData({data, size}))) return size;
    exchange.endedByCaller_ = true;
    return CURL_WRITEFUNC_ERROR;
  }

  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return Of(self).stop_.stop_requested();
  }

  static size_t OnRead(char* buffer, size_t, size_t size, void* self) {
    Exchange& exchange = Of(self);
    const std::optional<size_t> count =
        exchange.request_.body->read(exchange.bodyOffset_, {buffer, size});
    exchange.bodyOffset_ += count.value_or(0);
    return count.value_or(CURL_READFUNC_ABORT);
  }

  static int OnSeek(void* self, curl_off_t offset, int) {
    Of(self).bodyOffset_ = static_cast<uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
  }

  // Only the last answer has its body delivered, not those that ask for a login or redirect.
  void TakeHead() {
    if (std::exchange(hasHead_, true)) return;
    HttpHead& head = answer_.head;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &head.status);
    head.lastModified = Amount(CURLINFO_FILETIME_T);
    head.length = Amount(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T);
    const std::string_view range = Skip_Chars_In(Header("Content-Range"), "bytes ");
    if (uint64_t start = 0; std::from_chars(range.begin(), range.end(), start).ec == std::errc{})
      head.rangeStart = start;
    endedByCaller_ = request_.onHead && !request_.onHead(head);
  }

  long RefusalOfProxy() const {
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_HTTP_CONNECTCODE, &status);
    return status == http::kOk ? 0 : status;
  }

  std::optional<int64_t> Amount(CURLINFO info) const {
    curl_off_t value = -1;
    curl_easy_getinfo(curl_, info, &value);
    return value < 0 ? std::nullopt : std::optional(value);
  }

  std::string_view Header(const char* name) const {
    constexpr int kLastRequest = -1;
    curl_header* header = nullptr;
    const CURLHcode found =
        curl_easy_header(curl_, name, 0, CURLH_HEADER | CURLH_CONNECT, kLastRequest, &header);
    return found == CURLHE_OK ? header->value : "";
  }

  CURL* curl_;
  const HttpRequest& request_;
  bool mayBeChallenged_;
  std::stop_token stop_;
  curl_slist* headers_ = nullptr;
  HttpAnswer answer_;
  uint64_t bodyOffset_ = 0;
  bool hasHead_ = false;
  bool endedByCaller_ = false;
};

std::optional<ProxyLogin> Ask_Proxy_Login(const ProxySettings& proxy, std::stop_token stop) {
  ProxyPrompt* prompt = Get_Proxy_Prompt();
  if (prompt == nullptr) return std::nullopt;
  const auto promise = std::make_shared<std::promise<std::optional<ProxyLogin>>>();
  auto login = promise->get_future();
  prompt->AskLogin(proxy.host, [promise](std::optional<ProxyLogin> given) {
    promise->set_value(std::move(given));
  });
  while (login.wait_for(100ms) != std::future_status::ready) {
    if (stop.stop_requested()) return std::nullopt;
  }
  return login.get();
}

bool Renew_Proxy_Login(NetConnection& connection, const std::string& scheme, std::stop_token stop) {
  Trace_Step(connection, "Http_Send_Request. Proxy authorization scheme=" + scheme);
  const std::optional<ProxyLogin> login = Ask_Proxy_Login(connection.proxy, stop);
  if (!login) {
    Trace_Step(connection,
               "Http_Send_Request. Not retrying because user cancelled the dialog window");
    return false;
  }
  ProxySettings& proxy = connection.proxy;
  const size_t backslash = login->user.find('\\');
  proxy.scheme = scheme;
  proxy.domain = backslash == std::string::npos ? "" : login->user.substr(0, backslash);
  proxy.user = login->user.substr(backslash + 1);
  proxy.password = login->password;
  Trace_Step(connection, fmt::format("Http_Send_Request. Retrying user={}, pwd={}", login->user,
                                     kMaskedSecret));
  return true;
}

bool Should_Repeat_Check(NetConnection& connection, const HttpAnswer& answer, int attempt,
                         std::stop_token stop) {
  if (answer.head.status == http::kUnauthorized && attempt < kLoginAttempts) {
    Trace_Step(connection,
               "Retry Http_Send_Request special case of BAD_REQUEST (Authentication "
               "(username/passwd) Required) . Resending the request");
    return Sleep_For(200ms, stop);
  }
  if (answer.head.status != http::kProxyLoginRequired) return false;
  const bool hasProxy = NET_Proxy_In_Use(connection);
  if (attempt == 1 && hasProxy) return Renew_Proxy_Login(connection, answer.proxyScheme, stop);
  Trace_Step(connection, fmt::format("Http_Send_Request proxy authorization required. Retries ({}) "
                                     "reached the max or not proxy defined ({})",
                                     attempt - 1, hasProxy ? "Proxy" : "No proxy"));
  return false;
}

}  // namespace

HttpClient::HttpClient(const NetConnection& connection)
    : connection_(connection), handle_(curl_easy_init(), curl_easy_cleanup) {}

std::string HttpClient::Url(std::string_view path) const {
  return fmt::format("{}://{}:{}{}", Is_Secure(connection_) ? "https" : "http", connection_.Host(),
                     connection_.port, path);
}

HttpAnswer HttpClient::Send(const HttpRequest& request, std::stop_token stop) {
  Trace_Step(connection_, "Http_Open_Request",
             fmt::format(" Verb={}. Path={}.", request.verb, request.path));
  CURL* curl = handle_.get();
  if (curl == nullptr) return {.error = CURLE_FAILED_INIT};
  curl_easy_reset(curl);
  Set_Text(curl, CURLOPT_URL, Url(Escaped(request.path)));
  Set_Limits(curl, Is_Secure(connection_));
  Set_Proxy(curl, connection_);
  Set_Login(curl, connection_);
  if (Is_Secure(connection_) && !Set_Certificates(curl)) return {.error = CURLE_SSL_CERTPROBLEM};

  const bool mayBeChallenged = !Http_User_Name(connection_).empty() ||
                               (NET_Proxy_In_Use(connection_) && !connection_.proxy.user.empty());
  HttpAnswer answer = Exchange(curl, request, mayBeChallenged, stop).Perform();
  Trace_Step(connection_, answer.error == CURLE_OK
                              ? "Http_Send_Request success"
                              : fmt::format("Http_Send_Request. Error={}", answer.error));
  return answer;
}

void HttpClient::LogSendFailure(std::string_view path, const HttpAnswer& answer) const {
  Mta_Log(R"(Error {}d sending request "{}" to server "{}". Via: {}. (Proxy: {}:{}). {} {}.)",
          answer.error, path, Url(""), Via_Name(connection_.via), connection_.proxy.host,
          connection_.proxy.port, answer.head.status != 0 ? "Status :" : "", answer.head.status);
  if (answer.error != CURLE_OK)
    Mta_Log("{}", curl_easy_strerror(static_cast<CURLcode>(answer.error)));
}

bool Start_Http_Library() {
  static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return started;
}

bool Init_Connection_Handles(NetConnection& connection, std::stop_token stop) {
  Trace_Step(connection, "Init_Connection_Handles");
  Pre_Connection_Process(connection);
  Trace_Step(connection, "Internet_Connect",
             fmt::format(" Server={}. Port={}.", connection.Host(), connection.port));
  HttpClient client(connection);
  const HttpRequest request{.path = "/", .onHead = [](const HttpHead&) { return false; }};
  for (int attempt = 1;; ++attempt) {
    const HttpAnswer answer = client.Send(request, stop);
    // A server that has shown its certificate is the right one, whatever it says of "/".
    if (answer.error == CURLE_OK && (Is_Secure(connection) || answer.head.status == http::kOk)) {
      NET_Store_Proxy_Auth(connection.id, connection.proxy);
      return true;
    }
    if (Should_Repeat_Check(connection, answer, attempt, stop)) continue;
    if (!stop.stop_requested()) client.LogSendFailure(request.path, answer);
    return false;
  }
}

std::string Http_User_Name(const NetConnection& connection) {
  return connection.enlace.substr(0, kUserNameSize);
}

std::string Http_Password(std::string_view userName) {
  std::string password = Get_Env("QZMTAKEY").value_or("");
  if (password.size() != kDefaultKeyTable.size()) password = kDefaultKeyTable;
  for (size_t index = 0; index < password.size(); ++index) {
    const auto key = static_cast<char>(password[index] + index);
    const auto mixed = static_cast<char>(key ^ (index < userName.size() ? userName[index] : 0));
    if (Is_Letter(mixed) || Is_Digit(mixed)) password[index] = mixed;
  }
  return password;
}

}  // namespace kiv
