/*
 * Opens a link with a ready-encoded ping and a background timeout for its keep-alive, then sends
 * the Hello that names service, user, token and app version.
 */
#include "platform/net/link.h"

namespace net {

void openLink(Link& link, const ConnectSettings& settings, protocol::Service service,
              double backgroundTimeoutSeconds) {
    KeepAlive keepAlive;
    keepAlive.pingFrame = protocol::encode(protocol::ClientMessage{protocol::Ping{}});
    keepAlive.backgroundTimeoutSeconds = backgroundTimeoutSeconds;
    link.open(settings.address, keepAlive);
    link.send(protocol::encode(protocol::ClientMessage{
        protocol::Hello{service, settings.userId, settings.token, settings.appVersion}}));
}

} // namespace net
