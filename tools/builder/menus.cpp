#include "builder/menus.h"

#include "builder/program_builder.h"
#include "platform/code_page.h"

namespace kiv::builder {
namespace {

constexpr uint16_t kFirstCommand = 0xA000;
constexpr uint16_t kSeparatorBefore = 0x0800;

}  // namespace

MenuHandle Menu(ProgramBuilder& program, std::string_view name) {
  const MenuHandle menu(program.Object(name, ObjectClass::Menu));
  menu.Menu();
  menu.Attr();
  return menu;
}

MenuEntry& MenuHandle::Item(std::string_view caption, const Body& chosen) {
  PhaseEntry& steps = Def().phases.emplace_back();
  if (chosen) {
    steps.members.push_back({.kind = MemberKind::Procedure, .code = Program().Compile(chosen)});
  }
  std::vector<MenuEntry>& entries = Menu().entries;
  entries.push_back({.caption = From_Utf8(caption),
                     .flags = std::exchange(separates_, false) ? kSeparatorBefore : uint16_t{0},
                     .command = static_cast<uint16_t>(kFirstCommand + entries.size())});
  return entries.back();
}

void MenuHandle::Tip(MenuEntry& entry, const Expr& text) const {
  entry.tip = Program().Expression(text);
}

MenuEntry& MenuHandle::SubMenu(std::string_view caption, const Block& items) {
  const size_t header = Menu().entries.size();
  Item(caption).level = 1;
  items();
  --Menu().entries.back().level;
  return Menu().entries[header];
}

}  // namespace kiv::builder
