// The built-in functions that need no window, report or network (docs/functions.md).
#pragma once

namespace kiv {

// All the families below.
void Install_Builtins();

void Install_Text_Builtins();
void Install_Token_Builtins();
void Install_Dated_Identifier_Builtins();
void Install_Date_Builtins();
void Install_Clock_Builtins();
void Install_Number_Builtins();
void Install_Byte_Builtins();
void Install_Array_Builtins();
void Install_Cipher_Builtins();
void Install_List_Builtins();
void Install_Message_Text_Builtins();
void Install_File_Builtins();
void Install_Data_File_Builtins();
void Install_Record_Builtins();
void Install_Aggregate_Builtins();
void Install_Transfer_Builtins();
void Install_Calculations();
void Install_Xml_Builtins();
void Install_Process_Builtins();
void Install_Detail_Builtins();
void Install_Remote_Log_Builtins();

}  // namespace kiv
