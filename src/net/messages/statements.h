// The groups of handlers in this folder, for Install_Network.
#pragma once

namespace kiv {

void Install_Send_Statements();
void Install_Connection_Statements();
void Install_Transfer_Statements();
void Install_Remote_Statements();
void Install_Network_Builtins();

}  // namespace kiv
