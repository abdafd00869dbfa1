// The six-digit access code in the desktop's secret service (the user's keyring), never in web
// storage. Calls answer through the responder once the keyring has answered.
#pragma once

#include <memory>
#include <string>

#include "shell/shell.h"

namespace pomizell::shell::gtk {

// A code the page may store: one to six ASCII digits (the page saves it as the user types).
bool is_storable_access_code(const std::string& code);

void load_access_code(const std::string& application_identifier,
                      std::shared_ptr<Responder> responder);
void store_access_code(const std::string& application_identifier, const std::string& code,
                       std::shared_ptr<Responder> responder);
void clear_access_code(const std::string& application_identifier,
                       std::shared_ptr<Responder> responder);

}  // namespace pomizell::shell::gtk
