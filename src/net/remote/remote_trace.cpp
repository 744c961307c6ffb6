/*
 * Turns remote-file messages and pages into log lines of labelled values. Trace_Remote writes when
 * the Remote detail flag is wanted, Log_Remote writes regardless, and both hand their title and
 * values to Write_Line. Trace_Remote_Page begins no line of its own, so a titled call has to come
 * before it.
 */
#include "net/remote/remote_trace.h"

#include "net/transport/node_code.h"
#include "platform/code_page.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

void Write_Line(std::string_view title, TracedValues values) {
  if (!title.empty()) Log_Begin_Line(From_Utf8(title));
  for (const TracedValue& value : values) {
    // Titles and labels are converted from UTF-8, while the value's text is handed over
    // unconverted.
    const std::string label = From_Utf8(value.label);
    Log_Append({LogItem::Bracketed(label), LogItem::Outside(value.text)});
  }
}

}  // namespace

// A zero byte in the code's text becomes '?', so the shown code keeps its length.
std::string Traced_Code(NodeCode code) { return Replace_Char_All(Node_Code_Text(code), 0, '?'); }

void Trace_Remote(std::string_view title, TracedValues values) {
  if (Log_Wants(LogDetailFlags::Remote)) Write_Line(title, values);
}

void Trace_Remote_Message(std::string_view title, const RemoteFileMessage& message) {
  const RemoteAddress& address = message.address;
  Trace_Remote(title, {{"~usuario:", Traced_Code(address.user)},
                       {"~sucursal:", Traced_Code(address.branch)},
                       {"~codigo mensaje:", static_cast<int>(message.code)},
                       {"~codigo compartido:", address.sharedCode},
                       {"~codigo archivo :", address.file},
                       {"~codigo registro:", address.view},
                       {"~contador apertura:", message.openCounter}});
}

void Trace_Remote_Page(const RemotePageData& page) {
  Trace_Remote({}, {{"~primer registro:", page.first},
                    {"~número de registros:", page.count},
                    {"~buffer de seleccion:", page.filter},
                    {"~grupo virtual de seleccion:", page.startValue},
                    {"~grupo 2 virtual de seleccion:", page.boundValue}});
}

void Log_Remote(std::string_view title, TracedValues values) {
  // Lives until the function returns, so the forcing covers the whole of Write_Line.
  const ForcedLogSection forced;
  Write_Line(title, values);
}

void Trace_Malformed(std::string_view what) { Trace("Malformed remote-file {} dropped", what); }

}  // namespace kiv
