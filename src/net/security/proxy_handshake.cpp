/*
 * Drives one CONNECT request after another through a small state machine until the proxy opens the
 * tunnel or the attempt fails. A round composes a request, sends it and reads the head of the
 * response. A 407 response leads to another round, with a scheme chosen from the proxy's offers,
 * the next token of a security package or a login from the user. Step runs the stages, and
 * everything needed to resume lies in the members, so the caller may wait or reconnect between
 * calls.
 */
#include "net/security/proxy_handshake.h"

#include <sys/socket.h>

#include <array>
#include <utility>

#include "net/security/proxy_digest.h"
#include "net/security/security_package.h"
#include "net/security/socket_io.h"
#include "qz/base/crypto/digest.h"
#include "qz/base/log_item.h"
#include "qz/base/text_compare.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

constexpr int kTunnelOpen = 200;
constexpr int kAuthenticationRequired = 407;

constexpr size_t kPieceSize = 8192;
// Tested before a piece is added, so the head can reach 65536 + 8192 = 73728 bytes before the next
// read fails.
constexpr size_t kLongestHead = 65536;
constexpr size_t kClientNonceSize = 16;
constexpr std::string_view kEndOfHead = "\r\n\r\n";

// What a security package's failure to answer reports as the header's error.
constexpr int kPackageFailed = 11;

// Well above any honest exchange.
constexpr int kMostRequests = 12;

// ChooseScheme takes the first of these that is both offered and supported. Is_Supported compares
// exactly, so the spellings have to agree with it.
constexpr std::string_view kSchemesByPreference[] = {"Basic", "NTLM", "Digest", "Negotiate"};

// The text is formatted only when verbose logging is on. Callers put kMaskedSecret in place of
// passwords and credentials.
template <typename... Args>
void Trace_Proxy(fmt::format_string<const Args&...> pattern, const Args&... args) {
  if (Log_Wants(LogDetailFlags::Verbose))
    Log_Begin_Line("PROXY_CONN:" + fmt::format(pattern, args...));
}

// Basic and Digest are answered by this program itself, the others only through an installed
// package.
bool Is_Supported(std::string_view scheme) {
  return scheme == "Basic" || scheme == "Digest" || SecurityPackage::IsInstalled(scheme);
}

// Without credentials the header line is left out altogether. HTTP/1.0 closes after each response
// by default, so the request asks to keep the connection for a further round.
std::string Request(std::string_view target, std::string_view scheme,
                    std::string_view credentials) {
  const std::string authorization =
      credentials.empty() ? "" : fmt::format("Proxy-Authorization: {} {}\r\n", scheme, credentials);
  return fmt::format(
      "CONNECT {} HTTP/1.0\r\nUser-Agent: CorvaneKIV\r\nAccept: */*\r\n{}"
      "Proxy-Connection: Keep-Alive\r\n\r\n",
      target, authorization);
}

}  // namespace

ProxyHandshake::ProxyHandshake(ProxySettings settings, std::string target)
    : settings_(std::move(settings)), target_(std::move(target)) {}

// Defined here because the header only declares SecurityPackage, and unique_ptr needs the whole
// type to delete it.
ProxyHandshake::~ProxyHandshake() = default;

// A stage without a result has either set the next stage or wants to run again, so the loop goes
// on. A result that means waiting leaves stage_ alone, and the next call resumes there.
ProxyHandshake::Result ProxyHandshake::Step(int socket) {
  std::optional<Result> result;
  while (!result) {
    switch (stage_) {
      case Stage::Compose: result = Compose(); break;
      case Stage::Send: result = Send(socket); break;
      case Stage::ReadHead: result = ReadHead(socket); break;
      case Stage::SkipBody: result = SkipBody(socket); break;
      case Stage::AskUser: result = TakeAnswerOfUser(); break;
    }
  }
  if (result == Result::NeedsNewConnection) {
    Trace_Proxy("A new connection was open for a new proxy connection retry");
  }
  return *result;
}

// --- The request

std::optional<ProxyHandshake::Result> ProxyHandshake::Compose() {
  Trace_Proxy("Starting Proxy Check Connection");
  // The count is not reset for a new connection or a new login, so it bounds the whole handshake:
  // twelve requests go out and the thirteenth attempt fails.
  if (++requests_ > kMostRequests) {
    return Fail(fmt::format("Authentication rejected by proxy {}", ProxyAddress()));
  }
  // No value means that the package failed. An empty text means a request without authorization,
  // whose 407 then brings the offers or a challenge.
  const std::optional<std::string> credentials = Credentials();
  if (!credentials) {
    // The logged-on user seldom has credentials of their own here, so a name is worth asking for.
    if (settings_.user.empty()) return AskUser();
    // Called just to log this line too; the next call supplies the result.
    Fail("Authentication error in SSPI authentication dialog.");
    return Fail(fmt::format("Error while adding authorization header. Error: {}", kPackageFailed));
  }
  // Tells OnAuthenticationRequired whether a 407 rejects a login or merely asks for one.
  credentialsSent_ = !credentials->empty();
  if (credentialsSent_) {
    Trace_Proxy("Header has been completed for the Scheme: {} {}", settings_.scheme, kMaskedSecret);
  }
  Trace_Proxy("Full Request to Send:\n{}",
              Request(target_, settings_.scheme, credentialsSent_ ? kMaskedSecret : ""));
  unsent_ = Request(target_, settings_.scheme, *credentials);
  stage_ = Stage::Send;
  return std::nullopt;
}

// Empty when there is nothing to offer yet.
std::optional<std::string> ProxyHandshake::Credentials() {
  if (Equal_No_Case(settings_.scheme, "Basic")) {
    Trace_Proxy("Basic Authentication Header: {}", kMaskedSecret);
    // An empty login is still sent, as an encoded ":", so its rejection counts as one and leads to
    // AskUser.
    return Base64_Encode(settings_.user + ':' + settings_.password);
  }
  if (Equal_No_Case(settings_.scheme, "Digest")) {
    // Digest cannot be computed without a nonce, so the first request goes out bare to obtain one.
    if (challenge_.empty()) return "";
    const std::optional<DigestChallenge> challenge = DigestChallenge::Parse(challenge_);
    if (!challenge) {
      Trace_Proxy("Error ! Processing Digest Server Challenge: {}", Escape_Unprintable(challenge_));
      // The bare request draws another 407 and a new choice of scheme. If the challenge stays
      // unreadable, the limit on requests ends it.
      return "";
    }
    return Digest_Answer(*challenge, settings_.user, settings_.password, target_,
                         Hex_Encode(Secure_Random_Bytes(kClientNonceSize)));
  }
  if (!SecurityPackage::IsInstalled(settings_.scheme)) return "";

  // A new package starts with an empty challenge, whatever challenge_ holds from an earlier
  // scheme. This must therefore be settled before the next line creates the package.
  const std::string challenge = package_ ? Base64_Decode(challenge_).value_or("") : "";
  if (!package_) package_ = std::make_unique<SecurityPackage>(settings_);
  const std::optional<std::string> token = package_->Answer(challenge);
  return token ? std::optional(Base64_Encode(*token)) : std::nullopt;
}

std::optional<ProxyHandshake::Result> ProxyHandshake::Send(int socket) {
  const IoResult sent = Socket_Send_Bytes(socket, unsent_);
  if (sent.status == IoResult::Status::WouldBlock) return Result::AwaitingRoom;
  if (sent.status != IoResult::Status::Done) {
    return Fail(fmt::format("Error sending request to proxy {}.", ProxyAddress()));
  }
  // The socket may take only part of the request. The rest stays in unsent_, and Step calls again
  // until it is gone or the socket is full.
  unsent_.erase(0, sent.count);
  if (unsent_.empty()) {
    Trace_Proxy("Start the receiving data process");
    stage_ = Stage::ReadHead;
  }
  return std::nullopt;
}

// --- The response

std::optional<ProxyHandshake::Result> ProxyHandshake::ReadHead(int socket) {
  // It looks first and takes only the head, since what follows may belong to the tunnel.
  std::array<char, kPieceSize> piece;
  const IoResult seen = Socket_Receive(socket, piece, MSG_PEEK);
  if (seen.status == IoResult::Status::WouldBlock) {
    Trace_Proxy("Waiting Server Response received length: {}", head_.size());
    return Result::AwaitingInput;
  }
  if (seen.status != IoResult::Status::Done || head_.size() > kLongestHead) return ReadFailed();
  const size_t before = head_.size();
  head_.append(piece.data(), seen.count);
  // Searches everything gathered so far, because the blank line may be split between two pieces.
  const size_t end = head_.find(kEndOfHead);
  if (end != std::string::npos) head_.resize(end + kEndOfHead.size());
  // Takes off the socket what was just added to head_. If 500 bytes were seen and the head ends
  // after 300, the other 200 stay for the body or the tunnel.
  Socket_Receive(socket, std::span(piece).first(head_.size() - before));
  if (end == std::string::npos) return std::nullopt;

  Trace_Proxy("Server Response received length: {}", head_.size());
  Trace_Proxy("Server Response received: {}", Escape_Unprintable(head_));
  // Leaves head_ empty for the next response.
  response_ = ProxyResponse::Parse(std::exchange(head_, {}));
  return OnResponse();
}

std::optional<ProxyHandshake::Result> ProxyHandshake::OnResponse() {
  if (response_.status == kAuthenticationRequired) {
    Trace_Proxy("Authentication Required. Status 407 has been received");
    return OnAuthenticationRequired();
  }
  if (response_.status != kTunnelOpen) {
    return Fail(fmt::format("Received Status: {} not recognized ", response_.status));
  }
  // A proxy that is about to close the connection has no lasting tunnel to give, even with status
  // 200.
  if (response_.asksToClose) return Fail("Connection Established Proxy-Connection: close.");
  Trace_Proxy("Authentication Complete. Status 200 has been received");
  return Result::TunnelOpen;
}

std::optional<ProxyHandshake::Result> ProxyHandshake::OnAuthenticationRequired() {
  Trace_Proxy("Checking Authentication");
  const ProxyResponse::Offer* offer = response_.FindOffer(settings_.scheme);
  // Either nobody has logged in yet, or the proxy no longer offers the scheme in use. Both call
  // for a fresh choice, not for a new password.
  if (!credentialsSent_ || offer == nullptr) return ChooseScheme();

  challenge_ = offer->challenge;
  Trace_Proxy("Authentication data received: {}", Escape_Unprintable(challenge_));
  // A package's exchange of several tokens belongs to one connection, so it goes on only with a
  // further challenge on a connection that stays open.
  const bool packageGoesOn = package_ && !challenge_.empty() && response_.keepsAlive;
  const std::optional<DigestChallenge> digest = DigestChallenge::Parse(challenge_);
  // A stale nonce does not speak against the password, so the same login is tried with the new
  // nonce.
  if (packageGoesOn || (digest && digest->stale)) return RequestAgain();

  Trace_Proxy("UserName or Password were incorrect ");
  Log_Error(fmt::format("Authentication rejected by proxy {}", ProxyAddress()));
  return AskUser();
}

std::optional<ProxyHandshake::Result> ProxyHandshake::ChooseScheme() {
  Trace_Proxy("Authorization sequence not initialized but proxy authentication required");
  // A package begun for another scheme must not answer the challenge chosen below.
  EndSequence();
  std::vector<std::string> offered;  // as the log and the warning show them
  for (const ProxyResponse::Offer& offer : response_.offers) {
    offered.push_back(Escape_Unprintable(offer.scheme));
    Trace_Proxy("Scheme supported by server: {}", offered.back());
  }
  for (const std::string_view scheme : kSchemesByPreference) {
    const ProxyResponse::Offer* offer = response_.FindOffer(scheme);
    if (offer == nullptr || !Is_Supported(scheme)) continue;
    // Kept in the settings, so Settings() can hand the scheme that worked to the caller.
    settings_.scheme = scheme;
    challenge_ = offer->challenge;
    return RequestAgain();
  }

  const std::string text =
      fmt::format("Proxy authentication method {} not supported", fmt::join(offered, ","));
  if (ProxyPrompt* prompt = Get_Proxy_Prompt()) {
    prompt->ShowWarning(
        "Proxy Authentication Error",
        fmt::format("{}. Supported methods: {}", text, fmt::join(kSchemesByPreference, ",")));
  }
  return Fail("ERROR! " + text);
}

std::optional<ProxyHandshake::Result> ProxyHandshake::RequestAgain() {
  Trace_Proxy("Authentication is in progress");
  // The unread body goes away with the old connection, so there is nothing to skip.
  if (!response_.keepsAlive) {
    Trace_Proxy("Connection was closed, the new try needs another connection");
    stage_ = Stage::Compose;
    return Result::NeedsNewConnection;
  }
  Trace_Proxy("Connection Keep-Alive token received");
  // The body has to be consumed first, or ReadHead would take it for the start of the next
  // response. Without a stated length it counts as empty.
  bodyLeft_ = response_.contentLength.value_or(0);
  stage_ = Stage::SkipBody;
  return std::nullopt;
}

std::optional<ProxyHandshake::Result> ProxyHandshake::SkipBody(int socket) {
  if (bodyLeft_ == 0) {
    stage_ = Stage::Compose;
    return std::nullopt;
  }
  std::array<char, kPieceSize> piece;
  // Never asks for more than the rest of the body. Of 10000 bytes the first call takes up to 8192,
  // leaving at least 1808 for later calls.
  const IoResult read =
      Socket_Receive(socket, std::span(piece).first(std::min(bodyLeft_, kPieceSize)));
  if (read.status == IoResult::Status::Ended || read.status == IoResult::Status::Failed) {
    return ReadFailed();
  }
  bodyLeft_ -= read.count;
  // One piece at a time, so that an endless body holds up no other link.
  return bodyLeft_ == 0 ? std::nullopt : std::optional(Result::AwaitingInput);
}

void ProxyHandshake::EndSequence() {
  package_.reset();
  credentialsSent_ = false;
}

// --- The user

std::optional<ProxyHandshake::Result> ProxyHandshake::AskUser() {
  ProxyPrompt* prompt = Get_Proxy_Prompt();
  // The flag is set on the first call, so a second rejection fails here without another prompt.
  if (std::exchange(userWasAsked_, true) || prompt == nullptr) {
    return Fail("ERROR! while asking user or password. Proxy Authentication has been aborted ");
  }
  // The new login needs a new package, since the old one was built from the old settings.
  EndSequence();
  promise_ = std::make_shared<std::promise<std::optional<ProxyLogin>>>();
  login_ = promise_->get_future();
  // The callback must run once at most, because a second set_value throws. It must also run when
  // the user cancels, with no login: promise_ keeps the promise alive, so a dropped callback would
  // leave the handshake at AwaitingUser.
  prompt->AskLogin(ProxyAddress(), [promise = promise_](std::optional<ProxyLogin> login) {
    promise->set_value(std::move(login));
  });
  stage_ = Stage::AskUser;
  return std::nullopt;
}

std::optional<ProxyHandshake::Result> ProxyHandshake::TakeAnswerOfUser() {
  // Only polls, so that Step never blocks while the user is typing.
  if (login_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    return Result::AwaitingUser;
  }
  const std::optional<ProxyLogin> login = login_.get();
  if (!login) return Fail("Proxy Dialog Canceled. Stop trying");
  Trace_Proxy("Dialog Element Information. Username: {}  Password: {}", login->user, kMaskedSecret);
  // challenge_ is kept. With Digest the new login therefore answers the nonce that came with the
  // rejection, without a bare request in between.
  settings_.user = login->user;
  settings_.password = login->password;
  // The proxy will not have waited for the user.
  stage_ = Stage::Compose;
  return Result::NeedsNewConnection;
}

ProxyHandshake::Result ProxyHandshake::ReadFailed() {
  Trace_Proxy("Error while receiving proxy response {}", ProxyAddress());
  return Fail(fmt::format("Error receiving response from proxy {}.", ProxyAddress()));
}

// Logs the text and returns Failed, so that a stage can end with a single return. It leaves stage_
// as it is.
ProxyHandshake::Result ProxyHandshake::Fail(std::string_view text) {
  Trace_Proxy("{}", text);
  Log_Error(text);
  return Result::Failed;
}

std::string ProxyHandshake::ProxyAddress() const {
  return fmt::format("{}:{}", settings_.host, settings_.port);
}

}  // namespace kiv
