// How the log tells of a change that another program made to the records of a table.

#include "db/record_change.h"
#include "table_fixture.h"

namespace kiv::builder {
namespace {

// The start of such a change goes with the window events, its end with the statements.
TEST(RemoteChanges, BeginWithTheWindowEventsInTheLog) {
  OrderTable t;
  t.Fill();
  t.form.OpenAtStart();
  t.app.emplace(t.program, test::LiveOptions{.trace = "W"});
  const FileNumber file = t.Block().Segments().front().RegisteredFile();
  t.app->Do([&] { Notify_Remote_Record_Change({file, RecordChangeOp::Emptied, 0}); });
  const std::string log = t.app->Log();
  EXPECT_THAT(log, testing::HasSubstr("INICIO-DESPLEGAR"));
  EXPECT_THAT(log, testing::Not(testing::HasSubstr("FIN-DESPLEGAR")));
  EXPECT_THAT(t.Rows(), ElementsAre("AAA|30", "BBB|10", "CCC|20"));
}

}  // namespace
}  // namespace kiv::builder
