// The built-in functions that reach the key file of sealed messages. They need no connection.
#pragma once

namespace kiv {

void Install_Key_File_Builtins();

}  // namespace kiv
