// A menu definition as a menu bar or a pop-up. Its items are made once; each level evaluates their
// conditions and captions again just before it shows. GUI thread only, after Start_Toolkit.
#pragma once

#include <QAction>
#include <QMenu>
#include <memory>
#include <vector>

#include "kiv/forms/form_menu.h"
#include "kiv/toolkit/window_handle.h"
#include "qz/program/menu_def.h"
#include "qz/program/numbers.h"

namespace kiv {

// The text of MenuEntry::dynamicCaption in the current language. Can run program code.
std::string Dynamic_Caption(const CodeRef& caption);

class MenuObject : public FormMenu {
 public:
  // Bits of MenuEntry::flags.
  static constexpr uint16_t kGreyed = 0x0001 | 0x0002;  // either bit
  static constexpr uint16_t kChecked = 0x0008;
  static constexpr uint16_t kSeparatorBefore = 0x0800;
  static constexpr uint16_t kPlainAmpersands = 0x1000;
  // Under a skin a sub-menu can be flattened: its items join the parent, indented under a header.
  static constexpr uint8_t kFlattened = 0x01;         // of the header's MenuEntry::flattenFlags
  static constexpr uint8_t kFlattensSubMenus = 0x04;  // of a level's first entry, or MenuDef::flags

  // Null when the definition is no menu, or none of its items shows.
  static std::unique_ptr<MenuObject> Build(ObjectId id);
  static std::unique_ptr<MenuObject> Build(std::shared_ptr<const MenuDef> definition);

  // The top level, as a pop-up.
  QMenu& GetMenu() const { return *top_.menu; }

  QMenuBar* MakeBar(Ventana& form) override;
  void Refresh() override;
  std::optional<uint16_t> Track(Point at, uint16_t popupFlags) override;

 private:
  struct Item {
    QAction* action = nullptr;         // belongs to its level's menu
    const MenuEntry* entry = nullptr;  // null for a separator
    int indent = 0;
  };

  struct Level {
    std::unique_ptr<QMenu> menu = std::make_unique<QMenu>();
    std::vector<Item> items;
  };

  struct BuildState;

  void BuildLevel(Level& level, BuildState& state, bool mayFlatten, int depth);
  QAction& AddItem(Level& level, const MenuEntry& entry, int indent);
  QMenu* BuildSubMenu(BuildState& state, int depth);
  void Choose(uint16_t command);
  static void RefreshLevel(const Level& level);
  static void RefreshItem(const Item& item);

  std::shared_ptr<const MenuDef> definition_;
  Level top_;
  std::vector<std::unique_ptr<Level>> subMenus_;
  WindowHandle barOwner_ = WindowHandle::None;
  bool tracking_ = false;
  std::optional<uint16_t> chosen_;
};

}  // namespace kiv
