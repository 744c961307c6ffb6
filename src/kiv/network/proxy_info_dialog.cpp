/*
 * Builds a modeless login dialog and passes what was typed to a callback. OK and Cancel lead
 * through accept and reject to done, which answers before it closes the dialog. The destructor
 * answers with nothing, which takes effect for a dialog that is destroyed without having passed
 * through done.
 */
#include "kiv/network/proxy_info_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "kiv/toolkit/qt_conversions.h"

namespace kiv {

CProxyInfoDlg* CProxyInfoDlg::Open(QWidget* parent, std::string_view proxyAddress,
                                   ProxyPrompt::Answer answer) {
  auto* dialog = new CProxyInfoDlg(parent, proxyAddress, std::move(answer));
  // Open returns while the dialog is still showing, so closing it has to free it. The returned
  // pointer is valid no longer than that.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  return dialog;
}

CProxyInfoDlg::CProxyInfoDlg(QWidget* parent, std::string_view proxyAddress,
                             ProxyPrompt::Answer answer)
    : QDialog(parent),
      user_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      answer_(std::move(answer)) {
  setWindowTitle("Enter Network Password");
  password_->setEchoMode(QLineEdit::Password);

  auto* proxy = new QLabel(To_QString(proxyAddress), this);
  // Keeps Qt from reading markup into the address.
  proxy->setTextFormat(Qt::PlainText);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout(this);
  form->addRow(new QLabel("Please type your user name and password.", this));
  form->addRow("Proxy:", proxy);
  form->addRow("&User Name:", user_);
  form->addRow("&Password:", password_);
  form->addRow(buttons);
}

CProxyInfoDlg::~CProxyInfoDlg() { Answer(std::nullopt); }

void CProxyInfoDlg::done(int result) {
  const ProxyLogin typed{From_QString(user_->text()), From_QString(password_->text())};
  Answer(result == Accepted ? std::optional(typed) : std::nullopt);
  QDialog::done(result);
}

void CProxyInfoDlg::Answer(std::optional<ProxyLogin> login) {
  // answer_ is emptied before the callback runs, so a further call, from the callback or from the
  // destructor, finds nothing to answer.
  if (const ProxyPrompt::Answer answer = std::exchange(answer_, nullptr)) answer(std::move(login));
}

}  // namespace kiv
