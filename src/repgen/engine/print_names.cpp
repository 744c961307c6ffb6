/*
 * Two constant tables pair English names with integer codes, one for print modes and one for paper
 * sizes. The accessors hand the tables out as read-only spans for listing, and Print_Code searches
 * those same spans to turn a name into its code. Nothing here changes at run time, so calls may
 * come in any order.
 */
#include "repgen/engine/print_names.h"

namespace kiv::repgen {
namespace {

// The codes equal the values of PrintMode in printing.h, so a code can be cast straight to that
// type; change both together.
constexpr PrintName kModes[] = {
    {"Default", 0}, {"Split big pages", 1}, {"Join small pages", 2}, {"Scale", 3}};

// An entry's position is not its code. The numbers run without a gap up to 47 and then jump:
// "Letter Extra" stands at index 48 but has code 50. Look papers up by the code field, never by
// index.
constexpr PrintName kPapers[] = {
    {"Default", 0},
    {"Letter", 1},
    {"Letter Small", 2},
    {"Tabloid", 3},
    {"Ledger", 4},
    {"Legal", 5},
    {"Statement", 6},
    {"Executive", 7},
    {"A3", 8},
    {"A4", 9},
    {"A4 Small", 10},
    {"A5", 11},
    {"B4 (JIS)", 12},
    {"B5 (JIS)", 13},
    {"Folio", 14},
    {"Quarto", 15},
    {"10x14", 16},
    {"11x17", 17},
    {"Note", 18},
    {"Envelope #9", 19},
    {"Envelope #10", 20},
    {"Envelope #11", 21},
    {"Envelope #12", 22},
    {"Envelope #14", 23},
    {"C size sheet", 24},
    {"D size sheet", 25},
    {"E size sheet", 26},
    {"Envelope DL", 27},
    {"Envelope C5", 28},
    {"Envelope C3", 29},
    {"Envelope C4", 30},
    {"Envelope C6", 31},
    {"Envelope C65", 32},
    {"Envelope B4", 33},
    {"Envelope B5", 34},
    {"Envelope B6", 35},
    {"Envelope", 36},
    {"Envelope Monarch", 37},
    {"6 3/4 Envelope", 38},
    {"US Std Fanfold", 39},
    {"German Std Fanfold", 40},
    {"German Legal Fanfold", 41},
    {"B4 (ISO)", 42},
    {"Japanese Postcard", 43},
    {"9x11", 44},
    {"10x11", 45},
    {"15x11", 46},
    {"Envelope Invite", 47},
    {"Letter Extra", 50},
    {"Legal Extra", 51},
    {"A4 Extra", 53},
    {"Letter Transverse", 54},
    {"A4 Transverse", 55},
    {"Letter Extra Transverse", 56},
    {"Super A", 57},
    {"Super B", 58},
    {"Letter Plus", 59},
    {"A4 Plus", 60},
    {"A5 Transverse", 61},
    {"B5 (JIS) Transverse", 62},
    {"A3 Extra", 63},
    {"A5 Extra", 64},
    {"B5 (ISO) Extra", 65},
    {"A2", 66},
    {"A3 Transverse", 67},
    {"A3 Extra Transverse", 68},
    {"Japanese Double Postcard", 69},
    {"A6", 70},
    {"Japanese Envelope Kaku #2", 71},
    {"Japanese Envelope Kaku #3", 72},
    {"Japanese Envelope Chou #3", 73},
    {"Japanese Envelope Chou #4", 74},
    {"Letter Rotated", 75},
    {"A3 Rotated", 76},
    {"A4 Rotated", 77},
    {"A5 Rotated", 78},
    {"B4 (JIS) Rotated", 79},
    {"B5 (JIS) Rotated", 80},
    {"Japanese Postcard Rotated", 81},
    {"Double Japan Postcard Rotated", 82},
    {"A6 Rotated", 83},
    {"Japan Envelope Kaku #2 Rotated", 84},
    {"Japan Envelope Kaku #3 Rotated", 85},
    {"Japan Envelope Chou #3 Rotated", 86},
    {"Japan Envelope Chou #4 Rotated", 87},
    {"B6 (JIS)", 88},
    {"B6 (JIS) Rotated", 89},
    {"12x11", 90},
    {"Japan Envelope You #4", 91},
    {"Japan Envelope You #4 Rotated", 92},
    {"PRC Envelope #1", 96},
    {"PRC Envelope #3", 98},
    {"PRC Envelope #4", 99},
    {"PRC Envelope #5", 100},
    {"PRC Envelope #6", 101},
    {"PRC Envelope #7", 102},
    {"PRC Envelope #8", 103},
    {"PRC Envelope #9", 104},
    {"PRC Envelope #10", 105},
    {"PRC Envelope #1 Rotated", 109},
    {"PRC Envelope #3 Rotated", 111},
    {"PRC Envelope #4 Rotated", 112},
    {"PRC Envelope #5 Rotated", 113},
    {"PRC Envelope #6 Rotated", 114},
    {"PRC Envelope #7 Rotated", 115},
    {"PRC Envelope #8 Rotated", 116},
    {"PRC Envelope #9 Rotated", 117},
    {"PRC Envelope #10 Rotated", 118},
};

}  // namespace

// Both spans view static arrays, so they stay valid for the whole run and callers need not copy
// them.
std::span<const PrintName> Print_Mode_Names() { return kModes; }
std::span<const PrintName> Paper_Names() { return kPapers; }

// The comparison is exact, case included: "A4" gives 9, while "a4" matches nothing and gives 0.
// "Default" stands in both tables with code 0, so the order of the tables does not matter for it.
// A caller cannot tell "Default" from an unknown name by the result.
int Print_Code(std::string_view name) {
  for (const std::span<const PrintName> table : {Print_Mode_Names(), Paper_Names()}) {
    for (const PrintName& entry : table) {
      if (entry.name == name) return entry.code;
    }
  }
  return 0;
}

}  // namespace kiv::repgen
