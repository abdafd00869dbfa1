// The capabilities of the notification server that owns the name, asked once per server, on the
// UI thread. An answer is kept only when the server that gave it owns the name as it comes in; one
// of a server replaced meanwhile is handed to those waiting for it and not kept.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/gtk/notification_server_call.h"

namespace pomizell::shell::gtk {

using Capabilities = std::vector<std::string>;

bool has_capability(const Capabilities& capabilities, std::string_view name);

class NotificationCapabilities {
 public:
  using Answer = std::function<void(Result<Capabilities>)>;

  // What the owner said, when it has been asked since it took the name.
  const Capabilities* known() const { return known_ ? &*known_ : nullptr; }
  // Waits for the answer to the question in flight; true when none is, and it must be asked.
  bool wait(Answer answer);
  // The server's answer to the question: every waiter hears it, also one that asks again.
  void answered(const ServerReply& reply, const std::string& owner);
  // Another server owns the name, or none does: what the last one said no longer holds.
  void forget() { known_.reset(); }

 private:
  std::optional<Capabilities> known_;
  std::vector<Answer> waiting_;
};

}  // namespace pomizell::shell::gtk
