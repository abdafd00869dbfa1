// Answers one page call through WebKit's script-message reply, exactly once, on the UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/gobject_ptr.h"
#include "shell/shell.h"

namespace pomizell::shell::gtk {

class GtkResponder final : public Responder {
 public:
  GtkResponder(WebKitScriptMessageReply* reply, JSCContext* context);
  ~GtkResponder() override;

  void resolve(const Json& value) override;
  void resolve_ordered(const nlohmann::ordered_json& value) override;
  void reject(const std::string& text) override;

 private:
  void deliver(std::optional<std::string> value_json, std::string error);

  // Released on the UI thread only.
  std::shared_ptr<WebKitScriptMessageReply> reply_;
  GObjectPtr<JSCContext> context_;
  std::atomic<bool> answered_{false};
};

}  // namespace pomizell::shell::gtk
