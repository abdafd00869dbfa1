// Owning handles for WebKit's reference-counted boxed values (GObjects use GObjectPtr).
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

namespace pomizell::shell::gtk {

struct UserScriptDeleter {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptDeleter>;

struct UserStyleSheetDeleter {
  void operator()(WebKitUserStyleSheet* sheet) const { webkit_user_style_sheet_unref(sheet); }
};
using UserStyleSheetPtr = std::unique_ptr<WebKitUserStyleSheet, UserStyleSheetDeleter>;

// Unrefs on the UI thread only (see gtk_responder.cpp), so it is released there explicitly.
struct ScriptReplyDeleter {
  void operator()(WebKitScriptMessageReply* reply) const {
    webkit_script_message_reply_unref(reply);
  }
};
using ScriptReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ScriptReplyDeleter>;

}  // namespace pomizell::shell::gtk
