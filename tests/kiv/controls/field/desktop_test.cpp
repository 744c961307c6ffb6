// The real executable under an X server, typed into as a user would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "builder/builtins.h"
#include "builder/buttons.h"
#include "builder/fields.h"
#include "support/locations.h"
#include "support/programs/run.h"
#include "support/servers/x_desktop.h"

namespace kiv::builder {
namespace {

// The program knows the key by this number, while the desktop is sent it by name.
constexpr uint16_t kKeyF2 = 113;
// The cancel button, in pixels of the form.
constexpr int kCancelTop = 160;
constexpr int kCancelLeft = 20;
constexpr int kCancelHeight = 40;
constexpr int kCancelWidth = 120;

// Waits for the window to exist, then until it is the active one. Keys go to whatever window has
// the focus, so the tests call this before they type.
bool Becomes_Active(const test::XDesktop& desktop, const std::string& title) {
  const std::string window = desktop.AwaitWindow(title);
  return test::Wait_Until([&] { return desktop.ActiveWindow() == window; });
}

// Types a record through real X events, reads it back from what the program prints, then opens the
// form again and cancels it with a refused date in the field.
TEST(FieldsOnADesktop, WhatIsTypedAndPastedEndsUpInTheRecord) {
  ProgramBuilder program;
  const FileHandle trades = program.KeyedFile(
      "operaciones",
      {Text("cliente", 16), Decimal("monto", 7, 2), Date("fecha"), Time("hora"), Text("lado", 6)},
      Key("cliente"));
  const FormHandle form = Form(program, "ficha", "Ficha");
  Entry(form, 1, 2, trades["cliente"]);
  Entry(form, 2, 2, trades["monto"]).Picture("9,999,999.00");
  Entry(form, 3, 2, trades["fecha"]);
  Entry(form, 4, 2, trades["hora"]);
  Entry(form, 5, 2, trades["lado"]).List({{"Compra"}, {"Venta"}});
  Cancelling(form.Button(7, 2, "&Cancelar"))
      .At(Pixels(kCancelTop), Pixels(kCancelLeft), Pixels(kCancelHeight), Pixels(kCancelWidth));
  // Runs once the capture is done: writes the record, lists the clients in the file and prints the
  // other fields. The closing "fin" is what the test waits for, so it must come last.
  After(form, Phase::Capture, [&](Code& code) {
    code.Write(trades);
    code.ForEachRecord(trades, [&] { code.Print(trades["cliente"]); });
    for (const char* field : {"monto", "fecha", "hora", "lado"}) code.Print(trades[field]);
    code.Print("fin");
  });
  program.Start([](Code& code) { code.Do(Builtin(Fn::Idioma, {Expr(0)})); });  // in Spanish
  Form(program, "principal", "Principal").OpenAtStart().OnKey(kKeyF2, [&](Code& code) {
    code.Open(trades);
    Accept(code, form);
  });

  const test::XDesktop desktop;
  test::Installation installation;
  // The keys sent below, such as ntilde and dead_acute, belong to the Spanish layout, so it is set
  // before the program starts.
  desktop.Run("setxkbmap", {"es"});
  // The temporary stream is closed at the end of the statement, so the file is complete before
  // xclip reads it.
  std::ofstream(installation / "copied") << "1234.5";
  // An X selection is served by the process that owns it. With -quiet xclip stays in the
  // foreground, so the clipboard lasts as long as this child.
  const test::Child clipboard(
      {.program = "xclip",
       .arguments = {"-quiet", "-selection", "clipboard", (installation / "copied").string()},
       .environment = {desktop.Setting()}});
  // xclip needs a moment to take the selection; pasting earlier could find it empty.
  ASSERT_TRUE(test::Wait_Until([&] {
    return desktop.Run("xclip", {"-o", "-selection", "clipboard"}) == "1234.5";
  }));

  const auto running = installation.Start(
      program, {.environment = {desktop.Setting(), "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8"}});
  const auto press = [&](std::vector<std::string> keys) {
    keys.insert(keys.begin(), "key");
    desktop.Run("xdotool", std::move(keys));
  };
  const auto type = [&](const std::string& text) { desktop.Run("xdotool", {"type", text}); };

  ASSERT_TRUE(Becomes_Active(desktop, "Principal"));
  press({"F2"});
  ASSERT_TRUE(Becomes_Active(desktop, "Ficha"));
  // The dead accent joins the e that follows to make "é". After the Tab, ctrl+v fills the amount
  // from the clipboard.
  press({"J", "o", "s", "dead_acute", "e", "space", "ntilde", "Tab", "ctrl+v", "Tab"});
  // There is no such day, so the next date is typed into the same field.
  type("31022024\t");
  EXPECT_NO_THROW(desktop.AwaitWindow("Fecha incorrecta"));
  type("29022024\t093015\t");
  // Two Downs land on the second option, "Venta", and after the two Returns the form has been
  // saved.
  press({"Down", "Down", "Return", "Return"});
  ASSERT_TRUE(running->WaitForPrinted("fin")) << running->Log();
  EXPECT_THAT(running->Printed(),
              ::testing::ElementsAre("José ñ", "1234.5", "20240229", "093015", "Venta", "fin"));

  // A field that refuses its date does not keep the form from being cancelled.
  ASSERT_TRUE(Becomes_Active(desktop, "Principal"));
  press({"F2"});
  ASSERT_TRUE(Becomes_Active(desktop, "Ficha"));
  // Two Tabs pass the client and the amount and reach the date.
  press({"Tab", "Tab"});
  type("31022024\t");
  ASSERT_NO_THROW(desktop.AwaitWindow("Fecha incorrecta"));
  const std::string ticket = desktop.FindWindow("Ficha");
  // The click is relative to the form's window and hits the middle of the button: 20 + 60 = 80
  // across and 160 + 20 = 180 down.
  desktop.Run("xdotool",
              {"mousemove", "--window", ticket, std::to_string(kCancelLeft + kCancelWidth / 2),
               std::to_string(kCancelTop + kCancelHeight / 2), "click", "1"});
  EXPECT_TRUE(test::Wait_Until([&] { return desktop.FindWindow("Ficha").empty(); }));
  EXPECT_TRUE(Becomes_Active(desktop, "Principal"));
}

}  // namespace
}  // namespace kiv::builder
