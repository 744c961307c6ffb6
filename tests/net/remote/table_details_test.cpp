// Published tables subscribed by key, between running programs: what each node holds as records
// change, and as nodes leave, go away and come back.
#include <gmock/gmock.h>

#include "builder/file_statements.h"
#include "builder/remote.h"
#include "support/cluster/cluster.h"

namespace kiv::builder {
namespace {

using test::ClusterNode;
using test::Step;

constexpr uint16_t kTableCode = 7;

// Prices with an alias key on their market.
FileHandle Declare_Prices(ClusterNode& node) {
  const FileHandle file = node.program.MemoryFile("precios", {Text("id", 1), Text("plaza", 2)},
                                                  Key("id"), Key("plaza").Duplicates().Alias());
  file.Storage().attributes = StorageDef::kPublished;
  file.Storage().fileCode = kTableCode;
  return file;
}

// Its answer lists the ids, and with `markets` each one's market after it.
Step Lister(ClusterNode& node, const FileHandle& file, bool markets = false) {
  return node.Asking([&node, file, markets](Code& code) {
    code.ForEachRecord(file, [&] {
      node.Note(code, markets ? Exprs{file["id"], file["plaza"]} : Exprs{file["id"]});
    });
    node.AnswerNotes(code);
  });
}

// Opens the file and subscribes to the records of the market CL.
Step Subscribing(ClusterNode& node, const FileHandle& file) {
  return node.Doing([file](Code& code) {
    code.Open(file);
    Subscribe(code, file.Key(2), {"CL"});
  });
}

// Gives the record `id` the market `market`.
Step Moving(ClusterNode& node, const FileHandle& file, const char* id, const char* market) {
  return node.Doing([file, id, market](Code& code) {
    code.Read(file, file.Key().Equal({id}));
    code.Set(file["plaza"], market);
    code.Rewrite(file);
  });
}

// Waits until its log shows that many links gone. It runs with the trace letter M.
bool Saw_Nodes_Leave(ClusterNode& node, int count = 1) {
  return test::Wait_Until([&] {
    const std::string log = node.Running().Log();
    int seen = 0;
    for (size_t at = log.find("Retira nodo de QUEUE"); at != std::string::npos;
         at = log.find("Retira nodo de QUEUE", at + 1)) {
      ++seen;
    }
    return seen >= count;
  });
}

// The top has no master to get its records from again: they are its own, whoever subscribed to
// them.
TEST(TableDetails, TheTopKeepsItsRecordsWhenABranchSubscribedByKeyLeavesOrGoesAway) {
  ClusterNode top, branch(top, "0100", kServerNode);
  const FileHandle all = Declare_Prices(top), some = Declare_Prices(branch);
  const Step fill = top.Doing([&](Code& code) {
    code.Open(all);
    for (const char* id : {"a", "b", "c"}) code.Write(all, {id, id[0] == 'b' ? "AR" : "CL"});
  });
  const Step subscribe = Subscribing(branch, some);
  const Step withdraw = branch.Doing([&](Code& code) { Unsubscribe(code, some.Key(2), {"CL"}); });
  const Step listTop = Lister(top, all), listBranch = Lister(branch, some);
  top.Start({.trace = "M"});
  branch.Start();
  fill();
  subscribe();
  EXPECT_EQ(listBranch(), "ac");
  withdraw();
  EXPECT_EQ(listBranch(), "");
  EXPECT_EQ(listTop(), "abc");

  subscribe();
  EXPECT_EQ(listBranch(), "ac");
  branch.Kill();
  ASSERT_TRUE(Saw_Nodes_Leave(top));
  EXPECT_EQ(listTop(), "abc");

  // It comes back, and is served as the first time.
  branch.Start();
  subscribe();
  EXPECT_EQ(listBranch(), "ac");
  EXPECT_EQ(listTop(), "abc");
}

// Branches hold the records of their value and no other, also when a record takes or leaves it: the
// lower one subscribes, and the middle one for it.
TEST(TableDetails, BranchesSubscribedByKeyFollowTheRecordsThatTakeOrLeaveTheirValue) {
  ClusterNode top, branch(top, "0100", kServerNode), lower(branch, "0110", kServerNode);
  const FileHandle all = Declare_Prices(top), some = Declare_Prices(branch),
                   fewer = Declare_Prices(lower);
  const Step fill = top.Doing([&](Code& code) {
    code.Open(all);
    for (const char* id : {"a", "b", "c"}) code.Write(all, {id, id[0] == 'a' ? "CL" : "AR"});
  });
  const Step open = branch.Doing([&](Code& code) { code.Open(some); });
  const Step subscribe = Subscribing(lower, fewer);
  const Step listBranch = Lister(branch, some, true), listLower = Lister(lower, fewer, true),
             leave = Moving(top, all, "a", "AR"), take = Moving(top, all, "b", "CL");
  top.Start();
  branch.Start();
  lower.Start();
  fill();
  open();
  subscribe();
  EXPECT_EQ(listLower(), "aCL");
  leave();
  take();
  EXPECT_EQ(listBranch(), "bCL");
  EXPECT_EQ(listLower(), "bCL");
}

// What the middle branch held for a lower one goes with it, and comes again with it; the top keeps
// it.
TEST(TableDetails, AMiddleBranchHoldsForALowerOneOnlyWhileItIsThere) {
  ClusterNode top, branch(top, "0100", kServerNode), lower(branch, "0110", kServerNode);
  const FileHandle all = Declare_Prices(top), some = Declare_Prices(branch),
                   fewer = Declare_Prices(lower);
  const Step fill = top.Doing([&](Code& code) {
    code.Open(all);
    for (const char* id : {"a", "b", "c"}) code.Write(all, {id, id[0] == 'b' ? "AR" : "CL"});
  });
  const Step open = branch.Doing([&](Code& code) { code.Open(some); });
  const Step subscribe = Subscribing(lower, fewer);
  const Step listTop = Lister(top, all), listBranch = Lister(branch, some),
             listLower = Lister(lower, fewer);
  top.Start();
  branch.Start({.trace = "M"});
  lower.Start();
  fill();
  open();
  for (int time = 0; time < 2; ++time) {
    subscribe();
    EXPECT_EQ(listLower(), "ac");
    EXPECT_EQ(listBranch(), "ac");
    lower.Kill();
    ASSERT_TRUE(Saw_Nodes_Leave(branch, time + 1));
    EXPECT_EQ(listBranch(), "");
    EXPECT_EQ(listTop(), "abc");
    lower.Start();
  }
}

// A change that a lower branch makes to a record of a value that no one subscribed to at the middle
// one reaches the top all the same.
TEST(TableDetails, AChangeOutsideTheSubscribedValuesPassesUpwards) {
  ClusterNode top, branch(top, "0100", kServerNode), lower(branch, "0110", kServerNode);
  const FileHandle all = Declare_Prices(top), some = Declare_Prices(branch),
                   fewer = Declare_Prices(lower);
  const Step fill = top.Doing([&](Code& code) {
    code.Open(all);
    code.Write(all, {"a", "CL"});
  });
  const Step open = branch.Doing([&](Code& code) { code.Open(some); });
  const Step subscribe = Subscribing(lower, fewer);
  const Step add = lower.Doing([&](Code& code) { code.Write(fewer, {"x", "AR"}); });
  const Step move = Moving(lower, fewer, "x", "UY");
  const Step remove =
      lower.Doing([&](Code& code) { code.Delete(fewer, fewer.Key().Equal({"x"})); });
  const Step listTop = Lister(top, all, true);
  top.Start();
  branch.Start();
  lower.Start();
  fill();
  open();
  subscribe();
  add();
  EXPECT_EQ(listTop(), "aCLxAR");
  move();
  EXPECT_EQ(listTop(), "aCLxUY");
  remove();
  EXPECT_EQ(listTop(), "aCL");
}

// A record that a lower branch added outside its value is its own; once the top gives it that
// value, the middle branch takes it and the lower one hears of the change to the record it holds.
TEST(TableDetails, ARecordThatTakesTheValueReachesALowerBranchThatHoldsItAsItsOwn) {
  ClusterNode top, branch(top, "0100", kServerNode), lower(branch, "0110", kServerNode);
  const FileHandle all = Declare_Prices(top), some = Declare_Prices(branch),
                   fewer = Declare_Prices(lower);
  const Step fill = top.Doing([&](Code& code) {
    code.Open(all);
    code.Write(all, {"a", "CL"});
  });
  const Step open = branch.Doing([&](Code& code) { code.Open(some); });
  const Step subscribe = Subscribing(lower, fewer);
  const Step add = lower.Doing([&](Code& code) { code.Write(fewer, {"x", "AR"}); });
  const Step take = Moving(top, all, "x", "CL");
  const Step listTop = Lister(top, all, true), listBranch = Lister(branch, some, true),
             listLower = Lister(lower, fewer, true);
  top.Start();
  branch.Start();
  lower.Start();
  fill();
  open();
  subscribe();
  add();
  ASSERT_EQ(listTop(), "aCLxAR");
  ASSERT_EQ(listLower(), "aCLxAR");
  take();
  EXPECT_EQ(listTop(), "aCLxCL");
  EXPECT_EQ(listBranch(), "aCLxCL");
  EXPECT_EQ(listLower(), "aCLxCL");
}

// A lower branch moves a record out of the value that the middle one held it for: the middle one
// lets it go, as for a change from above, and takes it again when the top gives it back that value.
TEST(TableDetails, AMiddleBranchLetsGoOfARecordThatALowerOneMovesAway) {
  ClusterNode top, branch(top, "0100", kServerNode), lower(branch, "0110", kServerNode);
  const FileHandle all = Declare_Prices(top), some = Declare_Prices(branch),
                   fewer = Declare_Prices(lower);
  const Step fill = top.Doing([&](Code& code) {
    code.Open(all);
    for (const char* id : {"a", "b"}) code.Write(all, {id, id[0] == 'a' ? "CL" : "AR"});
  });
  const Step open = branch.Doing([&](Code& code) { code.Open(some); });
  const Step subscribe = Subscribing(lower, fewer);
  const Step listTop = Lister(top, all, true), listBranch = Lister(branch, some, true),
             listLower = Lister(lower, fewer, true), leave = Moving(lower, fewer, "a", "AR"),
             back = Moving(top, all, "a", "CL");
  top.Start();
  branch.Start();
  lower.Start();
  fill();
  open();
  subscribe();
  ASSERT_EQ(listBranch(), "aCL");
  leave();
  EXPECT_EQ(listTop(), "aARbAR");
  EXPECT_EQ(listBranch(), "");
  back();
  EXPECT_EQ(listTop(), "aCLbAR");
  EXPECT_EQ(listBranch(), "aCL");
  EXPECT_EQ(listLower(), "aCL");
}

// A branch whose file is marked as not published holds its records as its own, not as copies of
// the top's: what a lower branch subscribed by key adds there or moves away from its value stays.
TEST(TableDetails, ABranchThatDoesNotPublishKeepsWhatALowerOneAddsOrMovesAway) {
  ClusterNode top, branch(top, "0100", kServerNode), lower(branch, "0110", kServerNode);
  const FileHandle some = Declare_Prices(branch), fewer = Declare_Prices(lower);
  Declare_Prices(top);
  some.Storage().attributes |= StorageDef::kNotPublished;
  const Step fill = branch.Doing([&](Code& code) {
    code.Open(some);
    code.Write(some, {"a", "CL"});
  });
  const Step subscribe = Subscribing(lower, fewer);
  const Step leave = Moving(lower, fewer, "a", "AR");
  const Step add = lower.Doing([&](Code& code) { code.Write(fewer, {"x", "UY"}); });
  const Step listBranch = Lister(branch, some, true), listLower = Lister(lower, fewer, true);
  top.Start();
  branch.Start();
  lower.Start();
  fill();
  subscribe();
  ASSERT_EQ(listLower(), "aCL");
  leave();
  add();
  EXPECT_EQ(listLower(), "aARxUY");
  EXPECT_EQ(listBranch(), "aARxUY");
}

// A lower branch moves a record of its own into a value that another lower one subscribed to at the
// same middle branch: the middle one takes it, and the other hears of it.
TEST(TableDetails, ARecordThatALowerBranchMovesIntoAValueReachesTheOtherSubscribersOfIt) {
  ClusterNode top, branch(top, "0100", kServerNode), lower(branch, "0110", kServerNode),
      other(branch, "0120", kServerNode);
  const FileHandle all = Declare_Prices(top), some = Declare_Prices(branch),
                   fewer = Declare_Prices(lower), others = Declare_Prices(other);
  const Step fill = top.Doing([&](Code& code) {
    code.Open(all);
    code.Write(all, {"a", "CL"});
  });
  const Step open = branch.Doing([&](Code& code) { code.Open(some); });
  const Step add = lower.Doing([&](Code& code) { code.Write(fewer, {"x", "AR"}); });
  const Step move = Moving(lower, fewer, "x", "CL");
  const Step listTop = Lister(top, all, true), listBranch = Lister(branch, some, true),
             listOther = Lister(other, others, true), subscribe = Subscribing(lower, fewer),
             subscribeOther = Subscribing(other, others);
  top.Start();
  branch.Start();
  lower.Start();
  other.Start();
  fill();
  open();
  subscribe();
  subscribeOther();
  ASSERT_EQ(listOther(), "aCL");
  add();
  move();
  EXPECT_EQ(listTop(), "aCLxCL");
  EXPECT_EQ(listBranch(), "aCLxCL");
  EXPECT_EQ(listOther(), "aCLxCL");
}

}  // namespace
}  // namespace kiv::builder
