#include <gmock/gmock.h>

#include "qz/builtins/system_info/system_information.h"

namespace kiv {
namespace {

// A request for the section alone says it in words of its own; one among all says it as the rest.
TEST(SectionTexts, TwoSectionsAskedAloneHaveTheirOwnWords) {
  const SysInfoSection system{"systeminformation", "si", "system information", {}};
  const SysInfoSection time{"datetime", "dt", "date time", {}};
  const SysInfoSection memory{"memory", "mem", "memory", {}};
  const std::tuple<const SysInfoSection&, bool, std::string_view> cases[] = {
      {system, true, "It is possible that some sub-id of system informacion id has ererors."},
      {system, false, "It is possible that some sub-id of system information id has errors."},
      {time, true, "It is possible that some sub-id of datetime id has errors."},
      {time, false, "It is possible that some sub-id of date time id has errors."},
      {memory, true, "It is possible that some sub-id of memory id has errors."},
  };
  for (const auto& [section, alone, text] : cases) {
    EXPECT_EQ(Partial_Section_Text(section, alone), text) << section.id << ' ' << alone;
  }
}

}  // namespace
}  // namespace kiv
