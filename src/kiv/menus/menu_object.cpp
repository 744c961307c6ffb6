/*
 * Turns a flat list of menu entries into nested QMenus and keeps what they show in step with the
 * program's conditions. Build takes the entries front to back through one shared BuildState,
 * recursing for sub-menus, then refreshes the top level; later a level refreshes itself on
 * aboutToShow. A chosen command is kept for Track to return while its nested loop runs, and is
 * otherwise posted to the form that MakeBar recorded. The handlers refer to entries inside the
 * definition, so definition_ has to keep it alive.
 */
#include "kiv/menus/menu_object.h"

#include <QMenuBar>
#include <span>

#include "kiv/forms/captions.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/forms/ventana.h"
#include "kiv/look/skin.h"
#include "kiv/menus/install.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/language.h"
#include "qz/base/text.h"
#include "qz/interpreter/evaluate.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

constexpr size_t kBlanksPerIndent = 4;

// Bits of MenuDef::popupFlags: which point of the menu lies at the place asked for.
constexpr uint16_t kPopupCentred = 0x04;
constexpr uint16_t kPopupRightAligned = 0x08;
constexpr uint16_t kPopupMiddle = 0x10;
constexpr uint16_t kPopupBottomAligned = 0x20;

// "Spanish;English;Portuguese"
std::string_view Text_In_Language(std::string_view texts, Language language) {
  // Drops one text and its semicolon per turn. The minimum covers the last text, which has no
  // semicolon: with "A;B" the first turn removes 2 characters, the second 1 instead of 2, and the
  // result is empty.
  for (int skipped = 0; skipped < static_cast<int>(language); ++skipped) {
    texts.remove_prefix(std::min(Copy_Until_Char(texts, ';').size() + 1, texts.size()));
  }
  return Copy_Until_Char(texts, ';');
}

QString Format_Menu_Text(std::string_view caption, const MenuEntry& entry, int indent) {
  std::string text(kBlanksPerIndent * indent, ' ');
  // Qt takes a single ampersand as the mark of a shortcut letter, so a caption flagged as plain is
  // escaped to show its own.
  text += entry.flags & MenuObject::kPlainAmpersands ? Escape_Ampersands(caption)
                                                     : std::string(caption);
  return To_QString(text);
}

void Show_As_Header(QAction& action) {
  QFont font = action.font();
  font.setBold(true);
  action.setFont(font);
}

}  // namespace

std::string Dynamic_Caption(const CodeRef& caption) {
  // A caption that starts with a text piece carries its translations and needs no evaluation;
  // anything else runs as an expression.
  if (caption.Reader().Peek() != kTextPiece) return Eval_Expr_Text(caption).value;
  const std::string_view texts = caption.From(1).Text();
  const std::string_view text = Text_In_Language(texts, Get_Language());
  // An empty or absent translation falls back to the English text.
  return std::string(text.empty() ? Text_In_Language(texts, Language::English) : text);
}

// Shared by the levels of one build. `remaining` holds the entries not yet taken; `levelsToClose`
// counts the open levels that the last entry still ends, and goes down as they close.
struct MenuObject::BuildState {
  std::span<const MenuEntry> remaining;
  int levelsToClose = 0;
};

std::unique_ptr<MenuObject> MenuObject::Build(ObjectId id) {
  const ObjectPtr object = Get_Object_Def(id);
  return object && object->menu ? Build(object->menu) : nullptr;
}

std::unique_ptr<MenuObject> MenuObject::Build(std::shared_ptr<const MenuDef> definition) {
  auto menu = std::make_unique<MenuObject>();
  menu->definition_ = definition;
  BuildState state{.remaining = definition->entries};
  menu->BuildLevel(menu->top_, state, definition->flags & kFlattensSubMenus, 0);
  // Has to come before the test below, because new actions are visible until their hide conditions
  // have been evaluated.
  menu->Refresh();
  const bool showsAny = std::ranges::any_of(
      menu->top_.items, [](const Item& item) { return item.action->isVisible(); });
  return showsAny ? std::move(menu) : nullptr;
}

// Takes entries until one closes this level. A positive entry.level opens a sub-level made of the
// entries that follow, 0 is a plain item, and a negative one is an item that also closes that many
// levels. With levels 1, -1, 0 the second entry lands in the sub-menu and ends it, and the third
// is back in this level.
void MenuObject::BuildLevel(Level& level, BuildState& state, bool mayFlatten, int depth) {
  QObject::connect(level.menu.get(), &QMenu::aboutToShow, [&level] { RefreshLevel(level); });

  int indent = 0;
  while (!state.remaining.empty() && state.levelsToClose == 0) {
    const MenuEntry& entry = state.remaining.front();
    state.remaining = state.remaining.subspan(1);
    QAction& action = AddItem(level, entry, indent);

    // The level's own permission counts at indent 0 alone; below a flattened header a sub-menu
    // needs kFlattened itself.
    const bool flattens = (entry.flattenFlags & kFlattened) || (mayFlatten && indent == 0);
    if (entry.level <= 0) {
      state.levelsToClose = -entry.level;
    } else if ((flattens && Skin_Is_Loaded()) || depth == kMaxObjectDepth) {
      Show_As_Header(action);
      ++indent;
    } else {
      action.setMenu(BuildSubMenu(state, depth + 1));
    }

    // Headers flattened into this level close first, and what is left ends real levels. With
    // indent 1 and an entry of level -2, one closing ends the header and the other ends this menu.
    const int closedInline = std::min(indent, state.levelsToClose);
    indent -= closedInline;
    state.levelsToClose -= closedInline;
  }
  // Takes off this level's own closing, so the caller sees what remains for the levels above.
  if (state.levelsToClose > 0) --state.levelsToClose;
}

QMenu* MenuObject::BuildSubMenu(BuildState& state, int depth) {
  // The vector holds pointers, so a Level keeps its address as the vector grows; its aboutToShow
  // handler and the running recursion refer to it.
  Level& level = *subMenus_.emplace_back(std::make_unique<Level>());
  const bool mayFlatten =
      !state.remaining.empty() && (state.remaining.front().flattenFlags & kFlattensSubMenus);
  BuildLevel(level, state, mayFlatten, depth);
  return level.menu.get();
}

QAction& MenuObject::AddItem(Level& level, const MenuEntry& entry, int indent) {
  if (entry.flags & kSeparatorBefore) level.items.push_back({.action = level.menu->addSeparator()});

  QAction& action = *level.menu->addAction(Format_Menu_Text(entry.caption, entry, indent));
  action.setEnabled((entry.flags & kGreyed) == 0);
  QObject::connect(&action, &QAction::triggered, [this, &entry] { Choose(entry.command); });
  level.items.push_back({&action, &entry, indent});
  return action;
}

void MenuObject::Choose(uint16_t command) {
  if (tracking_) {
    chosen_ = command;
  } else {
    Post_Message(barOwner_, WM_COMMAND, command);
  }
}

void MenuObject::RefreshItem(const Item& item) {
  const MenuEntry& entry = *item.entry;
  QAction& action = *item.action;
  action.setVisible(Eval_Expr_Int(entry.hideCondition) == 0);
  // A hidden item stops here, so its caption and its other conditions are not evaluated.
  if (!action.isVisible()) return;

  if (entry.dynamicCaption) {
    action.setText(Format_Menu_Text(Dynamic_Caption(entry.dynamicCaption), entry, item.indent));
  }
  const bool checked = entry.checkCondition ? Eval_Expr_Int(entry.checkCondition) != 0
                                            : (entry.flags & kChecked) != 0;
  // Only a check mark shows: an item that is not checked has no empty box beside it.
  action.setCheckable(checked);
  action.setChecked(checked);
  // Without a condition, the state that AddItem took from kGreyed stands.
  if (entry.enableCondition) action.setEnabled(Eval_Expr_Int(entry.enableCondition) != 0);
}

// A separator shows only between two items that do.
void MenuObject::RefreshLevel(const Level& level) {
  bool anyItemShows = false;
  QAction* waitingSeparator = nullptr;
  // Separators are hidden first, and the latest one waits for a visible item. With A, separator,
  // hidden B, separator, C, the second separator shows and the first stays hidden.
  for (const Item& item : level.items) {
    if (!item.entry) {
      item.action->setVisible(false);
      if (anyItemShows) waitingSeparator = item.action;
      continue;
    }
    RefreshItem(item);
    if (!item.action->isVisible()) continue;
    anyItemShows = true;
    if (waitingSeparator) std::exchange(waitingSeparator, nullptr)->setVisible(true);
  }
}

void MenuObject::Refresh() { RefreshLevel(top_); }

QMenuBar* MenuObject::MakeBar(Ventana& form) {
  barOwner_ = form.Handle();
  auto* bar = new QMenuBar(&form);
  // The bar shows the very actions of top_.menu, so Refresh changes the bar too, and this object
  // has to outlive its use. The top menu itself does not open here, so its aboutToShow does not
  // refresh them.
  bar->addActions(top_.menu->actions());
  return bar;
}

std::optional<uint16_t> MenuObject::Track(Point at, uint16_t popupFlags) {
  QMenu& menu = *top_.menu;
  if (popupFlags != 0) {
    // The size depends on which items show and on their captions, so both must be current before
    // it is measured. A menu 200 wide asked for at x 500 starts at 400 when centred and at 300
    // when right-aligned.
    Refresh();
    const QSize size = menu.sizeHint();
    if (popupFlags & kPopupCentred) at.x -= size.width() / 2;
    if (popupFlags & kPopupRightAligned) at.x -= size.width();
    if (popupFlags & kPopupMiddle) at.y -= size.height() / 2;
    if (popupFlags & kPopupBottomAligned) at.y -= size.height();
  }

  const TimerNestingScope timersGoOn(0);
  tracking_ = true;
  menu.popup(To_QPoint(at));
  Run_Until([&] { return !menu.isVisible(); });
  menu.hide();
  tracking_ = false;
  // Leaves chosen_ empty for the next call; a menu closed without a choice gives nothing.
  return std::exchange(chosen_, std::nullopt);
}

void Install_Menus() {
  Form_Hooks().buildMenu = [](ObjectId id, MenuStyle) { return MenuObject::Build(id); };
}

}  // namespace kiv
