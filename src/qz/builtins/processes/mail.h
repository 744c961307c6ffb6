// Mail, which the outside program "qpost" of the system directory sends or shows.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

inline constexpr int kMailNotSent = 5;

struct Mail {
  std::string address;
  std::string subject;
  std::string body;
  std::string bodyFormat;  // "html" or empty
  std::string attachment;
  std::string output;  // "screen" or empty
};

// 0 once the program has started; nothing more is known of the mail.
int Send_Mail_External(const Mail& mail);

// The same for "mailto:address?Subject=...&Body=...", which needs all three.
int Send_Mailto(std::string_view request);

}  // namespace kiv
