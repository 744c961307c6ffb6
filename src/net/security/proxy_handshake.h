// Asks an HTTP proxy for a tunnel, and logs in when it must.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "net/security/proxy_prompt.h"
#include "net/security/proxy_response.h"
#include "net/security/proxy_settings.h"

namespace kiv {

class SecurityPackage;

// Never waits, and never reads a byte of the tunnel. Failures are logged. A rejected login brings
// up the ProxyPrompt once; a second rejection is the end.
class ProxyHandshake {
 public:
  enum class Result {
    TunnelOpen,
    AwaitingInput,
    AwaitingRoom,
    AwaitingUser,
    NeedsNewConnection,  // connect to the proxy again, and go on with that socket
    Failed,
  };

  // `target` is "address:port".
  ProxyHandshake(ProxySettings settings, std::string target);
  ~ProxyHandshake();

  // Goes as far as it can on a connected non-blocking socket.
  Result Step(int socket);

  // With the scheme and login that were used last.
  const ProxySettings& Settings() const { return settings_; }

 private:
  enum class Stage { Compose, Send, ReadHead, SkipBody, AskUser };

  // Each gives nothing when the next stage can follow at once.
  std::optional<Result> Compose();
  std::optional<Result> Send(int socket);
  std::optional<Result> ReadHead(int socket);
  std::optional<Result> SkipBody(int socket);
  std::optional<Result> TakeAnswerOfUser();

  std::optional<Result> OnResponse();
  std::optional<Result> OnAuthenticationRequired();
  std::optional<Result> ChooseScheme();
  std::optional<Result> RequestAgain();
  std::optional<Result> AskUser();
  std::optional<std::string> Credentials();
  void EndSequence();

  Result ReadFailed();
  Result Fail(std::string_view text);
  std::string ProxyAddress() const;

  ProxySettings settings_;
  const std::string target_;
  Stage stage_ = Stage::Compose;
  std::string unsent_;
  std::string head_;
  ProxyResponse response_;
  size_t bodyLeft_ = 0;
  int requests_ = 0;

  std::string challenge_;
  bool credentialsSent_ = false;
  std::unique_ptr<SecurityPackage> package_;

  bool userWasAsked_ = false;
  // Shared with the prompt, so that either may go first.
  std::shared_ptr<std::promise<std::optional<ProxyLogin>>> promise_;
  std::future<std::optional<ProxyLogin>> login_;
};

}  // namespace kiv
