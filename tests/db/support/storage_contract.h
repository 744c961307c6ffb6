// What every kind of storage must do alike. Each kind's tests run this on a file of theirs.
#pragma once

#include <gmock/gmock.h>

#include "db/support/record_files.h"

namespace kiv::test {

// The file is empty and closed. Its first field is a text of two characters or more, and its first
// key if it has any.
inline void Expect_Common_Behaviour(const Records& records) {
  using enum RuntimeError;
  using testing::ElementsAre;

  EXPECT_EQ(records.Read(ReadMode::First), InvalidFileAccess);
  ASSERT_EQ(records.Open(), None);
  EXPECT_TRUE(Is_View_Empty(records.file, records.view));
  EXPECT_EQ(records.Delete(), DeleteRecordFailed);

  // Each notice finds the record that it is about in the view.
  Texts notices;
  const RecordListening listening =
      Listen_To_Record_Changes(ListenerRank::Grids, [&](const RecordChange& change) {
        if (change.operation > RecordChangeOp::Rewritten) return;
        notices.push_back(std::to_string(static_cast<int>(change.operation)) + records.Field());
      });

  records.Fill({"AA", "BB", "CC"});
  EXPECT_THAT(records.All(), ElementsAre("AA", "BB", "CC"));
  EXPECT_EQ(records.Read(ReadMode::Next), EndOfFile);
  EXPECT_EQ(records.Field(), "CC");

  records.MoveTo("BB");
  const RecordPosition position = records.Position();
  ASSERT_EQ(records.Read(ReadMode::Last), None);
  ASSERT_EQ(Read_At_Position(records.file, records.view, position), None);
  EXPECT_EQ(records.Field(), "BB");

  ASSERT_EQ(records.Delete(), None);
  EXPECT_EQ(records.Field(), "CC");
  ASSERT_EQ(Rewrite_Record(records.file, records.view), None);
  ASSERT_EQ(records.Delete(), None);
  EXPECT_EQ(records.Field(), "AA");
  ASSERT_EQ(records.Delete(), None);
  EXPECT_TRUE(Is_View_Empty(records.file, records.view));
  EXPECT_THAT(notices, ElementsAre("1AA", "1BB", "1CC", "2BB", "3CC", "2CC", "2AA"));
  EXPECT_EQ(records.Close(), None);
}

}  // namespace kiv::test
