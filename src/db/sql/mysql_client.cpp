/*
 * Loads the MariaDB client library at run time and fills a table of its functions, which the SQL
 * code calls instead of linking against it. The table is handed out only when every function was
 * found and the library's own start-up succeeded. It is then shared by the whole process.
 */
#include "db/sql/mysql_client.h"

#include <memory>
#include <mutex>

namespace kiv {
namespace {

std::unique_ptr<MySqlClient> Bind_Client() {
  auto client = std::make_unique<MySqlClient>();
  if (client->library.Load("libmariadb.so.3") != WinError::None) return nullptr;
  const auto bind = [&]<typename Function>(Function*& entry, const char* name) {
    // The type of the entry is taken from the member it fills, so name and member must belong
    // together: the compiler cannot check the string.
    entry = client->library.Find<Function>(name);
    return entry != nullptr;
  };
  decltype(&mysql_server_init) startLibrary = nullptr;
  // The chain stops at the first name that is not found, which leaves the later entries unset.
  // Such a client is dropped here and never reaches a caller.
  const bool complete =
      bind(client->affected_rows, "mysql_affected_rows") && bind(client->close, "mysql_close") &&
      bind(client->error_number, "mysql_errno") && bind(client->error, "mysql_error") &&
      bind(client->fetch_lengths, "mysql_fetch_lengths") &&
      bind(client->fetch_row, "mysql_fetch_row") &&
      bind(client->free_result, "mysql_free_result") && bind(client->init, "mysql_init") &&
      bind(client->insert_id, "mysql_insert_id") &&
      bind(client->next_result, "mysql_next_result") &&
      bind(client->num_fields, "mysql_num_fields") && bind(client->options, "mysql_options") &&
      bind(client->ping, "mysql_ping") && bind(client->real_connect, "mysql_real_connect") &&
      bind(client->real_escape_string, "mysql_real_escape_string") &&
      bind(client->real_query, "mysql_real_query") &&
      bind(client->store_result, "mysql_store_result") && bind(startLibrary, "mysql_server_init");
  // The library's start-up is not thread-safe, so it runs here, under the lock that
  // Load_MySQL_Client holds.
  return complete && startLibrary(0, nullptr, nullptr) == 0 ? std::move(client) : nullptr;
}

}  // namespace

const MySqlClient* Load_MySQL_Client() {
  static std::mutex mutex;
  static const MySqlClient* client = nullptr;  // never unloaded: another thread may be inside it
  const std::lock_guard lock(mutex);
  // Releasing an empty pointer gives null, so a failed load is not remembered as done.
  if (client == nullptr) client = Bind_Client().release();
  return client;
}

}  // namespace kiv
