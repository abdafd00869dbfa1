/*
 * Orders the page's calls by chaining futures instead of keeping a queue: each call takes the
 * future its predecessor left in latest_ and leaves its own there. The public methods wrap their
 * work so that it yields JSON, and in_turn starts the thread that waits, works and answers.
 */
#include "shell/gtk/autostart_calls.h"

#include <utility>

#include "common/named_thread.h"
#include "shell/gtk/autostart_entry.h"

namespace pomizell::shell::gtk {
namespace {

constexpr const char* kNotStarted = "로그인할 때 시작하는 설정을 바꾸는 작업을 시작하지 못했어요.";

Result<Json> as_answer(const Status& status) {
  if (!status) return status.failure();
  return Json(nullptr);
}

// `!enabled` asks whether the check failed, not what it found: a successful false is answered as
// JSON false, not as a rejection.
Result<Json> as_answer(const Result<bool>& enabled) {
  if (!enabled) return enabled.failure();
  return Json(*enabled);
}

}  // namespace

AutostartWork autostart_work(const std::string& application_identifier,
                             const std::string& product_name) {
  // The strings are captured by value because the work runs later, on another thread.
  return {[application_identifier] { return autostart_is_enabled(application_identifier); },
          [application_identifier, product_name] {
            return autostart_enable(application_identifier, product_name);
          },
          [application_identifier] { return autostart_disable(application_identifier); }};
}

void AutostartCalls::is_enabled(std::shared_ptr<Responder> responder) {
  in_turn([work = work_.is_enabled] { return as_answer(work()); }, std::move(responder));
}

void AutostartCalls::enable(std::shared_ptr<Responder> responder) {
  in_turn([work = work_.enable] { return as_answer(work()); }, std::move(responder));
}

void AutostartCalls::disable(std::shared_ptr<Responder> responder) {
  in_turn([work = work_.disable] { return as_answer(work()); }, std::move(responder));
}

void AutostartCalls::in_turn(std::function<Result<Json>()> work,
                             std::shared_ptr<Responder> responder) {
  auto done = std::make_shared<std::promise<void>>();
  std::shared_future<void> before = std::exchange(latest_, done->get_future().share());
  // Captures no `this`, so latest_ is touched on the calling thread alone and needs no lock.
  auto call = [before, done, work = std::move(work), responder] {
    // The first call finds a default-constructed future, which must not be waited on.
    if (before.valid()) before.wait();
    Result<Json> answer = work();
    // Done before the answer: the page may call again as soon as it has it.
    done->set_value();
    if (answer) return responder->resolve(*answer);
    responder->reject(answer.error());
  };
  if (!spawn_named_thread(kAutostartThreadName, std::move(call))) {
    done->set_value();
    responder->reject(kNotStarted);
  }
}

}  // namespace pomizell::shell::gtk
