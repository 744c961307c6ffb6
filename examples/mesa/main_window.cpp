// The board of prices, with the menu that leads to everything else.
#include <fmt/core.h>

#include "builder/builtins.h"
#include "builder/desktop.h"
#include "builder/window_statements.h"
#include "desk.h"

namespace kiv::builder {
namespace {

constexpr uint16_t kKeyF2 = 113;
constexpr uint16_t kKeyF3 = 114;
constexpr uint16_t kKeyF5 = 116;
// Escape and the close box reach the main window as these events.
constexpr uint16_t kEventCancel = 11;
constexpr uint16_t kEventClose = 14;
constexpr uint16_t kFramed = 0x0040;             // of ObjectItem::displayFlags
constexpr uint16_t kHighlightsChanges = 0x0100;  // of ObjectItem::stepFlags

constexpr int kWhite = RgbValue(255, 255, 255);
constexpr int kBlue = RgbValue(0, 84, 160);
constexpr int kGreen = RgbValue(0, 128, 64);
constexpr int kRed = RgbValue(192, 32, 32);

// Character columns of the board, shared by the headings and the quotes so that both line up.
// Their order counts: Add_Headings treats kCoupon and all that is greater as numeric.
enum Column { kCode = 3, kName = 12, kMaturity = 35, kCoupon = 45, kClose = 53, kPrice = 62 };

void Add_Headings(const FormHandle& board, int row) {
  const std::pair<Column, std::string_view> headings[] = {
      {kCode, "Código"},  {kName, "Instrumento"}, {kMaturity, "Vence"},
      {kCoupon, "Cupón"}, {kClose, "Cierre"},     {kPrice, "Precio"}};
  for (auto [column, heading] : headings) {
    // Cupón thus moves from column 45 to 46, while Vence, a date, stays at 35.
    const int shift = column >= kCoupon ? 1 : 0;  // numbers are aligned to the right
    WithFont(board.Label(row, column + shift, heading), kFormat, kHeadingStyle);
  }
}

// A small table with the bond's change since the close.
Exprs Quote_Tip(const Bond& bond, const Expr& close, const Expr& price) {
  // The value stays an expression between two pieces of markup, so the tip shows the figure of the
  // moment. The bond's name, by contrast, is fixed text formatted in below.
  auto row = [](std::string_view name, const Expr& value) {
    return Exprs{fmt::format("<row><col value='{}'/><col align='right' value='", name), value,
                 "'/></row>"};
  };
  Exprs tip{
      fmt::format("<tooltip width='230' colpos='0,110' prefer='left'><rows>"
                  "<row style='B' fgcolor='{}'><col colspan='2' value='{}'/></row>"
                  "<row type='line' rowheight='7'/>",
                  kBlue, bond.name)};
  // Positive when the price has risen: a close of 98.000 and a price of 98.250 give 0.250.
  const Expr change = (price - close).As(Decimal("variacion", 3, 3));
  for (const Exprs& line : {row("Cierre", close), row("Precio", price), row("Variación", change)}) {
    tip.insert(tip.end(), line.begin(), line.end());
  }
  tip.emplace_back("</rows></tooltip>");
  return tip;
}

// Every cell looks its bond up by code instead of using the file's current record, which is what
// lets the rows show different bonds at the same time.
void Add_Quote(const Desk& desk, const FormHandle& board, int row, const Bond& bond) {
  auto field = [&](std::string_view name) {
    return desk.bonds[name].In(desk.bonds.Key().Equal({bond.code}).Restoring());
  };
  board.Value(row, kCode, field("codigo"));
  board.Value(row, kName, field("nombre"));
  board.Value(row, kMaturity, field("vence"));
  board.Value(row, kCoupon, field("cupon"));
  board.Value(row, kClose, field("cierre"));

  const ObjectHandle price = board.Value(row, kPrice, field("precio"));
  // Only a price below the close is red. One equal to it, such as 100 against 100, is green like a
  // rise, and the ticker draws the same line.
  Coloured(price,
           {ColoursIf(field("precio") < field("cierre"), {RawColour(kRed)}, {RawColour(kGreen)})});
  WithCustomTip(price, Quote_Tip(bond, field("cierre"), field("precio")));
  // The flags are added with |= so that those already set on the item remain.
  price.Item().displayFlags |= kFramed;
  price.Item().stepFlags |= kHighlightsChanges;
  // Two pairs of text and background colour: white on green, then white on red.
  price.Item().highlightStyle = Style(
      desk.program, {RawColour(kWhite), RawColour(kGreen), RawColour(kWhite), RawColour(kRed)});
}

// The toolbar button, the menu item and F5 each get a body from here. Raising pricesMoved
// redisplays the main window, whose status line depends on marketIsOpen. The body holds the desk
// by reference, so the desk must outlive it.
Body Toggle_Market(const Desk& desk) {
  return [&desk](Code& code) {
    code.Set(desk.marketIsOpen, !desk.marketIsOpen);
    code.Raise(desk.pricesMoved);
  };
}

void Add_Tool_Bar(const Desk& desk, const FormHandle& window, const Body& newTrade,
                  const Body& quit) {
  MenuHandle buttons = ToolBarMenu(desk.program, "herramientas");
  buttons.Tip(buttons.Item("Operar", newTrade), "Registra una compra o una venta (F2)");
  MenuEntry& market = buttons.Item("Mercado", Toggle_Market(desk));
  buttons.Tip(market, "Detiene o reanuda los precios (F5)");
  // The check reads the desk's own variable, so a change made with F5 or from the menu shows on
  // the button too.
  market.checkCondition = desk.program.Expression(desk.marketIsOpen);
  buttons.Separator();
  buttons.Tip(buttons.Item("Terminar", quit), "Cierra la mesa");
  DockedToolBar(window, buttons);
}

void Add_Ticker(const Desk& desk, const FormHandle& window, int row) {
  constexpr int kNight = RgbValue(16, 32, 56);
  constexpr int kRise = RgbValue(96, 224, 128);
  constexpr int kFall = RgbValue(255, 112, 112);
  const FormHandle ticker = TickerBand(window, row, 2, 71, 60);
  Coloured(ticker, {RawColour(kWhite), RawColour(kNight)});

  // The cells below name the file's fields directly, with no lookup by key as on the board,
  // because this block is repeated for each bond.
  const FormHandle quote = ForEachOf(ticker, desk.bonds);
  const Operands plain{RawColour(kWhite), RawColour(kNight)};
  // A condition that holds ends the colours, so each branch gives the background as well.
  const Piece trend =
      ColoursIf(desk.bonds["precio"] < desk.bonds["cierre"], {RawColour(kFall), RawColour(kNight)},
                {RawColour(kRise), RawColour(kNight)});
  Coloured(quote.Value(1, 1, desk.bonds["codigo"]), plain);
  Coloured(quote.Label(1, 1, " "), plain);
  Coloured(quote.Value(1, 1, desk.bonds["precio"]), {trend});
  Coloured(quote.Label(1, 1, "      "), plain);
}

// The variable is set first because the call to Idioma takes its value from it. Both captures are
// copies, so the body can be kept after this function returns.
Body Choose_Language(const Expr& language, int chosen) {
  return [language, chosen](Code& code) {
    code.Set(language, chosen);
    code.Do(Builtin(Fn::Idioma, {language}));
  };
}

// Spanish from the start, before the ticket opens the file of trades, so that what the run-time
// says of it is Spanish as the desk is.
Expr Spanish_At_Start(const Desk& desk) {
  const Expr language = desk.program.Variable(Int16("idioma"));
  // 0 is the number of Español in the table of Add_Languages, so that entry starts out checked.
  desk.program.Start(Choose_Language(language, 0));
  return language;
}

// The run-time's own texts (tips, dialogs, the spreadsheet program) come in the language chosen
// here; the desk's own stay Spanish, and so does the report preview, whose generator takes its
// texts in another language only from an engine of its own kind.
void Add_Languages(const Desk& desk, const Expr& language, MenuHandle& menu) {
  const auto choose = [language](int chosen) { return Choose_Language(language, chosen); };
  menu.SubMenu("&Idioma de los mensajes del sistema", [&] {
    const std::pair<int, std::string_view> languages[] = {
        {0, "&Español"}, {1, "E&nglish"}, {2, "&Português"}};
    for (auto [number, name] : languages) {
      // The numbers in the table do two jobs: they are what Idioma receives and what the check
      // compares. After choosing 2, only Português is checked.
      menu.Item(name, choose(number)).checkCondition = desk.program.Expression(language == number);
    }
  });
}

// Creates the windows that the menu opens, then the menu itself, and binds F3 on the main window
// along the way. Several item bodies hold local handles by reference, so they have to be run
// before this function returns.
MenuHandle Main_Menu(Desk& desk, const Expr& language, const FormHandle& window,
                     const Body& newTrade, const Body& quit) {
  const FormHandle about = About_Window(desk);
  const FormHandle blotter = Blotter_Window(desk);
  const FormHandle chart = Chart_Window(desk);
  // This body owns its copy of the handle, since it serves both the F3 key and a menu item.
  const Body showOrders = [orders = Orders_Window(desk)](Code& code) { Display(code, orders); };
  window.OnKey(kKeyF3, showOrders);
  MenuHandle menu = Menu(desk.program, "menu");
  menu.SubMenu("&Mesa", [&] {
    // The text after the tab only names the key. The binding is a separate OnKey call on the
    // window, so a change of key has to be made in both places.
    menu.Item("&Nueva operación...\tF2", newTrade);
    menu.Item("&Libro de operaciones", [&](Code& code) { Display(code, blotter); });
    menu.Item("Libro de ór&denes\tF3", showOrders);
    menu.Item("&Gráfico del futuro", [&](Code& code) { Display(code, chart); });
    menu.Item("Mercado &abierto\tF5", Toggle_Market(desk)).checkCondition =
        desk.program.Expression(desk.marketIsOpen);
    menu.Separator();
    menu.Item("&Salir", quit);
  });
  menu.SubMenu("&Informes", [&] {
    menu.Item("&Cierre del día...", Show_Closing_Report(desk));
    menu.Item("&Operaciones a planilla", Export_Trades(desk));
  });
  menu.SubMenu("A&yuda", [&] {
    // Adds its submenu to the same menu object while Ayuda is being filled, which places the
    // languages inside Ayuda.
    Add_Languages(desk, language, menu);
    menu.Separator();
    menu.Item("&Acerca de...", [&](Code& code) {
      WindowStatement(code, Opcode::Display, about,
                      {Option(WindowOption::Modal), Option(WindowOption::BesideWindow), window,
                       Option(WindowOption::Compass), "C-C"});
    });
  });
  return menu;
}

}  // namespace

FormHandle Main_Window(Desk& desk) {
  constexpr int kFirstQuoteRow = 3;
  // With four bonds, say, the height is 7: headings in row 2, quotes in rows 3 to 6 and one row
  // left below them. The status line then falls in row 11 of the window and the ticker in row 12,
  // so more bonds push both down.
  constexpr int kBoardHeight = kFirstQuoteRow + kBonds.size();
  constexpr int kBoardRow = 4;

  const FormHandle window = Unplaced(Form(desk.program, "principal", "Mesa de renta fija", 13, 73));
  // Has to stay above New_Trade, which registers the start code that opens the file of trades.
  const Expr language = Spanish_At_Start(desk);
  const Body newTrade = New_Trade(desk);
  const Body quit = Ask_To_Quit(desk);
  // newTrade and quit are built once and shared by the menu, the keys and the toolbar. Building
  // them again would create their windows and variables a second time.
  window.WithMenu(Main_Menu(desk, language, window, newTrade, quit));
  window.OnKey(kKeyF2, newTrade).OnKey(kKeyF5, Toggle_Market(desk));
  // A stray Escape is no reason to end the day; closing the window asks first. The question's
  // procedure takes the event, so the window stays unless it ends the desk.
  window.OnKey(kEventCancel, [](Code&) {}).OnKey(kEventClose, quit);
  // Whatever changes a price, the reception state or the market has to raise this event, or the
  // board and the status line keep showing old values.
  RedisplayedOn(window, desk.pricesMoved);
  Add_Tool_Bar(desk, window, newTrade, quit);
  Coloured(WithFont(window.Label(2, 3, "Renta fija"), kFormat, kTitleStyle), {RawColour(kBlue)});

  const FormHandle board = window.GroupBox(kBoardRow, 2, kBoardHeight, 71, "Pizarra");
  Add_Headings(board, kFirstQuoteRow - 1);
  int row = kFirstQuoteRow;
  for (const Bond& bond : kBonds) Add_Quote(desk, board, row++, bond);

  const Expr port = Builtin(Fn::RecuperarVariable, {"QZLPORT"});
  // The first condition that holds gives the text, so the order is one of urgency: a taken port
  // hides everything else, and refused quotes come before silence. Silence is reported only while
  // the market is open; with it stopped, the line says just that.
  window.Value(kBoardRow + kBoardHeight, 3,
               Choose(desk.reception == kPortTaken,
                      Join({"Sin precios: otro programa tiene el puerto ", port, " de la mesa."}),
                      Choose(desk.reception == kQuotesRefused,
                             "Sin precios: las cotizaciones no traen la clave de la mesa.",
                             Choose(desk.marketIsOpen && desk.reception == kNoQuotes,
                                    "Sin precios: no llega ninguna cotización.",
                                    Choose(desk.marketIsOpen, "Mercado abierto. F5 lo detiene.",
                                           "Mercado detenido. F5 lo reanuda.")))));
  Add_Ticker(desk, window, kBoardRow + kBoardHeight + 1);
  return window;
}

}  // namespace kiv::builder
