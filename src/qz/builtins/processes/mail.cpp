#include "qz/builtins/processes/mail.h"

#include <optional>

#include "db/isam/commit.h"
#include "platform/code_page.h"
#include "platform/process.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

// The field that the parameter filled; null when its key is not one of a mail.
std::string* Apply_Parameter(Mail& mail, std::string_view parameter) {
  const size_t equals = parameter.find('=');
  if (equals == parameter.npos) return nullptr;
  const std::string_view key = parameter.substr(0, equals);
  const std::string_view value = parameter.substr(equals + 1);
  if (key == "Subject") return &mail.subject.append(value);
  if (key == "Body") return &mail.body.append(value);
  if (key == "Attachment") return &mail.attachment.append(value);
  if (key == "BodyFormat")
    return value == "html" ? &mail.bodyFormat.assign(value) : &mail.bodyFormat;
  if (key == "Output") return value == "screen" ? &mail.output.assign(value) : &mail.output;
  return nullptr;
}

std::optional<Mail> Parse_Mailto(std::string_view request) {
  const size_t colon = request.find(':');
  const size_t question = request.find('?');
  if (question == request.npos || colon > question) return std::nullopt;

  Mail mail{.address = std::string(request.substr(colon + 1, question - colon - 1))};
  std::string* lastField = nullptr;
  for (std::string_view rest = request.substr(question); !rest.empty();) {
    const std::string_view parameter = Copy_Until_Char(rest.substr(1), '&');
    rest.remove_prefix(parameter.size() + 1);
    if (std::string* field = Apply_Parameter(mail, parameter)) {
      lastField = field;
    } else if (lastField != nullptr) {
      // The '&' was part of the text.
      lastField->append("&").append(parameter);
    } else {
      return std::nullopt;
    }
  }
  if (mail.address.empty() || mail.subject.empty() || mail.body.empty()) return std::nullopt;
  return mail;
}

}  // namespace

int Send_Mail_External(const Mail& mail) {
  Command command{.program = fs::absolute(Native_Path(System_Path_File("qpost.exe")))};
  for (const std::string& text :
       {mail.address, mail.subject, mail.body, mail.bodyFormat, mail.attachment, mail.output}) {
    command.arguments.push_back(To_Utf8(text));
  }
  Commit_Keyed_Files();
  return Failed(Start_Detached(std::move(command))) ? kMailNotSent : 0;
}

int Send_Mailto(std::string_view request) {
  const std::optional<Mail> mail = Parse_Mailto(Replace_Char_All(request, '"', '\''));
  return mail ? Send_Mail_External(*mail) : kMailNotSent;
}

}  // namespace kiv
