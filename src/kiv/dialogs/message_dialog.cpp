/*
 * Lays out, runs and answers message boxes. Present serves the boxes of the lower layers and picks
 * a dialog, a queued dialog or standard error; Show_Message_Dialog serves callers with flags and a
 * timeout. Both reach Run_Message_Dialog, which creates a CMessageDlg, runs it and destroys it.
 * The constructor measures the text first, since the growth it returns moves the buttons and sizes
 * the window. Buttons, the timer and closing all finish through End.
 */
#include "kiv/dialogs/message_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QThread>

#include "kiv/dialogs/dialog_buttons.h"
#include "kiv/dialogs/modal_dialog.h"
#include "kiv/look/image_holder.h"
#include "kiv/look/named_font.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/toolkit/screen.h"
#include "kiv/toolkit/toolkit.h"
#include "qz/base/language.h"

namespace kiv {
namespace {

constexpr int kTimeoutTimer = 1502;

constexpr Size kOuterSize{358, 144};
constexpr int kCentre = 192;
constexpr int kIconSize = 32;
constexpr int kIconTop = 23;

constexpr size_t kLongText = 46;  // bytes
constexpr int kLongTextWidth = 240;
constexpr int kWidestShortText = 266;
constexpr int kExtraWidth = 150;  // for a text of more than three lines
// One line starts at 30, two at 22, three or more at 18.
constexpr std::array<int, 3> kTextTopByLines{30, 22, 18};

constexpr int kButtonWidth = 66;
constexpr int kButtonPitch = 77;
constexpr int kButtonTop = 68;
constexpr int kGapAboveButtons = 8;
// Keeps the row centred on about 192: one button spans 159 to 225, three span 83 to 303.
constexpr std::array<int, 3> kFirstButtonLeftByCount{159, 121, 83};

// The order matters: the first answer gets the focus, and the last is what Present_As_Dialog gives
// for a closed box, Abort/Retry/Ignore apart.
std::vector<BoxAnswer> Answers_Of(BoxButtons buttons) {
  using enum BoxAnswer;
  switch (buttons) {
    case BoxButtons::Ok: break;
    case BoxButtons::OkCancel: return {Ok, Cancel};
    case BoxButtons::YesNo: return {Yes, No};
    case BoxButtons::YesNoCancel: return {Yes, No, Cancel};
    case BoxButtons::RetryCancel: return {Retry, Cancel};
    case BoxButtons::AbortRetryIgnore: return {Abort, Retry, Ignore};
  }
  return {Ok};
}

LocalText Caption_Of(BoxAnswer answer) {
  switch (answer) {
    case BoxAnswer::Ok: break;
    case BoxAnswer::Yes: return {"&Si", "&Yes", "&Se"};
    case BoxAnswer::No: return {"&No", "&No", "&Não"};
    case BoxAnswer::Cancel: return {"&Cancelar", "Ca&ncel", "Ca&ncelar"};
    case BoxAnswer::Abort: return {"&Anular", "&Abort", "&Anular"};
    case BoxAnswer::Retry: return {"&Reintentar", "&Retry", "&Repetir"};
    case BoxAnswer::Ignore: return {"&Omitir", "&Ignore", "&Ignorar"};
  }
  return {"&Aceptar", "&Ok", "&Aceitar"};
}

QImage Picture_Of(BoxIcon icon) {
  QImage own;
  QStyle::StandardPixmap standard = QStyle::SP_MessageBoxWarning;
  if (icon == BoxIcon::Question) {
    own = Load_User_Image("PREGUNTA", ImageType::Bitmap);
    standard = QStyle::SP_MessageBoxQuestion;
  } else if (icon == BoxIcon::Information) {
    own = Load_User_Image("SIGNOADM", ImageType::Bitmap);
    standard = QStyle::SP_MessageBoxInformation;
  } else if (icon == BoxIcon::Error) {
    standard = QStyle::SP_MessageBoxCritical;
  }
  // A picture that loads wins. Warnings and errors load none, so they get the icon of the Qt
  // style.
  if (!own.isNull()) return With_Colour_Key(own, ColourKey::LightGrey);
  return QApplication::style()->standardIcon(standard).pixmap(kIconSize).toImage();
}

QStringList Wrapped(const QStringList& paragraphs, const QFont& font, int width) {
  QTextOption option;
  // A word wider than the line is broken rather than left to run out of the box.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QStringList lines;
  for (const QString& paragraph : paragraphs) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The width has to be set before the line's start and length are read, as it decides how
      // much text the line takes.
      line.setLineWidth(width);
      lines.push_back(paragraph.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
  }
  return lines;
}

BoxAnswer Run_Message_Dialog(const MessageBox& box, std::chrono::milliseconds timeout) {
  auto* dialog = new CMessageDlg(box, timeout);
  const BoxAnswer answer = dialog->DoModal();
  Destroy_Window(*dialog);
  return answer;
}

// A box of the lower layers answers with one of its own buttons.
BoxAnswer Present_As_Dialog(const MessageBox& box) {
  const BoxAnswer answer = Run_Message_Dialog(box, {});
  // Closing the box gives Cancel even where no such button exists. Yes/No then answers No and a
  // lone Ok answers Ok.
  if (answer != BoxAnswer::Cancel) return answer;
  if (box.buttons == BoxButtons::AbortRetryIgnore) return BoxAnswer::Abort;
  return Answers_Of(box.buttons).back();
}

// The GUI thread may be waiting for the caller, so the caller must not wait for an answer.
void Present_Later(const MessageBox& box) {
  // The strings are copied because this runs after the caller has gone on, when the box's text may
  // no longer exist.
  auto present = [text = std::string(box.text), caption = std::string(box.caption),
                  icon = box.icon] {
    Show_Box({text, icon, BoxButtons::Ok, caption});
  };
  QMetaObject::invokeMethod(qApp, present, Qt::QueuedConnection);
}

BoxAnswer Present(const MessageBox& box) {
  const QCoreApplication* application = QCoreApplication::instance();
  // Off the GUI thread the box is queued for display and also goes to standard error, which
  // supplies the caller's answer at once. Without an application, or while the loops are quitting,
  // standard error is all there is.
  if (application && QThread::currentThread() != application->thread()) {
    Present_Later(box);
  } else if (application && !Loops_Are_Quitting()) {
    return Present_As_Dialog(box);
  }
  return Present_On_Standard_Error(box);
}

}  // namespace

CMessageDlg::CMessageDlg(const MessageBox& box, std::chrono::milliseconds timeout)
    : QWidget(nullptr, Qt::Dialog),
      MessageTarget(this),
      timeout_(timeout),
      colours_(Dialog_Face_Colours()),
      icon_(Picture_Of(box.icon)) {
  setWindowTitle(To_QString(box.caption));
  // Set before PlaceText, which measures with this font.
  setFont(Get_Style_Font("formato08a", "cuerpo-literal")->font);
  const Size growth = PlaceText(box.text);
  AddButtons(box.buttons, growth);
  // The outer size includes the window frame, while setFixedSize takes the size without it.
  const Size frame = kNominalFrame.Extent();
  setFixedSize(kOuterSize.width - frame.width + growth.width,
               kOuterSize.height - frame.height + growth.height);
}

Size CMessageDlg::PlaceText(std::string_view text) {
  const QStringList paragraphs = To_QString(text).remove('\r').split('\n');
  int width = kLongTextWidth;
  if (text.size() < kLongText) {
    // Grows by 8 pixels a byte: 20 bytes give 66, and 45, the longest short text, give 266, the
    // cap. Under 12 bytes the result is negative and the measured paragraphs decide.
    width = 8 * static_cast<int>(text.size()) - 94;
    for (const QString& paragraph : paragraphs) {
      width = std::max(width, fontMetrics().horizontalAdvance(paragraph) + kEdgeSize);
    }
    width = std::min(width, kWidestShortText);
  }
  const int left = kCentre - width / 2;
  // Centres the icon in the space left of the text: a width of 240 puts the text at 72 and the
  // icon at 20.
  iconRect_ = Rect::At({left / 2 - kIconSize / 2, kIconTop}, {kIconSize, kIconSize});

  Size growth;
  lines_ = Wrapped(paragraphs, font(), width);
  const auto lineCount = static_cast<size_t>(std::max<qsizetype>(lines_.size(), 1));
  // Text that needs more than three lines is wrapped again 150 pixels wider. lineCount keeps the
  // first result, so the text starts at 18 even if fewer lines remain.
  if (lineCount > kTextTopByLines.size()) {
    growth.width = kExtraWidth;
    lines_ = Wrapped(paragraphs, font(), width + kExtraWidth);
  }
  const int top = kTextTopByLines[std::min(lineCount, kTextTopByLines.size()) - 1];
  const int height = static_cast<int>(lines_.size()) * fontMetrics().height();
  textRect_ = Rect::At({left, top}, {width + growth.width, height});
  // Text ending at 98 needs the buttons at 106, so they move down 38 and the window grows as much;
  // text ending by 60 adds nothing.
  growth.height = std::max(textRect_.bottom + kGapAboveButtons - kButtonTop, 0);
  return growth;
}

void CMessageDlg::AddButtons(BoxButtons buttons, Size growth) {
  const ButtonColorSet colours = Dialog_Button_Colours();
  const std::vector<BoxAnswer> answers = Answers_Of(buttons);
  // Half the extra width keeps the buttons centred under the text, whose middle moves by the same
  // 75 pixels.
  int left = kFirstButtonLeftByCount[answers.size() - 1] + growth.width / 2;
  for (BoxAnswer answer : answers) {
    const bool agrees = answer == BoxAnswer::Ok || answer == BoxAnswer::Yes;
    // The answer doubles as the control id, and OnMessage casts it back.
    auto* button = new CButtonEx(this, static_cast<int>(answer), Localized(Caption_Of(answer)),
                                 colours, agrees ? ButtonRole::Primary : ButtonRole::Plain);
    button->setGeometry(left, kButtonTop + growth.height, kButtonWidth, DialogButton::kHeight);
    if (answer == answers.front()) Preset_Focus(button->Handle());
    left += kButtonPitch;
  }
}

BoxAnswer CMessageDlg::DoModal() {
  // Started first, because Run_Dialog returns only when the dialog has ended. A zero timeout means
  // no timer.
  if (timeout_.count() > 0) Set_Timer(Handle(), kTimeoutTimer, timeout_);
  Run_Dialog(*this);
  return answer_.value_or(BoxAnswer::Cancel);
}

void CMessageDlg::End(BoxAnswer answer) {
  // The first answer stands; a later click or timeout can't replace it.
  if (!answer_) answer_ = answer;
  End_Modal(Handle());
}

std::optional<int64_t> CMessageDlg::OnMessage(Message& message) {
  if (message.number != WM_COMMAND) return std::nullopt;
  const int id = Low_Word(message.wParam);
  const bool isButton = std::ranges::any_of(
      ChildTargets(), [id](const MessageTarget* child) { return child->ControlId() == id; });
  // Commands with any other id are swallowed, so a stray number never becomes an answer.
  if (isButton || id == kCommandCancel) End(static_cast<BoxAnswer>(id));
  return 0;
}

void CMessageDlg::OnTimer(int id) {
  if (id == kTimeoutTimer) End(BoxAnswer::Cancel);
}

bool CMessageDlg::OnDialogKey(const KeyStroke& stroke, MessageTarget& focus) {
  return Handle_Dialog_Key(*this, stroke, focus);
}

void CMessageDlg::closeEvent(QCloseEvent* event) {
  // Ignored so that Qt leaves the window alone; Run_Message_Dialog destroys it after the loop.
  event->ignore();
  End(BoxAnswer::Cancel);
}

void CMessageDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), To_QColor(colours_.back));
  painter.drawImage(To_QRect(iconRect_), icon_);
  painter.setPen(To_QColor(colours_.text));
  QRect line = To_QRect(textRect_);
  for (const QString& text : lines_) {
    // Each line is drawn from the top of the whole text rectangle, moved down a line at a time. It
    // soon reaches below the text, which does no harm as only its top and width count.
    painter.drawText(line, Qt::AlignHCenter | Qt::TextDontClip, text);
    line.translate(0, fontMetrics().height());
  }
}

BoxAnswer Show_Message_Dialog(std::string_view text, std::string_view caption, uint32_t flags,
                              std::chrono::milliseconds timeout) {
  MessageBox box{.text = text, .caption = caption};
  // Later tests win: Yes/No over Yes/No/Cancel over Ok/Cancel, and the question icon over the
  // information one.
  if (flags & kDialogOkCancel) box.buttons = BoxButtons::OkCancel;
  if (flags & kDialogYesNoCancel) box.buttons = BoxButtons::YesNoCancel;
  if (flags & kDialogYesNo) box.buttons = BoxButtons::YesNo;
  if (flags & kDialogInformation) box.icon = BoxIcon::Information;
  if (flags & kDialogQuestion) box.icon = BoxIcon::Question;

  if (!Toolkit_Is_Running()) return Show_Box(box);
  Prepare_For_Box();
  // Cancel comes back as it is here, so a timeout or a closed box can give it whatever the
  // buttons.
  return Run_Message_Dialog(box, timeout);
}

void Present_Boxes_As_Dialogs() { Set_Message_Presenter(Present); }

}  // namespace kiv
