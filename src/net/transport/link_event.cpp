#include "net/transport/link_event.h"

#include <cerrno>

namespace kiv {
namespace {

struct SocketError {
  int error;
  uint16_t windowsNumber;
};

constexpr uint16_t kConnectionAborted = 10053;

constexpr SocketError kSocketErrors[] = {
    {EACCES, 10013},       {EINVAL, 10022},     {EMFILE, 10024},        {EAGAIN, 10035},
    {ENOTSOCK, 10038},     {EADDRINUSE, 10048}, {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},  {ECONNRESET, 10054},    {ENOBUFS, 10055},
    {ENOMEM, 10055},       {ENOTCONN, 10057},   {EPIPE, 10058},         {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061}, {EHOSTDOWN, 10064},  {EHOSTUNREACH, 10065},
};

}  // namespace

LinkEvent Socket_Error_Event(int error) {
  for (const SocketError& known : kSocketErrors) {
    if (known.error == error) return LinkEvent{known.windowsNumber};
  }
  return LinkEvent{kConnectionAborted};
}

}  // namespace kiv
