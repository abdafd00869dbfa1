/*
 * Gathers callers that want the server's capabilities behind one question and hands the single
 * reply, list or error, to all of them.
 */
#include "shell/gtk/notification_capabilities.h"

#include <algorithm>
#include <utility>

namespace pomizell::shell::gtk {
namespace {

Capabilities names_in(GVariant* values) {
  Capabilities names;
  GVariantIter* raw_iter = nullptr;
  const char* name = nullptr;
  // The iterator is allocated here and freed by iter; "&s" only lends each string, so the list
  // stores copies.
  g_variant_get(values, "(as)", &raw_iter);
  GVariantIterPtr iter(raw_iter);
  while (g_variant_iter_next(iter.get(), "&s", &name)) names.emplace_back(name);
  return names;
}

}  // namespace

bool has_capability(const Capabilities& capabilities, std::string_view name) {
  return std::find(capabilities.begin(), capabilities.end(), name) != capabilities.end();
}

bool NotificationCapabilities::wait(Answer answer) {
  waiting_.push_back(std::move(answer));
  // The first waiter gets true and must send the question; a second one gets false and shares its
  // reply.
  return waiting_.size() == 1;
}

void NotificationCapabilities::answered(const ServerReply& reply, const std::string& owner) {
  Result<Capabilities> answer = fail(error_text(reply.error.get()));
  if (reply.values) {
    Capabilities names = names_in(reply.values.get());
    if (reply.sender == owner) known_ = names;
    answer = std::move(names);
  }
  // Emptied before the calls, so a waiter that calls wait again starts a new question and does not
  // change the list being walked.
  auto waiting = std::exchange(waiting_, {});
  for (auto& waiter : waiting) waiter(answer);
}

}  // namespace pomizell::shell::gtk
