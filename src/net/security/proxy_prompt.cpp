#include "net/security/proxy_prompt.h"

#include <atomic>

namespace kiv {
namespace {

std::atomic<ProxyPrompt*> installedPrompt = nullptr;

}  // namespace

void Set_Proxy_Prompt(ProxyPrompt* prompt) { installedPrompt = prompt; }

ProxyPrompt* Get_Proxy_Prompt() { return installedPrompt; }

}  // namespace kiv
