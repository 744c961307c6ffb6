// Any bytes as the records of an export queue, carried out on a workbook.
#include "xlauto/qzexcel/xlauto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  const auto driver = xlauto::Create_Excel_Driver();
  driver->CreateSheets("", false);
  for (std::span rest(reinterpret_cast<const char*>(data), size); Is_Published(rest);) {
    const auto record = Decode_Record(rest);
    if (!record) break;
    // Pictures are files of this machine, and a long address may name millions of cells.
    constexpr size_t kLongestAddress = 6;
    if (record->item != XlItem::Picture && record->address.size() <= kLongestAddress) {
      xlauto::Apply_Record(*driver, *record);
    }
    rest = rest.subspan(record->Size());
  }
  return 0;
}
