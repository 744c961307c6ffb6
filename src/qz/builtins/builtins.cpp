#include "qz/builtins/builtins.h"

namespace kiv {

void Install_Builtins() {
  Install_Text_Builtins();
  Install_Token_Builtins();
  Install_Dated_Identifier_Builtins();
  Install_Date_Builtins();
  Install_Clock_Builtins();
  Install_Number_Builtins();
  Install_Byte_Builtins();
  Install_Array_Builtins();
  Install_Cipher_Builtins();
  Install_List_Builtins();
  Install_Message_Text_Builtins();
  Install_File_Builtins();
  Install_Data_File_Builtins();
  Install_Record_Builtins();
  Install_Aggregate_Builtins();
  Install_Transfer_Builtins();
  Install_Calculations();
  Install_Xml_Builtins();
  Install_Process_Builtins();
  Install_Detail_Builtins();
  Install_Remote_Log_Builtins();
}

}  // namespace kiv
