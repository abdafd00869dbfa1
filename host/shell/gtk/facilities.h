// The shell's own facility commands ("shell:<facility>/<command>") that pages may call.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "config/permissions.h"
#include "shell/shell.h"

namespace pomizell::shell::gtk {

class GtkShellApp;
class GtkShellWindow;

struct FacilityCall {
  GtkShellWindow& window;
  const Json& args;
  const config::Admission& admission;
  std::shared_ptr<Responder> responder;
};

class Facilities {
 public:
  explicit Facilities(GtkShellApp& app);

  // Runs an admitted facility command on the UI thread; false when no facility answers it.
  bool dispatch(const std::string& command, FacilityCall call);

 private:
  using Handler = std::function<void(FacilityCall&)>;
  void add(const std::string& command, Handler handler);
  void add_window_commands();
  void add_app_commands();
  void add_event_commands();
  void add_opener_commands();
  void add_autostart_commands();
  void add_process_commands();
  void add_secret_commands();

  GtkShellApp& app_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace pomizell::shell::gtk
