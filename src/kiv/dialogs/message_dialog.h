// The program's own message box. GUI thread only.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "kiv/dialogs/dialog_colours.h"
#include "kiv/toolkit/message_target.h"
#include "qz/base/message_box.h"

namespace kiv {

// The flags of Show_Message_Dialog. With none of the first three it has OK alone.
inline constexpr uint32_t kDialogYesNoCancel = 0x01;
inline constexpr uint32_t kDialogOkCancel = 0x02;
inline constexpr uint32_t kDialogYesNo = 0x04;
inline constexpr uint32_t kDialogQuestion = 0x20;
inline constexpr uint32_t kDialogInformation = 0x40;

// Answers Cancel, whatever its buttons, when it is closed, escaped from, or left for `timeout`.
// Before the first window it is a box on standard error.
BoxAnswer Show_Message_Dialog(std::string_view text, std::string_view caption, uint32_t flags,
                              std::chrono::milliseconds timeout = {});

// From now on the boxes of the lower layers are this dialog, once there are windows.
void Present_Boxes_As_Dialogs();

class CMessageDlg : public QWidget, public MessageTarget {
 public:
  CMessageDlg(const MessageBox& box, std::chrono::milliseconds timeout);

  BoxAnswer DoModal();

  const QStringList& Lines() const { return lines_; }
  Rect TextRect() const { return textRect_; }
  Rect IconRect() const { return iconRect_; }

  std::optional<int64_t> OnMessage(Message& message) override;
  void OnTimer(int id) override;
  bool OnDialogKey(const KeyStroke& stroke, MessageTarget& focus) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Answers by how much the dialog grows beyond its usual size.
  Size PlaceText(std::string_view text);
  void AddButtons(BoxButtons buttons, Size growth);
  void End(BoxAnswer answer);

  std::chrono::milliseconds timeout_;
  ColourPair colours_;
  QImage icon_;
  QStringList lines_;
  Rect textRect_;
  Rect iconRect_;
  std::optional<BoxAnswer> answer_;
};

}  // namespace kiv
