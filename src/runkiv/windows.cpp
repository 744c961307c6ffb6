#include "runkiv/windows.h"

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <iostream>
#include <optional>
#include <thread>

#include "kiv/notices/notices.h"
#include "platform/end_signals.h"

namespace kiv::runkiv {
namespace {

constexpr int kLongestCode = 5;
constexpr const char* kCodePrompt = "Clave :  ";
constexpr const char* kWrongCode = "Clave Incorrecta";

const QColor kTopLine(205, 205, 205);
const QColor kFocusedButton(0, 104, 193);
const QColor kRestingButton(135, 133, 138);

void Run_Loop_For(QEventLoop& loop, std::chrono::milliseconds time) {
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

// Only a window with the focus gets keys.
class KeyWatch : public QLabel {
 public:
  KeyWatch() : QLabel("Runkiv") {
    // The window manager puts the title and its buttons in the frame above: a window as narrow as
    // the label would leave the title no room.
    constexpr int kWidthForTitleBar = 240;
    setWindowTitle(text());
    setMargin(12);
    setAlignment(Qt::AlignCenter);
    setMinimumWidth(kWidthForTitleBar);
    setFocusPolicy(Qt::StrongFocus);
  }

  bool Run(std::chrono::milliseconds time) {
    show();
    activateWindow();
    Run_Loop_For(loop_, time);
    return pressed_;
  }

 private:
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    const bool lineFeed = key == Qt::Key_Return && event->modifiers().testFlag(Qt::ControlModifier);
    if (key != Qt::Key_Backspace && key != Qt::Key_Escape && !lineFeed) return;
    pressed_ = true;
    loop_.quit();
  }

  QEventLoop loop_;
  bool pressed_ = false;
};

class LauncherDialog : public QDialog {
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(0, 0, width(), 1, kTopLine); }
};

class FlatButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 private:
  void paintEvent(QPaintEvent*) override {
    constexpr int kRadius = 4;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hasFocus() ? kFocusedButton : kRestingButton);
    painter.drawRoundedRect(rect(), kRadius, kRadius);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    if (!hasFocus()) return;
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
  }
};

std::string Ask_Code_In_Window(const std::function<bool(std::string_view)>& accepts) {
  LauncherDialog dialog;
  dialog.setWindowTitle("\"Do Backstep?\"");
  auto* code = new QLineEdit(&dialog);
  code->setEchoMode(QLineEdit::Password);
  code->setMaxLength(kLongestCode);
  auto* accept = new FlatButton("&Aceptar", &dialog);
  auto* cancel = new FlatButton("&Cancelar", &dialog);
  accept->setDefault(true);

  auto* layout = new QFormLayout(&dialog);
  layout->setContentsMargins(20, 20, 20, 16);
  layout->setVerticalSpacing(18);
  layout->addRow(kCodePrompt, code);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  buttons->addWidget(accept);
  buttons->addWidget(cancel);
  layout->addRow(buttons);

  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(accept, &QPushButton::clicked, &dialog, [&] {
    accepts(code->text().toStdString()) ? dialog.accept() : dialog.setWindowTitle(kWrongCode);
    code->selectAll();
  });
  return notices::Exec_Until_End_Signal(dialog) == QDialog::Accepted ? code->text().toStdString()
                                                                     : "";
}

// A line of the standard input, without its end. Nothing at its end, or once a signal asks the
// program to end. It reads a byte at a time, so that nothing waits in a buffer while it watches for
// the signal.
std::optional<std::string> Read_Line_Unless_Signalled() {
  std::string line;
  pollfd ready[] = {{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0},
                    {.fd = End_Signal_Descriptor(), .events = POLLIN, .revents = 0}};
  while (!End_Was_Asked()) {
    if (poll(ready, std::size(ready), -1) <= 0 || ready[0].revents == 0) continue;
    char byte = 0;
    const ssize_t count = TEMP_FAILURE_RETRY(read(STDIN_FILENO, &byte, 1));
    if (count <= 0) return line.empty() ? std::nullopt : std::optional(line);
    if (byte == '\n') return line;
    line += byte;
  }
  return std::nullopt;
}

std::string Ask_Code_On_Terminal(const std::function<bool(std::string_view)>& accepts) {
  while (std::cerr << kCodePrompt) {
    const std::optional<std::string> line = Read_Line_Unless_Signalled();
    if (!line) break;
    const std::string code = line->substr(0, kLongestCode);
    if (accepts(code)) return code;
    std::cerr << kWrongCode << '\n';
  }
  return {};
}

class ProgressWindow : public Progress {
 public:
  ProgressWindow() {
    QFont font("Arial");
    font.setPixelSize(13);
    font.setBold(true);
    text_->setFont(font);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setMinimumSize(420, 72);
    bar_->setTextVisible(false);
    auto* layout = new QVBoxLayout(&dialog_);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    dialog_.setWindowTitle("Runkiv - Corvane");
    dialog_.show();
  }

  void Show_Progress_Text(std::string_view text) override {
    text_->setText(notices::Qt_Text(text));
    dialog_.raise();
    QCoreApplication::processEvents();
  }

  // The number of files is not known, so the bar goes round.
  void Step() override {
    constexpr int kStep = 10;
    bar_->setValue((std::max(bar_->value(), 0) + kStep) % (bar_->maximum() + kStep));
    QCoreApplication::processEvents();
  }

  void Pause(std::chrono::milliseconds time) override {
    QEventLoop loop;
    Run_Loop_For(loop, time);
  }

 private:
  LauncherDialog dialog_;
  QLabel* text_ = new QLabel(&dialog_);
  QProgressBar* bar_ = new QProgressBar(&dialog_);
};

class UnseenProgress : public Progress {
  void Show_Progress_Text(std::string_view) override {}
  void Step() override {}
  void Pause(std::chrono::milliseconds time) override { std::this_thread::sleep_for(time); }
};

}  // namespace

bool Watch_For_Rollback_Key(std::chrono::milliseconds time) {
  return notices::Start_Windows() && KeyWatch().Run(time);
}

std::string Run_Backstep_Dialog(const std::function<bool(std::string_view)>& accepts) {
  return notices::Start_Windows() ? Ask_Code_In_Window(accepts) : Ask_Code_On_Terminal(accepts);
}

std::unique_ptr<Progress> Open_Progress() {
  if (notices::Start_Windows()) return std::make_unique<ProgressWindow>();
  return std::make_unique<UnseenProgress>();
}

}  // namespace kiv::runkiv
