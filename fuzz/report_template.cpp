// A template and, after the first zero byte, the data file that all its queries read.
#include "kiv/notices/notices.h"
#include "repgen/engine/exports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv::repgen;
  kiv::notices::Start_Without_Windows();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view text = input.substr(0, input.find('\0'));
  const ReportSources sources{
      .dataFile = [&](const std::string&) { return std::string(input.substr(text.size())); },
      .picture = [](const View&) { return QImage(); }};
  // Bytes that are no template become a view's text, so that the readers behind it are reached.
  const std::string framed =
      R"(<TfrxReport><TfrxDataPage><TfrxADOQuery Name="d"/></TfrxDataPage><TfrxReportPage>)"
      R"(<TfrxMasterData DataSet="d"><TfrxMemoView Text=')" +
      std::string(text) + "'/></TfrxMasterData></TfrxReportPage></TfrxReport>";
  try {
    const ReportTemplate design(text.starts_with('<') ? text : framed);
    CollectedErrors errors;
    const Pages pages = Prepare_Pages(design, sources, errors);
    IfrxBuiltinExports::Text(pages);
    IfrxBuiltinExports::Xls(pages);
  } catch (const EngineError&) {
  }
  return 0;
}
