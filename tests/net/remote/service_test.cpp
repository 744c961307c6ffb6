// Both sides of the remote-file service inside the test, which sees every message they send.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "db/memory/memory_storage.h"
#include "db/support/record_files.h"
#include "net/nodes/network.h"
#include "net/remote/filter.h"
#include "net/remote/filter_pattern.h"
#include "net/remote/install.h"
#include "net/remote/remote_cursor.h"
#include "net/remote/remote_routes.h"
#include "net/remote/remote_service.h"
#include "qz/base/clock.h"

namespace kiv::builder {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint16_t kSharedCode = 21;

TEST(Pattern, ComparesTexts) {
  const std::tuple<std::string, std::string, int> cases[] = {
      {"xxABCx", "%ABC%", 0},
      {"ABC\0\0"s, "ABC", 0},
      {"ABC", "ABC%", 0},
      {"ABABC", "%ABC", 0},
      {"ABCx", "%ABC", -1},
      {"ABD", "ABC", 1},
      {"AB", "ABC", -1},
      {"ABCD", "ABC", 1},
      {"AxC", "A*C", 0},
      {"AC", "A*C", -1},
      {"-", "[0-9]", 0},
      {"5", "[0-9]", 1},
      {"a", "[^ab]", 1},
      {"c", "[^ab]", 0},
      {"[a", "[a", 0},
      {"\xD1", "Z", 1},
      {"\0\x50"s, "@BITS4,3,=5", 0},
      {"\0\x50"s, "@BITS4,2,=5", 1},
      {"a", "@BITS8,4000000000,=0", 1},
  };
  for (const auto& [text, pattern, sign] : cases) {
    const int order = Pattern_Compare(text, pattern);
    EXPECT_EQ((order > 0) - (order < 0), sign) << text << " against " << pattern;
  }

  std::string hostile;
  for (int i = 0; i < 500; ++i) hostile += "%a";
  EXPECT_NE(Pattern_Compare(std::string(2000, 'a'), hostile + "b"), 0);
}

TEST(RemoteMessage, HasItsLayout) {
  const RemoteFileMessage message{
      .code = RemoteCode::Page,
      .address = {Node_Code_From_Text("0100"), 2, 1, Node_Code_From_Text("0007"), 3},
      .openCounter = 7,
      .result = RemoteFileMessage::kProtocolMark,
      .selection = {4, 5, 6, Comparison::Equal, Comparison::Less, 8},
      .data = RemotePageData{"g", 9, 10, "f", "k", "b", "n"}.Bytes()};
  const auto zeros = [](size_t count) { return std::string(count, '\0'); };
  EXPECT_EQ(message.Body(),
            "8870100\0S"s + zeros(13) + "0007" + zeros(18) + "P" + zeros(38) +
                "\3\0\1\0\2\0\3\0\4\0\5\0\6\0\7\0\0\0=\0\0\0<\0\0\0\10\0\0\0p\0\34\0"s +
                "\1\0g\11\0\0\0\12\0\1\0f\1\0k\0\0\0\0\1\0b\0\0\0\0n\0"s + zeros(30));
}

// Every reading is a second later.
class HurriedClock : public ClockSource {
 public:
  HurriedClock() { Set_Clock_Source(this); }
  ~HurriedClock() override { Set_Clock_Source(nullptr); }

  std::chrono::microseconds Counter() override { return now_ += std::chrono::seconds(1); }
  std::chrono::microseconds SystemTime() override { return now_; }
  bool SetSystemTime(std::chrono::microseconds) override { return false; }

 private:
  std::chrono::microseconds now_ = std::chrono::hours(1000);
};

class Service : public testing::Test {
 protected:
  // The served file has so many records, "a", "b" and so on.
  void Declare(int recordLength, int records) {
    const Items fields{Text("id", 1), Text("resto", recordLength - 1)};
    const FileHandle source = program.MemoryFile("origen", fields, Key("id"));
    const FileHandle copy = program.MemoryFile("copia", fields, Key("id"));
    source.Storage().fileCode = copy.Storage().fileCode = kSharedCode;
    copy.Storage().attributes = StorageDef::kRemote;
    Install_Memory_Files();
    Install_Remote_Records();
    NET_Serve_Own_Posts({.onMessage = [this](ReceivedMessage m) { posted_.push_back(m.body); }});
    declared_.emplace(std::vector{source, copy});
    served.emplace(source).Open();
    remote.emplace(copy);
    for (int i = 0; i < records; ++i) served->Append({std::string(1, static_cast<char>('a' + i))});
  }

  void TearDown() override {
    RF_Shutdown();
    NET_Shutdown();
  }

  std::vector<std::string> Posted() {
    while (NET_Has_Pending()) NET_Pump();
    return std::exchange(posted_, {});
  }

  static void Receive(std::string_view body) {
    RF_Receive(body.substr(3), kOwnPostSender, body.starts_with("886"));
  }

  // Delivers until all is quiet, and answers the pages that were asked for.
  test::Texts Exchange() {
    test::Texts asked;
    for (auto bodies = Posted(); !bodies.empty(); bodies = Posted()) {
      for (const std::string& body : bodies) {
        const RemoteFileMessage message = RemoteFileMessage::From(body.substr(3)).value();
        if (message.code == RemoteCode::Page) {
          const RemotePageData page = RemotePageData::From(message.data).value();
          asked.push_back(fmt::format("{}+{}", page.first, page.count));
        }
        Receive(body);
      }
    }
    return asked;
  }

  // Each reply as its first ordinal, its ids and its flags.
  test::Texts Replies() {
    test::Texts replies;
    for (const std::string& body : Posted()) {
      if (body.starts_with("886")) {
        replies.push_back("refused");
        continue;
      }
      const auto block =
          RemoteRecordBlock::From(RemoteFileMessage::From(body.substr(3)).value().data).value();
      std::string ids;
      for (const auto& record : block.records) ids += record.bytes.front();
      replies.push_back(fmt::format("{}:{}:{}", block.first, ids, block.flags));
    }
    return replies;
  }

  test::Texts Ask(const RemotePageData& page) {
    request.data = page.Bytes();
    Receive(request.Body());
    return Replies();
  }

  RemoteQuery OwnQuery() const { return {.view = {remote->file, 1}, .loopback = true}; }

  static std::string IdIs(char comparison, const std::string& text) {
    return "F\1\0\1\0\0\0"s + comparison + '"' + text + '"';
  }

  ProgramBuilder program;
  std::optional<test::Records> served;
  std::optional<test::Records> remote;
  RemoteFileMessage request{.code = RemoteCode::Page,
                            .address = {.file = 1, .sharedCode = kSharedCode, .view = 1},
                            .openCounter = 1,
                            .result = RemoteFileMessage::kProtocolMark};

 private:
  std::optional<test::DeclaredFiles> declared_;
  std::vector<std::string> posted_;
};

TEST_F(Service, ALongPageComesInSeveralRepliesAndNothingIsSentTwiceUnlessAskedFor) {
  Declare(1000, 12);
  EXPECT_THAT(Ask({.first = 1, .count = 10}),
              ElementsAre("1:abc:0", "4:def:0", "7:ghi:0", "10:j:2"));
  EXPECT_THAT(Ask({.first = 11, .count = 10}), ElementsAre("11:kl:1"));
  EXPECT_THAT(Ask({.first = 1, .count = 2}), IsEmpty());
  ++request.openCounter;
  EXPECT_THAT(Ask({.first = 1, .count = 2}), ElementsAre("1::1"));
  ++request.openCounter;
  request.selection.options = RemoteSelection::kSendAgain;
  EXPECT_THAT(Ask({.first = 3, .count = 2}), ElementsAre("3:cd:2"));
}

TEST_F(Service, APageGoesOnThoughItsFirstRecordHasBeenDeleted) {
  Declare(2, 6);
  Ask({.first = 1, .count = 2});
  served->MoveTo("c");
  served->Delete();
  EXPECT_THAT(Ask({.first = 3, .count = 2}), ElementsAre("3:de:2"));
}

TEST_F(Service, ARecordThatFitsNoReplyEndsTheFile) {
  Declare(3781, 1);
  EXPECT_THAT(Ask({.first = 1, .count = 1}), ElementsAre("1::1"));
}

TEST_F(Service, BadRequestsAreRefusedOrDropped) {
  Declare(2, 3);
  request.data = "\xFF\xFF";
  Receive(request.Body());
  Receive(request.Body().substr(0, 100));
  EXPECT_THAT(Replies(), IsEmpty());

  for (const auto& spoil : std::initializer_list<void (*)(RemoteFileMessage&)>{
           [](auto& m) { m.result = 111; }, [](auto& m) { m.address.sharedCode = 99; },
           [](auto& m) { m.address.view = 9; }, [](auto& m) { m.address.view = kGroupBase; }}) {
    const RemoteFileMessage good = request;
    spoil(request);
    EXPECT_THAT(Ask({.first = 1, .count = 1}), ElementsAre("refused"));
    request = good;
  }
}

TEST_F(Service, FiltersCombineTheirConditionsAndMalformedOnesPassNothing) {
  Declare(2, 0);
  const std::string neutral = "F\0\0\0\0\0\0=\"0\""s;
  const std::pair<std::string, std::string> cases[] = {
      {"", "abc"},
      {neutral + neutral + "Y", "abc"},
      {IdIs('}', "b") + IdIs('{', "b") + "X", "ac"},
      {neutral + IdIs('#', "b") + "X", "ac"},
      {IdIs('<', "b") + IdIs('>', "b") + "O", "ac"},
      {IdIs('=', "a") + "O", ""},
      {IdIs('=', "a\"%"), ""},
      {"F\1\0\1\0\0\0=\"%"s, ""},
  };
  for (const auto& [program, expected] : cases) {
    const RecordFilter filter(served->file, program);
    std::string passed;
    for (const std::string record : {"a.", "b.", "c."}) {
      if (filter.Passes(record)) passed += record.front();
    }
    EXPECT_EQ(passed, expected) << program;
  }
}

TEST_F(Service, ARecordBlockKeepsTwoScreensAhead) {
  Declare(2, 26);
  RF_Set_Visible_Rows([](FileNumber, ViewNumber) { return 3; });
  RF_Set_Relay_Block("PU");
  RF_Set_Paging(false);
  remote->Open();
  // Its first open went to a server, and there is none.
  const auto window = RF_Find_Request({remote->file, 1});
  window->loopback = true;
  RF_Send_Open_For(*window);
  RF_Set_Paging(true);
  EXPECT_THAT(Exchange(), ElementsAre("1+6"));
  EXPECT_EQ(Current_Or_Count(remote->file, 1, false), 26u);

  remote->Read(ReadMode::First);
  EXPECT_THAT(Exchange(), ElementsAre("7+6"));
  EXPECT_EQ(remote->Field(), "a");
  remote->Read(ReadMode::Numbered, 5);
  EXPECT_THAT(Exchange(), IsEmpty());
  remote->Read(ReadMode::Next);
  EXPECT_THAT(Exchange(), ElementsAre("13+6"));
}

TEST_F(Service, ACursorAsksForTheRestOfAReplyThatRanOutOfTime) {
  Declare(2, 20);
  const HurriedClock clock;
  Clock_Reset();
  RemoteQuery query = OwnQuery();
  query.recordsWanted = 18;
  RemoteCursor::Open(query);
  EXPECT_THAT(Exchange(), ElementsAre("1+18", "6+13", "11+8", "16+3"));
  EXPECT_EQ(remote->All().size(), 18u);
}

TEST_F(Service, RepliesToAnEarlierQueryAreDropped) {
  Declare(2, 3);
  RemoteCursor::Open(OwnQuery());
  RemoteQuery second = OwnQuery();
  second.filter = IdIs('=', "b");
  RemoteCursor::Open(second);
  Exchange();
  EXPECT_THAT(remote->All(), ElementsAre("b"));
}

}  // namespace
}  // namespace kiv::builder
