// Asks for the name and password that a proxy wants.
#pragma once

#include <QDialog>
#include <string_view>

#include "net/security/proxy_prompt.h"

class QLineEdit;

namespace kiv {

// Modeless, since the program goes on meanwhile. It deletes itself, and answers exactly once: with
// nothing when it is cancelled or goes with its parent.
class CProxyInfoDlg : public QDialog {
 public:
  static CProxyInfoDlg* Open(QWidget* parent, std::string_view proxyAddress,
                             ProxyPrompt::Answer answer);
  ~CProxyInfoDlg() override;

  void done(int result) override;

 private:
  CProxyInfoDlg(QWidget* parent, std::string_view proxyAddress, ProxyPrompt::Answer answer);
  void Answer(std::optional<ProxyLogin> login);

  QLineEdit* user_;
  QLineEdit* password_;
  ProxyPrompt::Answer answer_;
};

}  // namespace kiv
