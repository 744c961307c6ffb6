// What statements and built-in functions ask of a control, which they name by its label. Errors are
// answered, not raised: UnknownLabel when no shown control has that label. GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kiv/toolkit/geometry.h"
#include "kiv/toolkit/message.h"
#include "kiv/window_services/window_services.h"

namespace kiv {

// The focus moves once the running procedure has let the form see its messages.
RuntimeError Control_Focus_By_Label(int32_t label);
RuntimeError Control_Set_Style(int32_t label, std::string_view style);

// Answers the low 16 bits of the control's answer, or the number of UnknownLabel; but 0 for a
// refresh or a verification of a label that is not there. A control is refreshed at once at most
// twice in quick succession: further requests become one, which is served from the queue.
int Control_Send_Guarded(int32_t label, Message& message);
int Control_Send_Guarded(int32_t label, uint32_t number, int64_t wParam = 0, int64_t lParam = 0);

// To every control of the label, shown or not.
void Control_Broadcast(int32_t label, uint32_t number, int64_t wParam = 0, int64_t lParam = 0);

// The wParam of VWM_QUERY_SELECTED, and what the control leaves in the query.
inline constexpr int kQuerySelectionSource = 1;  // the file and the view of its records
inline constexpr int kQueryFirstSelected = 2;    // a record's number
inline constexpr int kQueryNextSelected = 3;     // that of the one after the record given
inline constexpr int kQuerySelectedCount = 4;

// RecordNotFound, with the outputs left alone, when the control has nothing to give.
RuntimeError Control_First_Selected(int32_t label, FileNumber& file, ViewNumber& view);
RuntimeError Control_Query_Selected(int32_t label, int code, int32_t& value);

// In pixels, where -1 keeps what it has. Answers as Control_Send_Guarded.
int Control_Set_Position_Size(int32_t label, Point position, Size size);

// Of the focus window, or none when it does not know.
std::optional<Point> Last_Click_Position();

// 0 when there is no such window.
int64_t Send_Window_Message(WindowTarget target, Message& message);

}  // namespace kiv
