// Windows destroyed while their views are busy loading, deciding navigations and reporting load
// changes: the real GTK shell, on a display of its own (run inside the test desktop session). A
// window may be freed only after the emission of its own destroy signal is over, and by then none
// of its handlers may be left on the window or the view.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "config/app_context.h"
#include "icon/default_icon.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"

namespace pomizell::shell::gtk {
namespace {

constexpr int kRounds = 200;
// Every so often a remote page, which gets a web process of its own; the others share the main
// window's.
constexpr int kRemoteEvery = 25;

// What a window's own destroy emission saw of it, from a handler that runs after the shell's.
struct Probe {
  std::weak_ptr<GtkShellWindow> window;
  const void* object = nullptr;
  GtkWidget* widget = nullptr;
  WebKitWebView* view = nullptr;
  bool destroyed = false;
  bool alive_in_emission = false;
  guint handlers_left = 0;
};

guint handlers_with_data(gpointer instance, const void* data) {
  guint count = 0;
  while (gulong id = g_signal_handler_find(instance, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                           const_cast<void*>(data))) {
    ++count;
    g_signal_handler_disconnect(instance, id);  // counted once each
  }
  return count;
}

void on_destroyed(GtkWidget*, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  probe->destroyed = true;
  probe->alive_in_emission = !probe->window.expired();
  probe->handlers_left =
      handlers_with_data(probe->widget, probe->object) +
      handlers_with_data(probe->view, probe->object) +
      handlers_with_data(webkit_web_view_get_user_content_manager(probe->view), probe->object);
}

WindowOptions churn_options(int round) {
  WindowOptions options;
  options.label = "churn-" + std::to_string(round);
  options.title = options.label;
  options.width = 200;
  options.height = 150;
  options.visible = round % 2 == 0;
  options.focused = false;
  if (round % kRemoteEvery == 0) {
    options.page = RemotePage{"https://127.0.0.1:9/pomizell?desktopReply=1"};
    options.on_page_load = [](Window& window) { (void)window.show(); };
  } else {
    options.page = LocalPage{"index.html#sticky/churn" + std::to_string(round)};
  }
  return options;
}

class Churn {
 public:
  explicit Churn(GtkShellApp& app) : app_(app) {}

  void start() { next_round(); }
  const std::vector<std::unique_ptr<Probe>>& probes() const { return probes_; }
  std::string failure;

 private:
  // Builds a window, sends its view somewhere else at once and destroys it a few milliseconds
  // later, without holding it: the app's map has its last reference.
  void next_round() {
    if (round_ == kRounds) {
      // Late signals of the last views, then the end.
      g_timeout_add(
          500,
          [](gpointer data) -> gboolean {
            static_cast<Churn*>(data)->app_.exit(0);
            return G_SOURCE_REMOVE;
          },
          this);
      return;
    }
    auto created = app_.create_window(churn_options(round_));
    if (!created) {
      failure = created.error();
      app_.exit(1);
      return;
    }
    auto window = std::dynamic_pointer_cast<GtkShellWindow>(*created);
    auto probe = std::make_unique<Probe>();
    probe->window = window;
    probe->object = window.get();
    probe->widget = GTK_WIDGET(window->gtk_window());
    probe->view = window->web_view();
    g_signal_connect(probe->widget, "destroy", G_CALLBACK(on_destroyed), probe.get());
    if (round_ % 3 == 0) {
      webkit_web_view_load_uri(probe->view, "pomizell://localhost/index.html#sticky/again");
    }
    probes_.push_back(std::move(probe));
    ++round_;
    g_timeout_add(
        static_cast<guint>(round_ % 7),
        [](gpointer data) -> gboolean {
          auto* churn = static_cast<Churn*>(data);
          gtk_widget_destroy(churn->probes_.back()->widget);
          churn->next_round();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  GtkShellApp& app_;
  int round_ = 0;
  std::vector<std::unique_ptr<Probe>> probes_;
};

TEST(GtkWindowTeardown, AWindowOutlivesItsOwnDestroyAndLeavesNoHandlerBehind) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "needs the test desktop session";
  const auto icon = icon::default_window_icon();
  auto context = config::build_app_context(assets::embedded_asset_table(),
                                           {icon.rgba, icon.width, icon.height});
  ASSERT_TRUE(context) << context.error();

  GtkShellApp app;
  Churn churn(app);
  app.on_started([&churn] { churn.start(); });
  Result<int> ended = app.run(std::move(*context));
  ASSERT_TRUE(ended) << ended.error();
  ASSERT_EQ(*ended, 0) << churn.failure;

  ASSERT_EQ(churn.probes().size(), static_cast<std::size_t>(kRounds));
  for (std::size_t i = 0; i < churn.probes().size(); ++i) {
    const Probe& probe = *churn.probes()[i];
    EXPECT_TRUE(probe.destroyed) << "round " << i;
    EXPECT_TRUE(probe.alive_in_emission) << "round " << i << ": freed inside its own destroy";
    EXPECT_EQ(probe.handlers_left, 0u) << "round " << i;
    EXPECT_TRUE(probe.window.expired()) << "round " << i << ": never let go";
  }
}

}  // namespace
}  // namespace pomizell::shell::gtk
