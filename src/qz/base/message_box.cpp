#include "qz/base/message_box.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/code_page.h"

namespace kiv {
namespace {

struct Wiring {
  MessagePresenter presenter;
  std::vector<std::function<void()>> beforeBox;
  std::function<void()> beeper;
};

std::mutex wiringMutex;

// Never destroyed: a box may be shown on the way out.
Wiring& The_Wiring() {
  static auto* wiring = new Wiring;
  return *wiring;
}

// A copy, so that no lock is held while a box is up.
Wiring Current_Wiring() {
  std::lock_guard lock(wiringMutex);
  return The_Wiring();
}

}  // namespace

MessagePresenter Set_Message_Presenter(MessagePresenter presenter) {
  std::lock_guard lock(wiringMutex);
  return std::exchange(The_Wiring().presenter, std::move(presenter));
}

bool Has_Message_Presenter() { return static_cast<bool>(Current_Wiring().presenter); }

bool Has_Beeper() { return static_cast<bool>(Current_Wiring().beeper); }

BoxAnswer Present_On_Standard_Error(const MessageBox& box) {
  const std::string line = To_Utf8(box.caption) + ": " + To_Utf8(box.text) + '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  switch (box.buttons) {
    case BoxButtons::Ok: return BoxAnswer::Ok;
    case BoxButtons::YesNo:
    case BoxButtons::YesNoCancel: return BoxAnswer::No;
    case BoxButtons::AbortRetryIgnore: return BoxAnswer::Abort;
    default: return BoxAnswer::Cancel;
  }
}

void Add_Before_Box_Listener(std::function<void()> listener) {
  std::lock_guard lock(wiringMutex);
  The_Wiring().beforeBox.push_back(std::move(listener));
}

void Prepare_For_Box() {
  const Wiring wiring = Current_Wiring();
  for (const auto& listener : wiring.beforeBox) listener();
}

BoxAnswer Show_Box(const MessageBox& box) {
  Prepare_For_Box();
  const Wiring wiring = Current_Wiring();
  return wiring.presenter ? wiring.presenter(box) : Present_On_Standard_Error(box);
}

void Show_Message(std::string_view text) { Show_Box({text, BoxIcon::Warning}); }

void Show_Error_Message(std::string_view text) { Show_Box({text, BoxIcon::Error}); }

void Show_Info_Message(std::string_view text) { Show_Box({text, BoxIcon::Information}); }

bool Ask_Yes_No(std::string_view text) {
  return Show_Box({text, BoxIcon::Question, BoxButtons::YesNo}) == BoxAnswer::Yes;
}

BoxAnswer Ask_Yes_No_Cancel(std::string_view text) {
  return Show_Box({text, BoxIcon::Question, BoxButtons::YesNoCancel});
}

void Warning_Beep() {
  if (const auto beeper = Current_Wiring().beeper) {
    beeper();
  } else if (isatty(STDERR_FILENO) != 0) {
    std::fputc('\a', stderr);
  }
}

void Set_Beeper(std::function<void()> beeper) {
  std::lock_guard lock(wiringMutex);
  The_Wiring().beeper = std::move(beeper);
}

}  // namespace kiv
