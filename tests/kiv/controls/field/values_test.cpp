#include <QClipboard>
#include <QGuiApplication>

#include "entry_form.h"
#include "kiv/look/colour_tints.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv::builder {
namespace {

using test::kControl;

// An item may hold negative numbers while its picture shows none: such a number from the clipboard
// or from a step is refused, where it came in as its opposite. So is a pasted text whose
// separators are not this field's, which would come in a hundred or a thousand times off. The
// parentheses, CR and DB that pictures write for a negative number mean one as '-' does.
TEST_F(EntryForm, ANumberThatWouldComeInAsAnotherIsRefused) {
  const auto amount = Field(Decimal("monto", 5, 2), 12).Picture("9,999.99");
  const auto lots = Field(Decimal("lotes", 2), 1).Picture("99").Spin();
  const auto signedAmount = Field(Decimal("saldo", 5, 2), 12).Picture("-9,999.99");
  Open();

  const std::tuple<const char*, const char*, const char*> pastes[] = {
      {"-1,500.00", "12.00", "12.00"},
      {"1500.00-", "12.00", "12.00"},
      {"-0.00", ".00", "0.00"},
      {"+1,500.00", "1,500.00", "1500.00"},
      // Separators that do not stand where this field's do.
      {"1.234,56", "1,500.00", "1500.00"},
      {"1,5", "1,500.00", "1500.00"},
      {"1 234,56", "1,500.00", "1500.00"},
      {"S/.1,234.50", "1,500.00", "1500.00"},
      {"$1,234.5", "1,234.50", "1234.50"},
      // The marks of a negative number that pictures write.
      {"(1,500.00)", "1,234.50", "1234.50"},
      {"1,500.00CR", "1,234.50", "1234.50"},
  };
  for (const auto& [text, shown, stored] : pastes) {
    SCOPED_TRACE(text);
    Focus(amount);
    ASSERT_TRUE(HasFocus(amount));
    QGuiApplication::clipboard()->setText(text);
    app->Press('A', kControl);
    app->Press('V', kControl);
    EXPECT_EQ(Shown(amount), shown);
    app->Press(VK_TAB);
    EXPECT_EQ(Stored(amount), stored);
  }

  Focus(lots);
  app->Press(VK_DOWN);
  app->Press(VK_DOWN);
  // 0, which the picture shows as nothing.
  EXPECT_EQ(Stored(lots), "");
  EXPECT_EQ(Shown(lots), "");

  for (const char* text : {"-1,500.00", "(1,500.00)", "1,500.00 CR", "1,500.00db"}) {
    SCOPED_TRACE(text);
    Focus(signedAmount);
    QGuiApplication::clipboard()->setText("0");
    app->Press('A', kControl);
    app->Press('V', kControl);
    QGuiApplication::clipboard()->setText(text);
    app->Press('A', kControl);
    app->Press('V', kControl);
    app->Press(VK_TAB);
    EXPECT_EQ(Stored(signedAmount), "- 1500.00");
  }
  app->Screenshot(app->Form(form), "negative-refused");
}

// A short year names its century only for the years that the field cannot tell apart: a date
// loaded keeps its own while the digits shown for it stay.
TEST_F(EntryForm, AShortYearKeepsTheCenturyOfTheDateLoaded) {
  const auto maturity = Field(Date("vence"), DateValue("20550615")).Picture("DD/MM/YY");
  const auto settlement = Field(Date("liquida"), DateValue("20240615")).Picture("DD/MM/YY");
  Open();
  ASSERT_TRUE(HasFocus(maturity));
  EXPECT_EQ(Shown(maturity), "15/06/55");
  app->Press(VK_RIGHT);
  app->Press(VK_DELETE);
  app->Type("6");
  app->Press(VK_TAB);
  EXPECT_EQ(Shown(maturity), "16/06/55");
  EXPECT_EQ(Stored(maturity), "20550616");

  // Digits that the user types take the usual century.
  ASSERT_TRUE(HasFocus(settlement));
  app->Type("150655");
  app->Press(VK_TAB);
  EXPECT_EQ(Stored(settlement), "19550615");
}

// A list read again by the program, after it changed the description of the entry chosen, shows
// the new one, and the choice, which nobody touched, still stands: also where another entry still
// reads as the chosen one did.
TEST_F(EntryForm, TheChosenEntryOfAListReadAgainShowsItsNewDescription) {
  const Expr name = Variable(Text("nombre", 8), "Caja");
  const auto account = Field(Text("cuenta", 8), "C").List({{"C", name}, {"B", "Banco"}});
  const Expr holder = Variable(Text("titular", 12), "Pérez");
  const auto client = Field(Int16("cliente"), 2).List({{"a", "Pérez", 1}, {"b", holder, 2}});
  for (const FieldHandle& field : {account, client}) field.ShowingDescriptions();
  // Its rows show the values.
  const auto till = Field(Text("caja", 8), "C").List({{"C", name}, {"B", "Banco"}});
  till.With(&ObjectItem::displayFlags, field::kEditShowsDisplay);
  Labelled(account, 7);
  Labelled(client, 8);
  Labelled(till, 9);
  form.OnKey(VK_F5, [&](Code& procedure) {
    procedure.Set(name, "Efectivo");
    procedure.Set(holder, "Pérez Luis");
    RebuildLabel(procedure, 7);
    RebuildLabel(procedure, 8);
    RebuildLabel(procedure, 9);
  });
  Open();
  EXPECT_EQ(Shown(account), "Caja");
  EXPECT_EQ(Shown(client), "Pérez");
  EXPECT_EQ(Shown(till), "Caja");
  app->Press(VK_F5);

  const std::tuple<FieldHandle, const char*, const char*> cases[] = {
      {account, "Efectivo", "C"},
      {client, "Pérez Luis", "2"},
      {till, "Efectivo", "C"},
  };
  for (const auto& [field, shown, stored] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(Shown(field), shown);
    EXPECT_NE(Send(field, {VWM_VERIFY_LABEL}), 6500);
    EXPECT_EQ(Tip(), "");
    EXPECT_EQ(Stored(field), stored);
  }
}

// A required list field is still to be filled while nothing is chosen, also where its edit shows
// an amount that reads as zero.
TEST_F(EntryForm, ARequiredListWithNothingChosenIsStillRequired) {
  Field(Text("primero", 4));
  const auto amount = Field(Decimal("monto", 7, 2)).List({{1}, {2}}).Required();
  const auto term = Field(Int16("plazo")).List({{1}, {2}}).Required();
  const auto side = Field(Text("lado", 4)).List({{"C"}, {"V"}}).Required();
  const auto back = [&](const ObjectHandle& field) {
    QWidget& widget = app->Widget(field);
    return From_QColor(app->Screenshot(widget).pixelColor(4, widget.height() / 2));
  };
  Open(kCapture);
  const Colour white = System_Colour(SystemColour::Window);
  for (const auto& field : {amount, term, side}) EXPECT_EQ(back(field), Colour_Shift_Cool(white));

  Focus(amount);
  app->Type("2");
  app->Press(VK_TAB);
  EXPECT_EQ(Stored(amount), "2.00");
  EXPECT_EQ(back(amount), white);
}

}  // namespace
}  // namespace kiv::builder
