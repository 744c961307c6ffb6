// Message boxes. The window layer installs a presenter; without one the text goes to standard
// error and every question is answered No, so a run without a display never blocks.
#pragma once

#include <functional>
#include <string_view>

namespace kiv {

enum class BoxIcon { Warning, Error, Information, Question };
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
// Programs see these numbers.
enum class BoxAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBox {
  std::string_view text;  // Windows-1252, as is the caption
  BoxIcon icon = BoxIcon::Warning;
  BoxButtons buttons = BoxButtons::Ok;
  std::string_view caption = "Mensaje";
};

// Called on the thread that shows the box, which may be any.
using MessagePresenter = std::function<BoxAnswer(const MessageBox&)>;

// Returns the previous presenter. An empty one restores Present_On_Standard_Error.
MessagePresenter Set_Message_Presenter(MessagePresenter presenter);
bool Has_Message_Presenter();

// Answers Ok, No, Cancel or Abort: the button that agrees to nothing.
BoxAnswer Present_On_Standard_Error(const MessageBox& box);

// A box may stay up for hours: the listener runs first, to let go of what others may wait for.
void Add_Before_Box_Listener(std::function<void()> listener);
// Runs those listeners, for a dialog that does not go through Show_Box.
void Prepare_For_Box();

BoxAnswer Show_Box(const MessageBox& box);

void Show_Message(std::string_view text);  // a warning
void Show_Error_Message(std::string_view text);
void Show_Info_Message(std::string_view text);
bool Ask_Yes_No(std::string_view text);
BoxAnswer Ask_Yes_No_Cancel(std::string_view text);

// The window layer supplies the sound; without it a terminal gets its bell.
void Warning_Beep();
void Set_Beeper(std::function<void()> beeper);
bool Has_Beeper();

}  // namespace kiv
