/*
 * Sends a page event through the inner state's handle; without a handle nothing is sent, and a
 * thrown exception is swallowed.
 */
#include "commands/receiver/state/receiver_inner.h"

namespace kestrova::receiver {

void emit_event(const ReceiverInner& inner, std::string_view name, const nlohmann::json& payload) {
  if (!inner.app) return;
  try {
    inner.app->emit(name, payload);
  } catch (...) {
  }
}

}  // namespace kestrova::receiver
