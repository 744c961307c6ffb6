// Keys, the mouse and numbered messages on their way to the field and its edit.
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>

#include "kiv/controls/field/campo.h"
#include "kiv/controls/field/combo.h"
#include "kiv/controls/field/field_flags.h"
#include "kiv/controls/field/field_window.h"
#include "kiv/forms/effect_hooks.h"
#include "kiv/forms/ventana.h"
#include "kiv/look/colour_animation.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/key_map.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"
#include "platform/code_page.h"
#include "qz/base/language.h"
#include "qz/base/text.h"
#include "qz/base/text_fields.h"

namespace kiv {
namespace {

using field::Has;

// The messages of a plain edit and a plain combo box that programs may send by number.
constexpr uint32_t WM_GETTEXTLENGTH = 14;
constexpr uint32_t EM_SETSEL = 177;
constexpr uint32_t EM_UNDO = 199;
constexpr uint32_t CB_SHOWDROPDOWN = 335;

// The wParam of VWM_VERIFY_LABEL that calls Prepare; any other value saves the field instead.
constexpr int kVerifyPicture = 1;
constexpr int kLinesPerNotch = 3;
constexpr char kDeleteCharacter = 127;

// A key without a name in EditKey becomes Other, which OnKey takes for a key that may type a
// character.
EditKey Edit_Key_Of(uint16_t key) {
  switch (key) {
    case VK_BACK: return EditKey::Backspace;
    case VK_DELETE: return EditKey::Delete;
    case VK_TAB: return EditKey::Tab;
    case VK_RETURN: return EditKey::Enter;
    case VK_ESCAPE: return EditKey::Escape;
    case VK_PRIOR: return EditKey::PageUp;
    case VK_NEXT: return EditKey::PageDown;
    case VK_END: return EditKey::End;
    case VK_HOME: return EditKey::Home;
    case VK_LEFT: return EditKey::Left;
    case VK_RIGHT: return EditKey::Right;
    case VK_UP: return EditKey::Up;
    case VK_DOWN: return EditKey::Down;
    case VK_INSERT: return EditKey::Insert;
    default: return EditKey::Other;
  }
}

// Judges by key code alone, before the character is looked at: digits, letters, the keypad from 0
// to divide, and two runs of punctuation. PreTranslateKey marks such keys PassThrough.
bool Is_Typing(const KeyStroke& stroke) {
  const auto within = [&](int first, int last) {
    return stroke.key >= first && stroke.key <= last;
  };
  return !stroke.modifiers.control && !stroke.modifiers.alt &&
         (within('0', '9') || within('A', 'Z') || within(VK_NUMPAD0, VK_DIVIDE) ||
          within(VK_SEMICOLON, VK_BACKQUOTE) || within(VK_OPEN_BRACKET, VK_QUOTE));
}

// The cast matters where char is signed: an accented letter above 127 would be negative there and
// count as a control character.
bool Is_Printable(char c) { return static_cast<unsigned char>(c) >= ' ' && c != kDeleteCharacter; }

bool Lacks_Control_And_Alt(const KeyStroke& stroke) {
  return !stroke.modifiers.control && !stroke.modifiers.alt;
}

}  // namespace

// --- The focus and the keyboard

void FieldWindow::OnFocusGained(WindowHandle previous) {
  // Notes whether a mouse press brought the focus. mouseReleaseEvent uses this up once, to tell
  // the click that entered the field from later ones.
  justEntered_ = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
  field_.EnterField(previous);
}

void FieldWindow::OnFocusLost(WindowHandle next) {
  dragging_ = false;
  field_.LeaveField(next);
}

// True means the key is used up. The order decides who gets it first: the program's event, then
// the form for a plain Enter, then the clipboard keys. While the list is open the form is not
// offered Enter here, and the key is marked PassThrough instead.
bool FieldWindow::PreTranslateKey(KeyStroke& stroke, MessageTarget&) {
  if (stroke.IsModifierKey() || stroke.key == VK_NONE) return false;
  const KeyCode code = Compose_Key_Code(stroke.key);
  if (Is_Handled(field_.FireEvent(code))) return true;

  const bool listHasKeys = field_.GetCombo() && field_.GetCombo()->IsDropped();
  // The form offers its tables every other key, and Enter with Ctrl or Shift, by itself.
  const bool plainEnter =
      stroke.key == VK_RETURN && !stroke.modifiers.control && !stroke.modifiers.shift;
  if (plainEnter && !listHasKeys && Is_Handled(field_.GetVentana().DispatchKey(code))) return true;
  if (RunClipboardKey(stroke)) return true;
  if (listHasKeys || Is_Typing(stroke)) stroke.source = KeySource::PassThrough;
  return false;
}

bool FieldWindow::RunClipboardKey(const KeyStroke& stroke) {
  // Ctrl must be the only modifier; Ctrl+Shift+V, for one, is not a clipboard key and goes on as
  // an ordinary stroke.
  if (stroke.modifiers != Modifiers{.control = true}) return false;
  switch (stroke.key) {
    case 'A': Edit().SelectAll(); break;
    case 'C': Edit().Copy(); break;
    case 'X': Edit().Cut(); break;
    case 'Z': Edit().Undo(); break;
    case 'V':
      Edit().KeepValueOnFirstKey();
      Edit().Paste();
      break;
    default: return false;
  }
  AfterInput();
  return true;
}

// The edit has first claim on a key. What it refuses becomes a character if the key types, or else
// a caret move worked out by the view. Keys with Alt don't reach the edit: Up or Down toggles the
// list, and the rest are used up without effect.
bool FieldWindow::OnKey(const KeyStroke& stroke) {
  if (stroke.IsModifierKey()) return true;
  const EditKey key = Edit_Key_Of(stroke.key);
  if (stroke.modifiers.alt) {
    const bool togglesList = field_.GetCombo() && (key == EditKey::Down || key == EditKey::Up);
    if (togglesList) field_.GetCombo()->ToggleDropDown();
    return true;
  }
  const bool types = key == EditKey::Other && Lacks_Control_And_Alt(stroke);
  // Without a character of ours it may still have typed one, which keyPressEvent refuses.
  if (types && stroke.character == 0) return false;

  if (!Edit().OnKey(key, stroke.modifiers.shift)) {
    // The keypad's separator is the point, whatever the keyboard's layout makes of it.
    const bool isPoint = stroke.key == VK_DECIMAL && Has_Numeric_Class(Edit().Options().type);
    // In a numeric field the keypad's key therefore enters '.' even where the layout typed ','; in
    // other fields the layout's character stands.
    if (types && Is_Printable(stroke.character)) Edit().OnChar(isPoint ? '.' : stroke.character);
    if (!types) MoveCaretFreely(key, stroke.modifiers);
  }
  AfterInput();
  return true;
}

// With Shift the anchor stays and only the caret moves. From anchor 2 and caret 5, a move to 6
// selects 2 to 6 with Shift, and without it leaves an empty selection at 6.
void FieldWindow::MoveCaretFreely(EditKey key, Modifiers modifiers) {
  const Selection selection = Edit().GetSelection();
  const std::optional<int> caret = view_.PositionAfter(key, modifiers.control, selection.caret);
  if (caret) Edit().SetSelection(modifiers.shift ? selection.anchor : *caret, *caret);
}

void FieldWindow::keyPressEvent(QKeyEvent* event) { TypeText(event->text()); }

void FieldWindow::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text is entered; text still being composed is ignored. While the top-level
  // window is blocked, the commit is dropped.
  if (!TopLevelTarget().IsBlocked()) TypeText(event->commitString());
}

void FieldWindow::TypeText(const QString& text) {
  // Whole code points are taken, so a surrogate pair that has no character in the code page beeps
  // once, not twice. Focus and life are checked again for each one, because the character before
  // it may have moved the focus or closed the window.
  for (const char32_t codePoint : text.toUcs4()) {
    if (!IsAlive() || !Edit().IsFocused()) return;
    const std::optional<char> typed = From_Typed_Code_Point(codePoint);
    if (!typed) field_.Beep();
    if (typed && Is_Printable(*typed)) OnKey({.character = *typed});
  }
}

void FieldWindow::AfterInput() {
  // Handling the input may have closed the window, and then the field must be left alone.
  if (IsAlive()) field_.RefreshIncomplete();
}

// --- The mouse

bool FieldWindow::IsTakenByProgram(const QMouseEvent& event) {
  const uint32_t number = Mouse_Message_Of(event);
  // Only the left and right buttons' messages lie in this range; moves and the middle button are
  // not offered to the program.
  if (number < WM_LBUTTONDOWN || number > WM_RBUTTONDBLCLK) return false;
  const int answer = Dispatch_Object_Event(Handle(), field_.GetDefinition(), number);
  // A window that the program's answer closed also counts as taken, so that callers return before
  // they touch the edit.
  return answer == kKeyTaken || !IsAlive();
}

void FieldWindow::mousePressEvent(QMouseEvent* event) {
  if (IsTakenByProgram(*event) || event->button() == Qt::RightButton) return;
  Set_Focus(Handle());
  // Set_Focus can close the window or leave the focus elsewhere, and the click must then change
  // neither list nor selection.
  if (!IsAlive() || !Edit().IsFocused()) return;

  const QPoint point = event->position().toPoint();
  Our_CCombo* combo = field_.GetCombo();
  // In Face mode the whole field works like the arrow: a left click toggles the list and no caret
  // is placed.
  if (combo && (Edit().GetListMode() == ListMode::Face || ArrowRect().contains(point))) {
    if (event->button() == Qt::LeftButton) combo->ToggleDropDown();
    return;
  }
  if (combo) combo->CloseDropDown();
  const int position = view_.PositionAt(point);
  const bool extends = event->modifiers().testFlag(Qt::ShiftModifier);
  Edit().SetSelection(extends ? Edit().GetSelection().anchor : position, position);
  dragging_ = event->button() == Qt::LeftButton;
  // The paste comes after the caret has been set, so the text goes in where the middle button was
  // clicked.
  if (event->button() == Qt::MiddleButton) PasteSelection();
}

void FieldWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const bool overText = TextRect().contains(point) && Edit().GetListMode() != ListMode::Face;
  setCursor(overText ? Qt::IBeamCursor : Qt::ArrowCursor);
  // The button is checked besides the flag, as its release may have gone to another window and
  // left dragging_ set.
  if (dragging_ && event->buttons().testFlag(Qt::LeftButton)) {
    Edit().SetSelection(Edit().GetSelection().anchor, view_.PositionAt(point));
  }
}

void FieldWindow::mouseReleaseEvent(QMouseEvent* event) {
  // Cleared before the program is asked, so a drag ends even when the program takes the release.
  dragging_ = false;
  if (IsTakenByProgram(*event)) return;
  if (event->button() == Qt::LeftButton) {
    // The click that only brought the focus skips KeepValueOnFirstKey. A later click, or an
    // entering press that was dragged into a selection, calls it.
    const bool onlyEntered = std::exchange(justEntered_, false) && Edit().GetSelection().IsEmpty();
    if (!onlyEntered) Edit().KeepValueOnFirstKey();
  }
  const bool wantsMenu = Has(field_.Item().stepFlags, field::kHasContextMenu);
  if (event->button() == Qt::RightButton && wantsMenu && event->modifiers() == Qt::NoModifier) {
    ShowContextMenu(event->globalPosition().toPoint());
  }
}

void FieldWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const bool onText = TextRect().contains(point) && Edit().GetListMode() != ListMode::Face;
  // Qt sends this event in place of the second press, so off the text it is handled as a press:
  // two quick clicks on the arrow toggle the list twice. Handing it on before the program is asked
  // keeps the program from being asked twice.
  if (!onText || event->button() != Qt::LeftButton) return mousePressEvent(event);
  if (IsTakenByProgram(*event)) return;
  const Selection word = view_.WordAt(view_.PositionAt(point));
  Edit().SetSelection(word.anchor, word.caret);
}

void FieldWindow::wheelEvent(QWheelEvent* event) {
  // Fine wheels and touchpads send parts of a notch, which add up here. With 120 to a notch, three
  // turns of 50 make 150: one notch is used and 30 is kept. Division and remainder both round
  // toward zero, so turning down works alike.
  wheelAngle_ += event->angleDelta().y();
  const int notches = wheelAngle_ / QWheelEvent::DefaultDeltasPerStep;
  wheelAngle_ %= QWheelEvent::DefaultDeltasPerStep;
  if (notches == 0) return;

  Our_CCombo* combo = field_.GetCombo();
  // A numeric field's spin takes the wheel ahead of a list.
  const bool spins = field_.GetSpin() && Has_Numeric_Class(Edit().Options().type);
  if (combo || spins) {
    // The field that is being left may refuse, which clears the last key.
    if (field_.GetLastKey() != 0) Set_Focus(Handle());
    // With a last key of 0 the wheel changes nothing. Otherwise an event makes one step, however
    // many notches it holds: 240 still steps the value by 1.
    if (!IsAlive() || field_.GetLastKey() == 0) return;
    if (spins) {
      field_.StepValue(notches > 0 ? 1 : -1);
    } else {
      combo->OnListKey(notches > 0 ? EditKey::Up : EditKey::Down);
    }
  } else if (view_.Wraps()) {
    view_.SetTopLine(view_.TopLine() - notches * kLinesPerNotch);
    if (scrollBar_) scrollBar_->setValue(view_.TopLine());
    update();
  }
}

void FieldWindow::PasteSelection() {
  Edit().KeepValueOnFirstKey();
  // Raised only around this Paste, which sets a middle click apart from Ctrl+V and WM_PASTE.
  field_.pastesSelection_ = true;
  Edit().Paste();
  field_.pastesSelection_ = false;
  AfterInput();
}

void FieldWindow::ShowContextMenu(QPoint onScreen) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const auto add = [&](const LocalText& caption, uint32_t number) {
    // The action keeps the window's handle, not a pointer, and posts a message, so the work is
    // done later by OnEditMessage and not inside the menu.
    menu->addAction(To_QString(Localized(caption)),
                    [window = Handle(), number] { Post_Message(window, number); });
  };
  add({"&Copiar", "&Copy", "&Copiar"}, WM_COPY);
  add({"&Pegar", "&Paste", "&Colar"}, WM_PASTE);
  Set_Focus(Handle());
  // popup returns at once, and the menu deletes itself on closing.
  if (IsAlive()) menu->popup(onScreen);
}

// --- Messages

std::optional<int64_t> FieldWindow::OnMessage(Message& message) {
  // Messages are tried in three rounds: the field's own here, then those of a plain edit, then
  // those of a list if the field has one. An empty answer means that none of them knew the number.
  switch (message.number) {
    case VWM_VERIFY_LABEL:
      if (message.wParam != kVerifyPicture) return field_.ExchangeValue(Exchange::Save).Number();
      field_.Prepare(true);
      return 1;
    case VWM_REFRESH_LABEL:
      field_.ResetLoadState(true);
      field_.Redisplay();
      return 1;
    case VWM_EFECTO_APPLY:
    case VWM_EFECTO_STEP: return OnEffectMessage(message);
    case VWM_SWITCH_EFFECTS: field_.AttachTip(message.wParam != 0); return 1;
    case VWM_GET_ITEM: {
      auto* item = message.Payload<const ObjectDef*>();
      if (item) *item = &field_.GetDefinition();
      return item != nullptr;
    }
    case VWM_REDRAW_FIELD:
    case VWM_REPAINT: update(); return 1;
    case VWM_CONTEXT_MENU:
      // The two parameters are the x and y of a point on the screen.
      ShowContextMenu({static_cast<int>(message.wParam), static_cast<int>(message.lParam)});
      return 1;
    case VWM_ANIM_STEP:
    case VWM_ANIM_END: return OnFlashMessage(message);
    default: break;
  }
  if (const auto answer = OnEditMessage(message)) return answer;
  return field_.GetCombo() ? OnListMessage(message) : std::nullopt;
}

std::optional<int64_t> FieldWindow::OnEditMessage(Message& message) {
  // Cases that can change the text leave by break, to reach AfterInput and answer 1; those that
  // only read or select return directly.
  switch (message.number) {
    case WM_GETTEXT: return GiveText(message, false);
    case VWM_READ_TEXT: return GiveText(message, true);
    case WM_GETTEXTLENGTH: return Edit().Text().size();
    case WM_SETTEXT: {
      const auto* bytes = message.Payload<ProgramBytes>();
      if (bytes == nullptr) return 0;
      // The view below points into this copy, which must therefore outlive it. Text ends at the
      // first NUL and loses its trailing blanks.
      const std::string given(bytes->begin(), bytes->end());
      const std::string_view text = Trim_Right(Until_Nul(given));
      field_.GetCombo() ? field_.GetCombo()->SetText(text) : Edit().InsertText(text);
      break;
    }
    case EM_SETSEL: {
      // A negative or too large position becomes 32767, so 0 and -1 ask for everything from the
      // start to the end.
      const auto position = [](int64_t given) {
        constexpr int kEnd = std::numeric_limits<int16_t>::max();
        return given < 0 || given > kEnd ? kEnd : static_cast<int>(given);
      };
      Edit().SetSelection(position(message.wParam), position(message.lParam));
      return 1;
    }
    case WM_COPY: Edit().Copy(); return 1;
    case WM_CUT: Edit().Cut(); break;
    case WM_PASTE: Edit().Paste(); break;
    case WM_CLEAR:
      // Without a selection, Delete would remove the character at the caret, so the message then
      // does nothing.
      if (!Edit().GetSelection().IsEmpty()) Edit().OnKey(EditKey::Delete);
      break;
    case WM_UNDO:
    case EM_UNDO: Edit().Undo(); break;
    default: return std::nullopt;
  }
  AfterInput();
  return 1;
}

std::optional<int64_t> FieldWindow::OnListMessage(const Message& message) {
  Our_CCombo& combo = *field_.GetCombo();
  switch (message.number) {
    case VWM_KEEPS_ENTER: return combo.IsDropped();
    case VWM_SHOW_DROPDOWN:
      // Unlike CB_SHOWDROPDOWN, this opens the list only in the field that has the focus, yet
      // answers 1 either way.
      if (field_.HasFocus()) combo.OpenDropDown();
      return 1;
    case CB_SHOWDROPDOWN: message.wParam ? combo.OpenDropDown() : combo.CloseDropDown(); return 1;
    case VWM_CLOSE_DROPDOWN: combo.CloseDropDown(); return 1;
    case VWM_REBUILD_LABEL: combo.FillList(); return 1;
    case VWM_SET_WIDTH:
    case VWM_SET_HEIGHT:
      field_.ResizeTo(message.number == VWM_SET_WIDTH ? Axis::X : Axis::Y, Low_Word(message.wParam),
                      Low_Word(message.lParam));
      return 1;
    default: return std::nullopt;
  }
}

int64_t FieldWindow::OnEffectMessage(Message& message) {
  const auto* effect = message.Payload<RunningEffectPtr>();
  if (effect == nullptr) return 0;
  if (message.number == VWM_EFECTO_APPLY) {
    field_.SetColors((*effect)->Colours(), message.lParam != 0);
  } else {
    // The field is refreshed through OnMessage before the effect is told that its step is handled.
    Send_Message(Handle(), VWM_REFRESH_LABEL);
    (*effect)->StepHandled();
  }
  return 1;
}

int64_t FieldWindow::OnFlashMessage(Message& message) {
  const auto* animation = message.Payload<ColourAnimationPtr>();
  // A step left over from an earlier flash carries another sequence number and must not recolour
  // the present one.
  if (animation == nullptr || (*animation)->sequence != field_.flashSequence_) return 0;
  field_.flashColour_ = (*animation)->current;
  if (message.number == VWM_ANIM_END) field_.flashColour_.reset();
  update();
  return 1;
}

// A number's answer tells whether it has a sign; that of a zero is left out.
int64_t FieldWindow::GiveText(Message& message, bool asNumber) {
  const auto* bytes = message.Payload<ProgramBytes>();
  if (bytes == nullptr) return 0;
  const Our_CCombo* combo = field_.GetCombo();
  const ListItem* entry = combo ? combo->Selected() : nullptr;
  // A selected row answers with its own value, which need not be the text that the edit shows.
  std::string text = entry ? combo->Values().RowText(*entry) : Edit().Text();
  text.resize(std::min(text.size(), bytes->size()));
  const size_t sign = asNumber ? text.find('-') : text.npos;
  // With no digit from 1 to 9 the number is zero, and its minus becomes a blank: "-0.00" is given
  // as " 0.00", at the same length.
  if (sign != text.npos && text.find_first_of("123456789") == text.npos) text[sign] = ' ';
  Copy_Fixed({reinterpret_cast<char*>(bytes->data()), bytes->size()}, text);
  return sign != text.npos ? 1 : static_cast<int64_t>(text.size());
}

}  // namespace kiv
