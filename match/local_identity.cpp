/*
 * Looks the identity up in the current App at every call.
 */
#include "match/local_identity.h"

#include "platform/engine/app.h"

LocalIdentity& localIdentity() {
    return engine::App::current().singleton<LocalIdentity>();
}
