// A board of bond prices that move twice a second, with a menu, keys and a modal form.
#include "builder/builder.h"
#include "builder/forms.h"
#include "builder/menus.h"

namespace kiv::builder {
namespace {

// Declares a program in pieces: a board of prices, a modal form, a menu and a start body. The
// direction variable holds 1 or -1; each timer event adds direction times a bond's step to its
// price, and the menu item and F2 share one body that flips the sign. The lambdas that take a Code
// describe statements of the built program, so the sums happen when that program runs.
constexpr uint16_t kKeyF2 = 113;
constexpr uint16_t kKeyF3 = 114;

// Price and step stay decimal text until Number takes them, so 0.05 is not rounded to a binary
// double here.
struct Bond {
  const char* name;
  const char* price;
  const char* step;
};

constexpr Bond kBonds[] = {
    {"BTP 2030", "101.25", "0.05"}, {"BTU 2035", "98.40", "-0.03"}, {"BCP 2028", "100.10", "0.01"}};

FormHandle Declare_About(ProgramBuilder& program) {
  const FormHandle about = Form(program, "acerca", "Acerca de");
  about.At(8, 20, 4, 34);
  about.Label(2, 3, "Los precios de esta pizarra son inventados.");
  about.Label(3, 3, "Esc cierra esta ventana.");
  return about;
}

void Declare_Quotes(ProgramBuilder& program) {
  const uint16_t tick = program.Event();
  const Expr direction = program.Variable(Int16("sentido"));
  const FormHandle board = Form(program, "pizarra", "Pizarra de bonos", 9, 44).OpenAtStart();
  RedisplayedOn(board, tick);

  const FormHandle box = board.GroupBox(1, 2, 5, 42, "Precios");
  Exprs prices;
  for (const Bond& bond : kBonds) {
    // Read before the push, so the three bonds get rows 2, 3 and 4 and the variables precio2 to
    // precio4.
    const int row = 2 + static_cast<int>(prices.size());
    prices.push_back(program.Variable(Decimal("precio" + std::to_string(row), 5, 2)));
    box.Label(row, 3, bond.name);
    box.Value(row, 20, prices.back());
  }
  board.Label(7, 3, "F2 invierte el mercado, F3 explica y Esc termina.");

  const FormHandle about = Declare_About(program);
  const Body turn = [&](Code& code) { code.Set(direction, -direction); };
  const Body explain = [&](Code& code) { Display(code, about, {.modal = true}); };
  MenuHandle menu = Menu(program, "menu");
  menu.SubMenu("&Mercado", [&] {
    menu.Item("&Invertir\tF2", turn);
    menu.Separator();
    menu.Item("&Salir", [](Code& code) { code.Finish(); });
  });
  menu.SubMenu("A&yuda", [&] { menu.Item("&Acerca de\tF3", explain); });
  board.WithMenu(menu).OnKey(kKeyF2, turn).OnKey(kKeyF3, explain);

  program.Start([&](Code& code) {
    code.Set(direction, 1);
    // The loop over kBonds filled prices in the same order, so one index serves both.
    for (size_t i = 0; i < prices.size(); ++i) code.Set(prices[i], Number(kBonds[i].price));
    code.OnEvent(tick, [&] {
      for (size_t i = 0; i < prices.size(); ++i) {
        // With direction 1, BTP 2030 goes from 101.25 to 101.30; after F2 the next tick brings it
        // back to 101.25.
        code.Set(prices[i], prices[i] + direction * Number(kBonds[i].step));
      }
    });
    code.StartTimer(tick, Timing::Every, 0.5);
  });
}

}  // namespace
}  // namespace kiv::builder

int main(int argc, char** argv) {
  kiv::builder::ProgramBuilder program("quotes");
  kiv::builder::Declare_Quotes(program);
  return kiv::builder::Sample_Main(argc, argv, program);
}
