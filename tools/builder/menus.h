// Menus, for a form's bar or to pop up.
//
//   auto menu = Menu(program, "menu");
//   menu.SubMenu("&Archivo", [&] {
//     menu.Item("&Nueva orden", [&](Code& code) { Accept(code, order); });
//     menu.Separator();
//     menu.Item("&Salir", [](Code& code) { code.Finish(); });
//   });
//   form.WithMenu(menu);
#pragma once

#include "builder/objects.h"
#include "qz/program/menu_def.h"

namespace kiv::builder {

class MenuHandle : public ObjectHandle {
 public:
  explicit MenuHandle(const ObjectHandle& object) : ObjectHandle(object) {}

  // The entry can be filled in further until the next one is added.
  MenuEntry& Item(std::string_view caption, const Body& chosen = {});
  // `items` adds at least one item.
  MenuEntry& SubMenu(std::string_view caption, const Block& items);
  // Before the next item.
  void Separator() { separates_ = true; }
  // What a tool bar's button shows when the pointer rests on it, worked out as the bar is made.
  void Tip(MenuEntry& entry, const Expr& text) const;

 private:
  bool separates_ = false;
};

MenuHandle Menu(ProgramBuilder& program, std::string_view name);

}  // namespace kiv::builder
