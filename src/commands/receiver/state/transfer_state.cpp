/*
 * Sends a page event through the transfer state's handle, or nothing without one; exceptions from
 * the emission are swallowed.
 */
#include "commands/receiver/state/transfer_state.h"

namespace kestrova::receiver {

void emit_event(const TransferState& transfer, std::string_view name, const nlohmann::json& payload) {
  if (!transfer.app) return;
  try {
    transfer.app->emit(name, payload);
  } catch (...) {
  }
}

}  // namespace kestrova::receiver
