#include "db/tables/table_network.h"

namespace kiv {
namespace {

struct Outside {
  TableNetwork* network = nullptr;
  TableEventLog log;
};

Outside outside;

}  // namespace

void Set_Table_Network(TableNetwork* network) { outside.network = network; }
TableNetwork* Table_Network() { return outside.network; }

void Set_Table_Event_Log(TableEventLog log) { outside.log = std::move(log); }

bool Has_Table_Event_Log() { return static_cast<bool>(outside.log); }

void Send_Remote_Log_Event(const TableEvent& event, char mark, int code) {
  if (outside.log) outside.log(event, mark, code);
}

}  // namespace kiv
