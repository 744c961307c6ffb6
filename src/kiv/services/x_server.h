// For what Qt has no word for, and has to be asked of the X server.
#pragma once

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace kiv {

// Qt's connection; null before the toolkit starts, and on a screen that is not a server's.
inline xcb_connection_t* X_Connection() {
  const auto* x11 =
      qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

template <typename Reply>
auto Own_Reply(Reply* reply) {
  return std::unique_ptr<Reply, void (*)(void*)>(reply, std::free);
}

}  // namespace kiv
