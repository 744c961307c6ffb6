#include "repgen/template_writer.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/bytes.h"
#include "repgen/parameters.h"

namespace kiv::repgen {
namespace {

// In columns.
constexpr int kPortraitWidth = 100;
constexpr int kLandscapeWidth = 144;

constexpr int64_t kRowHeight = 38;
constexpr int64_t kViewHeight = 18;
constexpr int64_t kGapBetweenBands = 22;

int64_t Column_Units(int64_t columns) {
  return static_cast<int64_t>(static_cast<double>(columns) * 7.55);
}

struct BandPlan {
  FieldList* fields;
  std::string element;
  std::string name;
  std::string key;
  std::string fileSuffix;
  // The data sets come in one order and the bands on the page in another.
  int placeOnPage;

  bool IsData() const { return element == "TfrxMasterData"; }
};

std::vector<BandPlan> Plan_Bands(DescriptionRecord& report) {
  std::vector<BandPlan> bands = {
      {&report.titulo, "TfrxReportTitle", "ReportTitle_Titulo", "titulo", "_T", 0},
      {&report.tituloPagina, "TfrxPageHeader", "PageHeader_TituloPagina", "tituloPagina", "_TP", 1},
      {&report.tituloPaginaPrimero, "TfrxHeader", "Header_TituloPaginaPrimera",
       "tituloPaginaPrimera", "_TPP", 2},
      {&report.pie, "TfrxFooter", "Footer_Pie", "pie", "_P", 5},
      {&report.piePagina, "TfrxPageFooter", "PageFooter_PiePagina", "piePagina", "_PP", 7},
      {&report.piePaginaUltima, "TfrxReportSummary", "ReportSummary_PiePaginaUltima",
       "piePaginaUltima", "_PPU", 6},
      {&report.cuerpo, "TfrxMasterData", "MasterData_Cuerpo", "cuerpo", "_C", 3},
  };
  std::erase_if(bands, [](const BandPlan& band) { return band.fields->empty(); });
  for (size_t i = 0; i < report.bloques.size(); ++i) {
    const std::string number = i == 0 ? "" : std::to_string(i);
    bands.push_back({&report.bloques[i], "TfrxMasterData", "MasterData_Bloque" + number,
                     "bloque" + number, i == 0 ? "_B" : "_B_" + number, 4});
  }
  return bands;
}

std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const bool special = c == '&' || c == '<' || c == '>' || c == '"' || (c > 0 && c < ' ');
    escaped += special ? fmt::format("&#{};", static_cast<int>(c)) : std::string(1, c);
  }
  return escaped;
}

// Each field reaches to the next one on its row, or to the edge. True when the band needs
// landscape.
bool Fit_Field_Widths(FieldList& fields) {
  bool landscape = false;
  bool widened = false;
  int edge = 0;
  for (const DescriptionField& field : fields) {
    if (field.IsBand()) {
      edge = Leading_Integer(field.ancho);
      landscape |= edge > kPortraitWidth;
    } else if (edge < Leading_Integer(field.izquierda)) {
      edge = Leading_Integer(field.izquierda);
      widened = true;
    }
  }
  if (widened) {
    landscape |= edge > kPortraitWidth;
    edge = edge > kPortraitWidth ? kLandscapeWidth : kPortraitWidth;
  }

  int row = 1;
  for (auto field = fields.begin(); field != fields.end(); ++field) {
    if (field->IsBand()) continue;
    const auto next = field + 1;
    const bool rowGoesOn = next != fields.end() && Leading_Integer(next->arriba) == row;
    if (!rowGoesOn) ++row;
    const int64_t end = rowGoesOn ? Leading_Integer(next->izquierda) : edge;
    field->ancho = std::to_string(end - Leading_Integer(field->izquierda));
  }
  return landscape;
}

// Other designers read the list of data sets from here. It is the same for every report.
std::string Property_Data() {
  constexpr uint8_t kList = 1;
  constexpr uint8_t kLongText = 12;
  constexpr uint8_t kEnd = 0;
  ByteWriter out;
  auto begin_list = [&](std::string_view name) -> ByteWriter& {
    return out.U8(name.size()).Bytes(name).U8(kList);
  };
  begin_list("Datasets");
  for (const std::string_view key :
       {"bloque", "bloque1", "cuerpo", "pie", "piePagina", "piePaginaUltima", "titulo",
        "tituloPagina", "tituloPaginaPrimera"}) {
    const std::string item = fmt::format(R"( DataSet="{0}" DataSetName="{0}")", key);
    out.U8(kList).U8(kLongText).U32(item.size()).Bytes(item).U8(kEnd);
  }
  out.U8(kEnd);
  begin_list("Variables").U8(kEnd);
  begin_list("Style").U8(kEnd);

  std::string hex;
  for (const char byte : out.View()) hex += fmt::format("{:02X}", static_cast<uint8_t>(byte));
  return hex;
}

class Fr3TemplateWriter {
 public:
  explicit Fr3TemplateWriter(DescriptionRecord& description)
      : nombre_(description.nombre), bands_(Plan_Bands(description)) {
    for (const BandPlan& band : bands_) landscape_ |= Fit_Field_Widths(*band.fields);
  }

  std::string Write() {
    Write_Line(fmt::format(
        R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport Version="4.6.209" DotMatrixReport="False" )"
        R"(EngineOptions.UseFileCache="True" IniFile="\Software\Fast Reports" )"
        R"(PreviewOptions.Buttons="4095" PreviewOptions.Zoom="1" PrintOptions.Printer="Default" )"
        R"(PrintOptions.PrintOnSheet="0" ReportOptions.CreateDate="40375.4259351389" )"
        R"(ReportOptions.Description.Text="" ReportOptions.LastChange="40375.4260563079" )"
        R"(ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;&#13;&#10;end." PropData="{}">)",
        Property_Data()));
    Write_Data_Page();
    Write_Report_Page();
    Write_Line("</TfrxReport>");
    return text_;
  }

 private:
  void Write_Line(std::string_view line) {
    for (const char c : line) text_ += c == '\n' ? "\r\n" : std::string(1, c);
    text_ += "\r\n";
  }

  void Write_Data_Page() {
    Write_Line(R"(<TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000">)");
    for (const BandPlan& band : bands_) Write_Line("\n" + Band_Query(band) + "\n\n");
    Write_Line("</TfrxDataPage>");
  }

  std::string Band_Query(const BandPlan& band) const {
    return fmt::format(
        R"(<TfrxADOQuery Name="{0}" UserName="{0}" CloseDataSource="True" FieldAliases.Text="" )"
        R"(BCDToCurrency="False" IgnoreDupParams="False" )"
        R"(SQL.Text="SELECT r.*&#13;&#10;FROM&#13;&#10;    {1}{2}.csv r" SQLSchema="" )"
        R"(CommandTimeout="30" LockType="ltReadOnly" PropData=""/>)",
        band.key, Escaped(nombre_), band.fileSuffix);
  }

  void Write_Report_Page() {
    Write_Line(fmt::format(
        R"(<TfrxReportPage Name="Page1" {} PaperSize="9" LeftMargin="5" RightMargin="5" TopMargin="5" )"
        R"(BottomMargin="5" ColumnWidth="0" ColumnPositions.Text="" HGuides.Text="" VGuides.Text="">)",
        landscape_ ? R"(Orientation="poLandscape" PaperWidth="297" PaperHeight="210")"
                   : R"(PaperWidth="210" PaperHeight="297")"));
    std::ranges::stable_sort(bands_, {}, &BandPlan::placeOnPage);
    for (const BandPlan& band : bands_) Write_Band(band);
    Write_Line("</TfrxReportPage>");
  }

  void Write_Band(const BandPlan& band) {
    std::string views;
    int64_t lowest = 0;
    for (const DescriptionField& field : *band.fields) {
      if (field.IsBand()) continue;
      const int64_t top = Leading_Integer(field.arriba) * kRowHeight - kViewHeight;
      const int64_t left = Column_Units(Leading_Integer(field.izquierda));
      lowest = std::max(lowest, top);
      views += (field.IsText() ? Memo_View(field, band.key, left, top)
                               : Picture_View(field, left, top)) +
               '\n';
    }
    Write_Line(Band_Open_Tag(band, lowest + kRowHeight) + '\n');
    Write_Line(views);
    Write_Line(fmt::format("</{}>\n", band.element));
    runningTop_ += lowest + kRowHeight + kGapBetweenBands;
  }

  std::string Band_Open_Tag(const BandPlan& band, int64_t height) const {
    const std::string data = fmt::format(
        R"( ColumnWidth="0" ColumnGap="0" DataSet="{0}" DataSetName="{0}" RowCount="0")", band.key);
    return fmt::format(R"(<{} Name="{}" Height="{}" Left="0" Top="{}" Width="0"{}>)", band.element,
                       band.name, height, runningTop_, band.IsData() ? data : "");
  }

  static std::string Memo_View(const DescriptionField& field, std::string_view key, int64_t left,
                               int64_t top) {
    return fmt::format(
        R"(<TfrxMemoView Name="{0}{1}" Left="{2}" Top="{3}" Width="{4}" Height="18" ShowHint="False" )"
        R"(DataField="{1}" DataSet="{0}" DataSetName="{0}" Font.Charset="1" Font.Color="-16777208" )"
        R"(Font.Height="-11" Font.Name="Arial" Font.Style="0" ParentFont="False" )"
        R"(Text="[{0}.&#34;{1}&#34;]"/>)",
        key, Escaped(field.nombre), left, top, Column_Units(Leading_Integer(field.ancho)));
  }

  static std::string Picture_View(const DescriptionField& field, int64_t left, int64_t top) {
    return fmt::format(R"(<TfrxPictureView Name="{}" Left="{}" Top="{}" Width="50" Height="18" )"
                       R"(ShowHint="False" HightQuality="False"/>)",
                       Escaped(field.nombre), left, top);
  }

  std::string nombre_;
  std::vector<BandPlan> bands_;
  bool landscape_ = false;
  int64_t runningTop_ = 0;
  std::string text_;
};

}  // namespace

std::string Write_Fr3_Template(DescriptionRecord description) {
  return Fr3TemplateWriter(description).Write();
}

}  // namespace kiv::repgen
