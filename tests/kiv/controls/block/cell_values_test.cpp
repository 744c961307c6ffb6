// What a table's cell stores when the user types into it in place.
#include "builder/fields.h"
#include "kiv/controls/block/table_fixture.h"
#include "qz/base/message_box.h"
#include "qz/interpreter/phases.h"

namespace kiv::builder {
namespace {

// Two orders whose amounts show through the picture of their file's field.
struct PricedTable {
  explicit PricedTable(const std::string& picture)
      : orders(program.File(StorageKind::Keyed, "ordenes",
                            {ViewSpec{{Text("papel", 6), Decimal("monto", 7).Picture(picture)}}},
                            {Key("papel")})) {
    program.Start([&](Code& code) {
      code.Open(orders);
      code.Write(orders, {"AAA", -30});
      code.Write(orders, {"BBB", 1234});
      code.Read(orders, First());
    });
    form.BoundTo(orders);
    form.OpenAtStart();
    app.emplace(program);
    app->Do([this] {
      Set_Beeper([this] { ++beeps; });
      Call_Phase_Action(Phase::Modify, app->Form(form).GetDefinition());
    });
  }
  C_VARGRD& Grid() const { return app->Widget<C_VARGRD>(table); }
  std::vector<std::string> RowsOfFile() {
    app->Do([this] { app->Control(table).Redisplay(true); });
    return Rows_Of(Grid());
  }

  ProgramBuilder program;
  FileHandle orders;
  FormHandle form = Form(program, "principal", "Ordenes", 12, 34);
  TableHandle table = Table(form, orders, 1, 1, 10, 30);
  ObjectHandle paper = table.EditableColumn("Papel", orders["papel"], 14);
  ObjectHandle amount = table.EditableColumn("Monto", orders["monto"], 14);
  std::optional<test::LiveProgram> app;
  int beeps = 0;
};

// A typed text whose separators are not where the picture has them would come in ten or a
// thousand times off: it is refused with a beep and the cell stays in its edit. Parentheses or CR
// mean a negative number, as a field takes them from the clipboard.
TEST(CellEditing, ANumberThatWouldComeInAsAnotherIsRefused) {
  const struct {
    const char* typed;
    int beeps;
    const char* stored;
  } cases[] = {
      {"1,5", 1, "- 30"},   {"1.234,5", 1, "- 30"}, {"1,2345", 1, "- 30"},
      {"1,234", 0, "1234"}, {"(45)", 0, "- 45"},    {"45CR", 0, "- 45"},
  };
  for (const auto& typed : cases) {
    SCOPED_TRACE(typed.typed);
    PricedTable t("9,999-");
    t.app->Press(VK_TAB);
    t.app->Type(typed.typed);
    t.app->Press(VK_RETURN);
    EXPECT_EQ(t.beeps, typed.beeps);
    EXPECT_EQ(t.Grid().CurrentRow(), typed.beeps != 0 ? 0 : 1)
        << "the row goes on only when stored";
    if (t.Grid().IsEditing()) t.app->Press(VK_ESCAPE);
    EXPECT_THAT(t.RowsOfFile(), ElementsAre(std::string("AAA|") + typed.stored, "BBB|1234"));
  }
}

}  // namespace
}  // namespace kiv::builder
