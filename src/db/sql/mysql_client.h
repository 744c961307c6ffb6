// The MySQL client library, loaded when it is first needed: a program without SQL runs without it.
#pragma once

#include <mysql.h>

#include "platform/shared_library.h"

namespace kiv {

struct MySqlClient {
  SharedLibrary library;

  decltype(&mysql_affected_rows) affected_rows;
  decltype(&mysql_close) close;
  decltype(&mysql_errno) error_number;
  decltype(&mysql_error) error;
  decltype(&mysql_fetch_lengths) fetch_lengths;
  decltype(&mysql_fetch_row) fetch_row;
  decltype(&mysql_free_result) free_result;
  decltype(&mysql_init) init;
  decltype(&mysql_insert_id) insert_id;
  decltype(&mysql_next_result) next_result;
  decltype(&mysql_num_fields) num_fields;
  decltype(&mysql_options) options;
  decltype(&mysql_ping) ping;
  decltype(&mysql_real_connect) real_connect;
  decltype(&mysql_real_escape_string) real_escape_string;
  decltype(&mysql_real_query) real_query;
  decltype(&mysql_store_result) store_result;
};

// Null when the library, or one of these functions, is missing; the next call tries again. Once
// loaded it stays until the process ends. Any thread may call it.
const MySqlClient* Load_MySQL_Client();

}  // namespace kiv
