#pragma once

#include <QStringList>
#include <QUrl>

namespace platform
{

/// What the desktop, or the environment, has set as the way to this server, the preferred one first: "direct://" or
/// addresses such as "http://user:password@host:port" and "socks://host:port". Empty when nobody can be asked. May run
/// a proxy script and so take its time: background threads.
QStringList desktopProxies(const QUrl &server);

} // namespace platform
