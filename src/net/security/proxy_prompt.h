// How the network asks the user for a proxy's password.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kiv {

struct ProxyLogin {
  std::string user;
  std::string password;
};

// Implemented by the window layer. Its operations are called on network threads and must not wait
// for the user.
class ProxyPrompt {
 public:
  // To be called once, on any thread; with nothing when the user cancels or cannot be asked.
  using Answer = std::function<void(std::optional<ProxyLogin>)>;

  virtual ~ProxyPrompt() = default;
  virtual void AskLogin(std::string proxyAddress, Answer answer) = 0;
  virtual void ShowWarning(std::string caption, std::string text) = 0;
};

// Null, as at first, means that nobody can be asked. The prompt must live until it is replaced.
void Set_Proxy_Prompt(ProxyPrompt* prompt);
ProxyPrompt* Get_Proxy_Prompt();

}  // namespace kiv
