#include "qz/builtins/processes/browser.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>

#include "platform/process.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr std::string_view kPageExtension = ".html";

std::string Url_Decoded(std::string_view text) {
  constexpr int kHexadecimal = 16;
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view digits = text.substr(i + 1, 2);
    unsigned char byte = 0;
    if (text[i] == '%' && digits.size() == 2 &&
        std::from_chars(digits.begin(), digits.end(), byte, kHexadecimal).ptr == digits.end()) {
      decoded += static_cast<char>(byte);
      i += digits.size();
    } else {
      decoded += text[i] == '+' ? ' ' : text[i];
    }
  }
  return decoded;
}

std::string Html_Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const bool isMarkup = std::string_view("&<>\"").find(c) != std::string_view::npos;
    escaped += isMarkup ? fmt::format("&#{};", static_cast<int>(c)) : std::string(1, c);
  }
  return escaped;
}

// A browser cannot be told to post, but it can be given a page that does. In this code page every
// byte of the data is sent as it was given.
std::string Posting_Page(std::string_view address, std::string_view data) {
  std::string page = fmt::format(
      "<!DOCTYPE html>\n<meta charset=\"windows-1252\">\n<form method=\"post\" action=\"{}\">\n",
      Html_Escaped(address));
  while (!data.empty()) {
    const std::string_view pair = Copy_Until_Char(data, '&');
    const std::string_view name = Copy_Until_Char(pair, '=');
    const std::string_view value = pair.substr(std::min(name.size() + 1, pair.size()));
    page += fmt::format("<input type=\"hidden\" name=\"{}\" value=\"{}\">\n",
                        Html_Escaped(Url_Decoded(name)), Html_Escaped(Url_Decoded(value)));
    data.remove_prefix(std::min(pair.size() + 1, data.size()));
  }
  return page +
         "</form>\n<script>HTMLFormElement.prototype.submit.call(document.forms[0])</script>\n";
}

// By a process of its own: the browser may get to the page only after this program has ended.
void Remove_Soon(const std::string& path) {
  File nowhere;
  nowhere.Open("/dev/null", O_WRONLY);
  Start_Detached({.program = "/bin/sh",
                  .arguments = {"-c", "sleep 30; rm -f -- \"$0\"", path},
                  .output = nowhere.Get(),
                  .errors = nowhere.Get()});
}

bool Post(std::string_view address, std::string_view data) {
  std::string path = (Runtime_Directory() / "post-XXXXXX").string().append(kPageExtension);
  const File page(mkostemps(path.data(), kPageExtension.size(), O_CLOEXEC));
  if (!page.IsOpen()) return false;
  Remove_Soon(path);
  return !Failed(page.Write(Posting_Page(address, data))) &&
         !Failed(Open_With_Desktop(Program_Path(path)));
}

}  // namespace

bool Http_Request_Via_Browser(const BrowserVisit& visit) {
  const bool hasScheme = visit.address.find("://") != std::string::npos;
  const std::string address = hasScheme ? visit.address : "http://" + visit.address;
  if (!visit.method.starts_with("GET")) return Post(address, visit.data);
  return !Failed(Open_With_Desktop(address + '?' + visit.data));
}

}  // namespace kiv
