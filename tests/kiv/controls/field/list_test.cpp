/*
 * Checks the lists that drop from entry fields, from the ordering, matching and markup of their
 * entries to what a form shows, offers and stores. The first tests call the list code with
 * literals and need no form. Those on the Lists fixture add fields to the form, call Open, and
 * then drive the running program through app with keys, clicks and messages. What a field shows
 * and what it stores are compared apart, since an entry may show one text and store another.
 */
#include "entry_form.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv::builder {
namespace {

// Reads the rows back once ListValues has applied the rules, so one comparison shows both the
// order and which entries were dropped.
std::vector<std::string> Ordered(std::vector<ListItem> entries, const ListRules& rules = {}) {
  const ListValues values(std::move(entries), rules);
  std::vector<std::string> stored;
  for (int row = 0; row < values.Count(); ++row) stored.push_back(values.AtRow(row).StoredText());
  return stored;
}

// As text "10" comes before "9", because '1' sorts before '9'; only ordersAsNumbers turns them
// round.
TEST(ListValues, AreOrderedAndThinnedByTheirRules) {
  EXPECT_THAT(Ordered({{"9"}, {"10"}}), ElementsAre("10", "9"));
  EXPECT_THAT(Ordered({{"10"}, {"9"}}, {.ordersAsNumbers = true}), ElementsAre("9", "10"));
  EXPECT_THAT(Ordered({{"b"}, {"a"}}, {.keepsOrder = true}), ElementsAre("b", "a"));
  // Stored texts compare by byte, so 0xF1 (ñ) follows 'z' (0x7A); ordering by display is
  // alphabetical and puts it before.
  EXPECT_THAT(Ordered({{"\xF1"}, {"z"}}), ElementsAre("z", "\xF1"));
  EXPECT_THAT(Ordered({{"1", "z"}, {"2", "\xF1"}}, {.byDisplay = true}), ElementsAre("2", "1"));
  // Entries with equal values but different stored values both stay, ordered by the stored one.
  // The entry flagged true goes, as another already has its value.
  EXPECT_THAT(Ordered({{"a", {}, "2"}, {"a", {}, "1"}, {"a", {}, "0", true}}),
              ElementsAre("1", "2"));
  // A tab counts as a blank here, so "a\tb" reads like "a b" and the flagged duplicate is dropped.
  EXPECT_THAT(Ordered({{"1", "a b"}, {"2", "a\tb", {}, true}}, {.byDisplay = true}),
              ElementsAre("1"));
}

// Blanks, leading zeros, trailing zeros and the sign of a zero make no difference to a match, but
// the sign of any other number does: "2" does not find "-2".
TEST(ListValues, MatchNumbersHoweverTheyAreWritten) {
  const ListValues values({{"1.50"}, {"0"}, {"-2"}}, {.matchesAsNumbers = true});
  EXPECT_EQ(values.FindItem(" 01.5", ListMatch::Stored)->value, "1.50");
  EXPECT_EQ(values.FindItem("-0.0", ListMatch::Value)->value, "0");
  EXPECT_EQ(values.FindItem("2", ListMatch::Value), nullptr);
}

// Quotes let an image name hold a comma, which would otherwise end it. The separators \t and \b
// part the columns and read as a blank in the plain text. Markup that is never closed yields no
// text, and a row of thirty tabs stops at ten columns.
TEST(ListMarkup, NamesAnImageAndColumns) {
  const MarkedUpText read = Read_List_Markup("#IMG('a,b', ANCHO=20, CENTRO, DESFASE=-2)\tuno\bdos");
  ASSERT_TRUE(read.image);
  EXPECT_EQ(read.image->name, "a,b");
  EXPECT_EQ(read.image->width, 20);
  EXPECT_EQ(read.image->textOffset, -2);
  EXPECT_EQ(read.image->alignment, ListImage::Alignment::Centre);
  EXPECT_EQ(read.text, "uno dos");
  EXPECT_THAT(read.columns, ElementsAre("uno", "dos"));
  EXPECT_EQ(Read_List_Markup("#IMG(sin cierre").text, "");
  EXPECT_EQ(Read_List_Markup(std::string(30, '\t')).columns.size(), 10u);
}

// The list hangs from the field's bottom edge when it fits. In the second case 750 + 80 passes
// 800, so the left edge moves back to 720; 580 + 100 passes 600, so the list goes above the field,
// from 560 - 100 = 460.
TEST(DropList, StaysInTheWorkArea) {
  const Rect screen{0, 0, 800, 600};
  EXPECT_EQ(Keep_On_Monitor({10, 10, 90, 30}, {80, 100}, screen), (Rect{10, 30, 90, 130}));
  EXPECT_EQ(Keep_On_Monitor({750, 560, 790, 580}, {80, 100}, screen), (Rect{720, 460, 800, 560}));
}

class Lists : public EntryForm {
 protected:
  void ClickRow(const ObjectHandle& field, int row) {
    Our_CListBox& list = Combo(field).List();
    // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // list itself.
    app->Click(*list.viewport(),
               From_QPoint(list.visualRect(list.model()->index(row, 0)).center()));
  }
  void ClickArrow(const ObjectHandle& field) {
    FieldWindow& window = app->Widget<FieldWindow>(field);
    app->Click(window, From_QPoint(window.ArrowRect().center()));
  }

  // Given out of order on purpose: the rows come out as ARICA, SAN JOSE, SANTA ANA, and the row
  // numbers in the tests count in that order.
  const std::vector<ListOption> kTowns{{"SAN JOSE"}, {"SANTA ANA"}, {"ARICA"}};
};

TEST_F(Lists, TypingCompletesAndAnUnlistedTextIsRefused) {
  const auto town = Field(Text("ciudad", 12)).UpperCase().List(kTowns);
  const auto next = Field(Text("otro", 4));
  Open();
  app->Type("sant");
  EXPECT_EQ(Shown(town), "SANTA ANA");
  // The selection starts after the four typed letters, so the next key replaces the completed tail
  // and keeps what was typed.
  EXPECT_EQ(Campo(town).GetEdit().GetSelection().Start(), 4);
  app->Press(VK_BACK);
  app->Press(VK_BACK);
  app->Type("j");
  EXPECT_EQ(Shown(town), "SAN JOSE");
  app->Type("x");
  // A refusal shows in the message's result and in the tip; Tab then keeps the focus in the field,
  // and nothing reaches the stored value.
  EXPECT_EQ(Send(town, {VWM_VERIFY_LABEL}), 6500);
  EXPECT_THAT(Tip(), HasSubstr("Opción no válida."));
  app->Press(VK_TAB);
  EXPECT_TRUE(HasFocus(town));
  EXPECT_EQ(Stored(town), "");

  // An empty field does not count as an unlisted text, so once it is cleared the focus can leave.
  Campo(town).GetEdit().SelectAll();
  app->Press(VK_DELETE);
  app->Press(VK_TAB);
  EXPECT_TRUE(HasFocus(next));
}

TEST_F(Lists, AnyTextIsStoredWhereTheListOnlySuggests) {
  const auto town = Field(Text("ciudad", 12)).List(kTowns);
  town.With(&ObjectItem::listFlags, field::kFreeText | field::kListFilters);
  Open();
  app->Type("SA");
  EXPECT_THAT(Rows(town), ElementsAre("SAN JOSE", "SANTA ANA"));
  // "SAL" begins no town, yet kFreeText lets it be stored as typed.
  app->Type("L");
  Send(town, {VWM_VERIFY_LABEL});
  EXPECT_EQ(Stored(town), "SAL");
}

// The first Page Down reaches 30 and the second stops at the last entry, 40, so Up gives 39.
TEST_F(Lists, KeysOpenWalkChooseAndTakeBack) {
  std::vector<ListOption> numbers;
  for (int number = 1; number <= 40; ++number) numbers.push_back({number});
  const auto term = Field(Int16("plazo")).List(numbers);
  form.OnKey(VK_ESCAPE, Printing("escape"));
  Open(kCapture);
  app->Press(VK_DOWN);
  ASSERT_TRUE(Combo(term).IsDropped());
  app->Press(VK_NEXT);
  EXPECT_EQ(Shown(term), "30");
  app->Press(VK_NEXT);
  app->Press(VK_UP);
  app->Press(VK_RETURN);
  EXPECT_FALSE(Combo(term).IsDropped());
  EXPECT_EQ(Stored(term), "39");

  // Escape takes back the step to 38 and is used up by the open list: the form's own Escape
  // handler prints nothing.
  ClickArrow(term);
  app->Press(VK_UP);
  app->Press(VK_ESCAPE);
  EXPECT_EQ(Shown(term), "39");
  EXPECT_THAT(app->Printed(), IsEmpty());
}

// The first two entries show the same text, so only the stored value tells them apart. Leaving the
// field untouched must keep 2 and not fall to the first match, 1.
TEST_F(Lists, OfEntriesThatReadAlikeTheChosenOneIsStored) {
  const auto client = Field(Int16("cliente"), 2);
  client.List({{"a", "Pérez\tLima", 1}, {"b", "Pérez\tLima", 2}, {"c", "Ruiz Tagle\tQuito", 3}})
      .ShowingDescriptions();
  Field(Text("otro", 4));
  Open();
  EXPECT_EQ(Shown(client), "Pérez Lima");
  app->Press(VK_TAB);
  EXPECT_EQ(Stored(client), "2");
  // Going down through the rows makes every click change the choice, the last one between the two
  // rows that look the same.
  for (const int row : {2, 1, 0}) {
    ClickArrow(client);
    app->Screenshot(Combo(client).List(), "columns");
    ClickRow(client, row);
    EXPECT_EQ(Stored(client), std::to_string(row + 1));
  }
  ClickArrow(client);
  app->Click(app->Form(form), Point{2, 2});
  EXPECT_FALSE(Combo(client).IsDropped());
}

// The entry's stored value is a variable, so rebuilding label 7 after the variable changes gives
// Caja a new stored value. The choice stays on Caja, and verifying the field then stores A2 in
// place of A1.
TEST_F(Lists, ARefillKeepsTheChoiceAndTakesItsNewTexts) {
  const Expr code = Variable(Text("codigo", 4), "A1");
  const auto account =
      Field(Text("cuenta", 8), "A1").List({{"Caja", {}, code}, {"Banco", {}, "B"}});
  Labelled(account, 7).OnKey(VK_F5, [&](Code& procedure) {
    procedure.Set(code, "A2");
    RebuildLabel(procedure, 7);
  });
  Open();
  EXPECT_EQ(Shown(account), "Caja");
  app->Press(VK_F5);
  Send(account, {VWM_VERIFY_LABEL});
  EXPECT_EQ(Stored(account), "A2");
}

// Without typing, a letter changes nothing and Right steps to the next row. A click on the face,
// away from the arrow, opens the list and a second one closes it.
TEST_F(Lists, OneKindTakesNoTypingAndAnotherIsAlwaysOpen) {
  const auto face = Field(Text("a", 12), "ARICA").List(kTowns);
  face.With(&ObjectItem::modeFlags, field::kListWithoutTyping);
  const auto open = Field(Text("b", 12)).List(kTowns);
  open.With(&ObjectItem::modeFlags, field::kListAlwaysOpen);
  Open();
  app->Type("S");
  EXPECT_EQ(Shown(face), "ARICA");
  app->Press(VK_RIGHT);
  EXPECT_EQ(Shown(face), "SAN JOSE");
  app->Click(app->Widget(face), Point{8, 8});
  EXPECT_TRUE(Combo(face).IsDropped());
  app->Click(app->Widget(face), Point{8, 8});
  EXPECT_FALSE(Combo(face).IsDropped());

  ClickRow(open, 2);
  EXPECT_EQ(Stored(face), "SAN JOSE");
  EXPECT_EQ(Stored(open), "SANTA ANA");
  // Choosing a row does not close a list that is always open.
  EXPECT_TRUE(Combo(open).List().isVisible());
  app->Screenshot(app->Form(form), "lists");
}

// The bitmaps are 8 pixels wide. Red at 18 shows that ANCHO=20 stretched the first; blue is probed
// at 2, inside its own width. The third entry names an image that has no file.
TEST_F(Lists, TheChosenEntrysImageShowsInTheEdit) {
  fs::create_directories(installation / "libreria");
  for (const char* colour : {"red", "blue"}) {
    QImage flag(8, 12, QImage::Format_RGB32);
    flag.fill(QColor(colour));
    flag.save(QString::fromStdString(installation / "libreria" / colour) + ".bmp");
  }
  const auto flag = Field(Text("bandera", 1), "R").ShowingDescriptions();
  flag.List(
      {{"R", "#IMG(red, ANCHO=20)\tRoja"}, {"A", "#IMG(blue)\tAzul"}, {"X", "#IMG(no)\tOtra"}});
  Open();
  FieldWindow& window = app->Widget<FieldWindow>(flag);
  const auto colourAt = [&](int x) {
    return app->Screenshot(window, "images")
        .pixelColor(window.TextRect().left() + x, window.height() / 2);
  };
  EXPECT_EQ(Shown(flag), "Roja");
  EXPECT_EQ(colourAt(18), QColor("red"));
  // Typing is not taken here, though "A" is a listed value; the choice changes by a click.
  app->Type("A");
  EXPECT_EQ(Shown(flag), "Roja");
  ClickArrow(flag);
  app->Screenshot(Combo(flag).List(), "image-rows");
  ClickRow(flag, 0);
  EXPECT_EQ(colourAt(2), QColor("blue"));
  EXPECT_EQ(Stored(flag), "A");
}

// "NO" fills only two of the field's four places, so it is the match with a whole entry that moves
// the focus, and not a full field.
TEST_F(Lists, AWholeEntryMovesOnWithAutoAdvance) {
  const auto side = Field(Text("lado", 4)).List({{"SI"}, {"NO"}});
  side.With(&ObjectItem::inputFlags, field::kAutoAdvance);
  const auto next = Field(Text("otro", 4));
  Open();
  app->Type("NO");
  EXPECT_TRUE(HasFocus(next));
  EXPECT_EQ(Stored(side), "NO");
}

TEST_F(Lists, OneThatNeedsTypedTextSaysSo) {
  const auto town = Field(Text("ciudad", 12)).List(kTowns);
  town.With(&ObjectItem::displayFlags, field::kNeedsTypedText)
      .With(&ObjectItem::listFlags, field::kListFilters);
  Open();
  ClickArrow(town);
  EXPECT_EQ(Tip(), "Ingrese al menos un caracter para ver las opciones.");
}

// Names run from "100000" to "149999" and numbers from 0 to 49999, so a name's number is its value
// less 100000. Up to three typed characters the rows are just the header, split at its line break;
// the fourth starts the search. "1234" then matches 100 names and "12345" ten.
TEST_F(Lists, ASearchOverAFileNarrowsCompletesAndStoresTheStoredValue) {
  constexpr int kRecords = 50'000;
  const FileHandle clients =
      program.KeyedFile("clientes", {Text("nombre", 12), Int32("numero")}, Key("nombre"));
  const Expr number = program.Variable(Int32("n"));
  const Expr digits = program.Variable(Text("cifras", 6));
  program.Start([&](Code& code) {
    code.Open(clients);
    code.For(number, 100'000, 100'000 + kRecords - 1, [&] {
      code.Set(digits, number);
      code.Write(clients, {digits, number - 100'000});
    });
  });
  const auto client = Field(Int32("cliente")).Searching(3);
  client.With(&ObjectItem::optionFlags, field::kListTakesText)
      .ListOf({ListHeader("Escriba\ncuatro cifras"),
               ListedFrom(clients, {clients["nombre"], {}, clients["numero"]})});
  form.OnKey(VK_F5, Printing(clients["nombre"]));
  Field(Text("otro", 4));
  Open(kCapture);
  app->Type("123");
  EXPECT_THAT(Rows(client), ElementsAre("Escriba", "cuatro cifras"));
  app->Type("4");
  EXPECT_TRUE(Combo(client).IsDropped());
  EXPECT_EQ(Rows(client).size(), 100u);
  app->Type("5");
  EXPECT_EQ(Rows(client).size(), 10u);
  EXPECT_EQ(Shown(client), "123450");
  // Down moves from 123450 to 123451, whose stored number is 23451.
  app->Press(VK_DOWN);
  app->Press(VK_TAB);
  EXPECT_EQ(Stored(client), "23451");

  // Tab goes round to the field again, which finds the name from the stored number. The file's
  // current record is still the last one written, 149999, so searching does not move the program's
  // own position.
  app->Press(VK_TAB);
  EXPECT_EQ(Shown(client), "123451");
  app->Press(VK_F5);
  EXPECT_THAT(app->Printed(), ElementsAre("149999"));
}

// The rows come out ascending though the key descends. "Caa" matches only a record of PY, outside
// the group, and a search that finds nothing leaves one empty row.
TEST_F(Lists, ASearchInAGroupOverADescendingKeyMissesNoAccentedName) {
  const FileHandle towns = program.KeyedFile("pueblos", {Text("pais", 2), Text("nombre", 8)},
                                             Key("pais", Descending("nombre")));
  const ViewHandle peruvian = program.KeyGroup("peru", towns.Key(), {"PE"});
  program.Start([&](Code& code) {
    code.Open(towns);
    for (const char* name : {"Cañete", "Callao", "Cusco", "Ica"}) code.Write(towns, {"PE", name});
    code.Write(towns, {"PY", "Caacupé"});
  });
  const auto town = Field(Text("pueblo", 8)).Searching(0);
  town.ListOf({ListedFrom(peruvian, {towns["nombre"]})});
  Open();
  app->Type("Ca");
  EXPECT_THAT(Rows(town), ElementsAre("Callao", "Cañete"));
  app->Type("a");
  EXPECT_THAT(Rows(town), ElementsAre(""));
}

// The variable has the text while the focus is still in the field, before anything is stored.
TEST_F(Lists, TheTypeFilterGivesTheProgramWhatIsTyped) {
  const Expr typed = program.Variable(Text("escrito", 8));
  const auto name = Field(Text("nombre", 8));
  name.Attr().lookFlags |= field::kHasTypeFilter;
  name.Attr().typeFilter = program.Expression(typed);
  name.OnKey(VK_F5, Printing(typed));
  Open();
  app->Type("ab");
  app->Press(VK_F5);
  EXPECT_THAT(app->Printed(), ElementsAre("ab"));
}

TEST_F(Lists, OemEntriesShowInAnsiAndAreStoredAsTheyCame) {
  // The byte of '¤' is the OEM 'ñ'.
  const auto period = Field(Text("periodo", 6)).List({{"a¤o"}, {"mes"}});
  period.With(&ObjectItem::displayFlags, field::kOemText);
  Open();
  app->Type("añ");
  EXPECT_THAT(Rows(period), ElementsAre("año", "mes"));
  Send(period, {VWM_VERIFY_LABEL});
  EXPECT_EQ(Shown(period), "año");
  EXPECT_EQ(Stored(period), "a¤o");
}

// Nothing has been typed, so the entry has to be found by its stored value, 2, and not by its
// text.
TEST_F(Lists, AFilteringListFindsTheEntryOfAStoredValueWhenItLoads) {
  const auto town = Field(Text("ciudad", 8), "2").With(&ObjectItem::listFlags, field::kListFilters);
  town.List({{"ARICA", {}, "1"}, {"TALCA", {}, "2"}});
  Open();
  EXPECT_EQ(Shown(town), "TALCA");
}

// The focus starts in the first field, and the click on the arrow takes it away; the choice gives
// it back.
TEST_F(Lists, AChoiceHandsTheFocusBackWhenTheItemAsks) {
  const auto name = Field(Text("nombre", 8));
  const auto town = Field(Text("ciudad", 12)).List(kTowns);
  town.With(&ObjectItem::optionFlags, field::kReturnsFocus);
  Open();
  ClickArrow(town);
  ClickRow(town, 0);
  EXPECT_EQ(Stored(town), "ARICA");
  EXPECT_TRUE(HasFocus(name));
}

TEST_F(Lists, AProgramSetsTheWidthInPixels) {
  constexpr int kInPixels = 2;
  const auto town = Field(Text("ciudad", 12)).List(kTowns);
  Open();
  Send(town, {VWM_SET_WIDTH, kInPixels, 50});
  // The pixels sent leave out the button, so the control comes out wider by kScrollBarSize.
  EXPECT_EQ(app->Widget(town).width(), 50 + kScrollBarSize);
}

}  // namespace
}  // namespace kiv::builder
