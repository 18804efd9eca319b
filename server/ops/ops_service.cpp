/*
 * Answers two GET endpoints, a health check with a fixed body and the metrics rendered anew for
 * each request; the metrics handler captures the service, which must therefore outlive the routes
 * it adds.
 */
#include "server/ops/ops_service.h"

namespace server {
namespace {

HttpResponse methodNotAllowed() {
    return {405, "text/plain", "only GET\n"};
}

} // namespace

void OpsService::addRoutes(HttpRoutes& routes) {
    routes.add("/healthz", [](const HttpRequest& request, const HttpResponder& respond) {
        if (request.method != "GET")
            return respond(methodNotAllowed());
        respond({200, "text/plain", "ok\n"});
    });
    routes.add("/metrics", [this](const HttpRequest& request, const HttpResponder& respond) {
        if (request.method != "GET")
            return respond(methodNotAllowed());
        respond({200, "text/plain; version=0.0.4", metrics_.render()});
    });
}

} // namespace server
