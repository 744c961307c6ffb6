// The serving side of remote files. Interpreter thread only.
#pragma once

#include "db/record_change.h"
#include "db/record_file.h"
#include "net/remote/remote_message.h"

namespace kiv {

// The file that a request means; null when there is none here.
RecordFile* RF_Find_Served_File(const RemoteAddress& address);

// Answers an open, a page request or a close. An error is for the caller to answer with a failure
// notice; a malformed request is only traced. With `loopback` the replies stay in this program.
RuntimeError RF_Serve_Request(const RemoteFileMessage& message, RecordFile& file, bool loopback);

// Tells the requesters that hold the record, which is still in its view's buffer.
void RF_Notify_Record_Change(RecordChangeOp change, FileNumber file, uint32_t record);

void RF_Free_Served_Requests();

}  // namespace kiv
