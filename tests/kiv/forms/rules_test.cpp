// The rules that need no window.
#include <gmock/gmock.h>

#include "kiv/forms/captions.h"
#include "kiv/forms/coordinates.h"
#include "kiv/forms/placement.h"
#include "platform/bytes.h"
#include "platform/settings_store.h"
#include "qz/interpreter/registry_settings.h"
#include "qz/program/object_attr.h"

namespace kiv {
namespace {

// All cases use cells of 8 pixels and an extent of 400. Codes from 1 count cells, 5011 is 10
// pixels, and 10004 gives 16 pixels on X but 8 on Y. For sizes, the third number is the origin to
// subtract: 2503 lies 3 cells from the far edge, so 400 - 24 - 16 = 360, and 7600 lies 100 pixels
// from it, so 400 - 100 - 10 = 290.
TEST(Coordinates, ConvertEveryRangeOfCodes) {
  constexpr auto kPosition = CoordKind::Position;
  constexpr auto kSize = CoordKind::Size;
  // The percentage replaces the code: column 1 with 50 percent of 400 gives 200.
  const ObjectAttr halfway{.placeFlags = kColumnInPercent, .columnPercent = 50};
  const struct {
    Axis axis;
    Coordinate coordinate;
    int pixels;
    RelativeFlags flags;
  } kCases[] = {
      {Axis::X, {kPosition, 1}, 0, 0},          {Axis::X, {kPosition, 11}, 80, 0},
      {Axis::X, {kPosition, 0}, 392, 0x01},     {Axis::X, {kPosition, 2501}, 0, 0},
      {Axis::X, {kPosition, 2502}, 392, 0x01},  {Axis::X, {kSize, 2503, 16}, 360, 0x14},
      {Axis::X, {kSize, 2503, 0}, 376, 0x14},   {Axis::X, {kPosition, 5011}, 10, 0},
      {Axis::X, {kSize, 7600, 10}, 290, 0x14},  {Axis::X, {kPosition, 10004}, 16, 0},
      {Axis::Y, {kPosition, 10004}, 8, 0},      {Axis::Y, {kPosition, 20010}, 380, 0x02},
      {Axis::Y, {kSize, 2501, 100}, 292, 0x28}, {Axis::X, {kPosition, 1, 0, &halfway}, 200, 0x01},
  };
  for (const auto& entry : kCases) {
    const ConvertedCoord result = Convert_Coordinate(entry.coordinate, {entry.axis, 8, 400});
    EXPECT_EQ(result.pixels, entry.pixels) << entry.coordinate.code;
    EXPECT_EQ(result.flags, entry.flags) << entry.coordinate.code;
  }
}

// Both numbers count from 1, so 3 inside 10 is 10 + 3 - 1 = 12, and in pixels 5003 inside 5010 is
// 5012. From the far edge the sum turns round: 5010 inside 7600 is 7591. A pixel value inside a
// cell base stays as it is.
TEST(Coordinates, ComposeWithTheirContainers) {
  const struct {
    EncodedCoord base, value, composed;
  } kCases[] = {{10, 3, 12},      {10, 2503, 2504},   {2510, 3, 0},
                {10, 5003, 5003}, {5010, 5003, 5012}, {7600, 5010, 7591}};
  for (const auto& entry : kCases)
    EXPECT_EQ(Compose_Coord(entry.base, entry.value, false), entry.composed);
  // With the last argument set, the base is ignored.
  EXPECT_EQ(Compose_Coord(10, 3, true), 3);
}

// The first half picks a point on the anchor and the second says which way the window extends from
// it. For a 40 by 20 window, N-N starts from the top middle, (200, 100), and goes up to (180, 80).
// An unknown first half counts as the point (0, 0), while a missing half leaves the window where
// it was.
TEST(Placement, FollowsTheCompass) {
  const Rect anchor{100, 100, 300, 200};
  const Rect window{7, 7, 47, 27};
  const std::pair<const char*, Point> kCases[] = {
      {"SO-SE", {100, 200}}, {"C-C", {180, 140}}, {"N-N", {180, 80}},
      {"E-E", {300, 140}},   {"NO-NO", {60, 80}}, {"X-SE", {0, 0}},
      {"N-", {7, 7}},        {" -S", {7, 7}},     {"N", {7, 7}},
  };
  for (const auto& [compass, corner] : kCases) {
    EXPECT_EQ(Place_By_Compass(anchor, window, compass), Rect::At(corner, window.Extent()))
        << compass;
  }
}

// The size is kept in both cases. A window partly on the monitor is pushed back to the monitor's
// own edge, 0, while one wholly outside goes to the corner of the work area, which starts at 30.
TEST(Placement, ComesBackIntoView) {
  const Monitor monitor{{0, 0, 1000, 800}, {0, 30, 1000, 800}, true};
  EXPECT_EQ(Fit_To_Monitor({10, -20, 110, 80}, monitor), (Rect{10, 0, 110, 100}));
  EXPECT_EQ(Fit_To_Monitor({3000, 50, 3100, 150}, monitor), (Rect{0, 30, 100, 130}));
}

// Fixes the byte offsets, because a record written in another layout could not be read back. A
// place record is a 44-byte placement, which starts with its own length, followed by the two grid
// numbers: 52 bytes in all.
TEST(Placement, RecordsKeepTheirLayout) {
  const WindowPlacement placement{.show = ShowCommand::Maximized, .normal = {1, 2, 30, 40}};
  const std::string info = Encode_Place_Info({placement, {5, 6}});
  ASSERT_EQ(info.size(), 52u);
  for (auto [offset, value] : {std::pair{0, 44}, {8, 3}, {28, 1}, {40, 40}, {44, 5}, {48, 6}}) {
    EXPECT_EQ(ByteReader(info).Seek(offset).I32(), value);
  }
  EXPECT_EQ(Decode_Place_Info(info)->placement, placement);
  // A record cut short gives no result instead of a partly filled one.
  EXPECT_FALSE(Decode_Place_Info(info.substr(0, 40)));

  const WindowState state{
      placement.normal,      FormMode::Modify, true,  true, EndResult::Accepted, 9, true,
      SizingMode::Resizable, placement,        {5, 6}};
  const std::string bytes = Encode_Window_State(state);
  ASSERT_EQ(bytes.size(), WindowState::kEncodedSize);
  // The placement sits at offset 40 here, so its show command moves from 8 to 48. The grid numbers
  // are in the opposite order from the place record: 6 at 100 and 5 at 104.
  for (auto [offset, value] :
       {std::pair{16, 0x10002}, {24, 2}, {28, 9}, {36, 2}, {48, 3}, {100, 6}, {104, 5}}) {
    EXPECT_EQ(ByteReader(bytes).Seek(offset).I32(), value);
  }
  EXPECT_EQ(Decode_Window_State(bytes), state);
}

// A doubled ampersand stands for a plain one, so the mnemonic of the third text is the c after the
// single ampersand, returned as a capital. An ampersand at the very end marks nothing and gives 0.
TEST(Captions, MarkOneMnemonic) {
  EXPECT_EQ(Strip_Mnemonic("&&Co"), "&Co");
  EXPECT_EQ(Escape_Ampersands("a&b&"), "a&&b&&");
  EXPECT_EQ(Mnemonic_Of("P&&G a&ctual"), 'C');
  EXPECT_EQ(Mnemonic_Of("fin&"), 0);
}

TEST(RegisteredTexts, LiveUnderTheKeyThatTheirNameTypeGives) {
  // Must come first, as the keys below are built from this name.
  Set_Application_Name("mesa");
  const std::string application = settings::User_Key("Software\\Corvane\\mesa");
  const struct {
    RegistryName type;
    const char* name;
    std::string key;
    const char* value;
  } kCases[] = {
      {RegistryName::PlainValue, "a", application + "\\_values_", "a"},
      {RegistryName::ApplicationKey, "b\\c", application + "\\b\\c", ""},
      {RegistryName::ApplicationValue, "d\\e", application + "\\d", "e"},
      {RegistryName::RootedKey, "HKEY_USERS\\f\\g", "HKEY_USERS\\f\\g", ""},
      {RegistryName::RootedValue, "OTRA\\h\\i", settings::User_Key("h"), "i"},
  };
  for (const auto& entry : kCases) {
    ASSERT_EQ(Save_Registry_Text(entry.name, "Sí", entry.type), RuntimeError::None);
    // The stored data carries an S in front of the text and a zero byte behind it, and loading
    // takes both off again. After a delete the text reads as empty.
    EXPECT_EQ(settings::Read(entry.key, entry.value).value().data, std::string("SSí") + '\0');
    EXPECT_EQ(Load_Registry_Text(entry.name, entry.type), "Sí");
    EXPECT_EQ(Registry_Delete_Value(entry.name, entry.type), RuntimeError::None);
    EXPECT_EQ(Load_Registry_Text(entry.name, entry.type), "");
  }

  settings::Write(application + "\\_values_", {"ajeno", settings::Type::Text, "texto"});
  // An empty name would mean the application's key itself. The call is refused, and the value
  // written beneath it is still there. That value was stored without the leading S and is read
  // back whole.
  EXPECT_EQ(Registry_Delete_Value("", RegistryName::ApplicationKey),
            RuntimeError::SettingNotWritten);
  EXPECT_EQ(Load_Registry_Text("ajeno", RegistryName::PlainValue), "texto");

  Registry_Write_Placement("_común", "xy");
  // A placement saved under this name is not remembered: reading it gives nothing.
  EXPECT_EQ(Registry_Read_Placement("_común"), std::nullopt);
}

}  // namespace
}  // namespace kiv
