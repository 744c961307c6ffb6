// What every kind of storage must do alike. Each kind's tests run this on a file of theirs.
#pragma once

#include <gmock/gmock.h>

#include "db/support/record_files.h"

namespace kiv::test {

// The file is empty and closed. Its field `field` is a text of two characters or more, and its
// first key if it has any; the fields before it are left empty (a table numbers its rows itself).
// A delete makes the next record current, or the first one where `deleteGoesToFirst` (memory
// files).
inline void Expect_Common_Behaviour(const Records& records, uint16_t field = 1,
                                    bool deleteGoesToFirst = false) {
  using enum RuntimeError;
  using testing::ElementsAre;

  const auto append = [&](const std::string& value) {
    Texts values(field - 1);
    values.push_back(value);
    ASSERT_EQ(records.Append(values), None) << value;
  };
  const auto moveTo = [&](std::string_view value) {
    for (ReadMode mode = ReadMode::First; !Failed(records.Read(mode)); mode = ReadMode::Next) {
      if (records.Field(field) == value) return;
    }
    ADD_FAILURE() << "no record " << value;
  };

  EXPECT_EQ(records.Read(ReadMode::First), InvalidFileAccess);
  ASSERT_EQ(records.Open(), None);
  EXPECT_TRUE(Is_View_Empty(records.file, records.view));
  EXPECT_EQ(records.Delete(), DeleteRecordFailed);

  // Each notice finds the record that it is about in the view.
  Texts notices;
  const RecordListening listening =
      Listen_To_Record_Changes(ListenerRank::Grids, [&](const RecordChange& change) {
        if (change.operation > RecordChangeOp::Rewritten) return;
        notices.push_back(std::to_string(static_cast<int>(change.operation)) +
                          records.Field(field));
      });

  for (const char* value : {"AA", "BB", "CC"}) append(value);
  EXPECT_THAT(records.All(field), ElementsAre("AA", "BB", "CC"));
  EXPECT_EQ(records.Read(ReadMode::Next), EndOfFile);
  EXPECT_EQ(records.Field(field), "CC");

  moveTo("BB");
  const RecordPosition position = records.Position();
  ASSERT_EQ(records.Read(ReadMode::Last), None);
  ASSERT_EQ(Read_At_Position(records.file, records.view, position), None);
  EXPECT_EQ(records.Field(field), "BB");

  const std::string afterFirst = deleteGoesToFirst ? "AA" : "CC";
  const std::string afterSecond = deleteGoesToFirst ? "CC" : "AA";
  ASSERT_EQ(records.Delete(), None);
  EXPECT_EQ(records.Field(field), afterFirst);
  ASSERT_EQ(Rewrite_Record(records.file, records.view), None);
  ASSERT_EQ(records.Delete(), None);
  EXPECT_EQ(records.Field(field), afterSecond);
  ASSERT_EQ(records.Delete(), None);
  EXPECT_TRUE(Is_View_Empty(records.file, records.view));
  EXPECT_THAT(notices, ElementsAre("1AA", "1BB", "1CC", "2BB", "3" + afterFirst, "2" + afterFirst,
                                   "2" + afterSecond));
  EXPECT_EQ(records.Close(), None);
}

}  // namespace kiv::test
