// The reply window: the server's reply page in a window of its own, handed the user's six-digit
// access code through a script that only a document of the server origin sees. The page is remote,
// so its window gets no bridge and no script of the shell's.
#pragma once

#include <string>
#include <string_view>

#include "shell/shell.h"

namespace pomizell::windows {

inline constexpr char kReplyWindowLabel[] = "pomizell-reply";
inline constexpr char kReplyWindowTitle[] = "포미의 답장";
inline constexpr char kReplyPagePath[] = "/pomizell?desktopReply=1";
inline constexpr char kReplyCodeVariable[] = "__POMIZELL_DESKTOP_REPLY_CODE__";

inline constexpr char kAccessCodeInvalidText[] = "답장 확인 암호는 숫자 6자리여야 해요.";
inline constexpr char kReplyAddressInvalidText[] = "포미젤 답장 주소를 열지 못했어요.";
inline constexpr char kOldReplyWindowText[] = "이전 답장 창을 닫지 못했어요.";
inline constexpr char kReplyWindowFailedText[] = "답장 팝업을 열지 못했어요.";
inline constexpr char kReplyTaskFailedText[] = "답장 팝업 작업을 시작하지 못했어요.";

// Exactly six bytes, each an ASCII digit.
bool is_access_code(std::string_view code);

// Sets the code variable, read-only, only in a document whose origin is exactly `server_origin`.
// The code must have passed is_access_code.
std::string reply_code_script(std::string_view server_origin, std::string_view code);

// The reply window as it is built: hidden until its page has loaded, centred, with a native frame.
shell::WindowOptions reply_window_options(std::string address, std::string script);

// Shows and focuses the window; the shell calls it for every finished load of its main frame.
void on_reply_page_load(shell::Window& window);

// Replaces any earlier reply window with a new one for the server origin's reply page and starts
// its load watchdog; answers before the page has loaded.
Status open_reply_popup(shell::App& app, std::string_view access_code,
                        std::string_view server_origin);
Status open_reply_popup(shell::App& app, std::string_view access_code);

// The `open_reply_window` command's body on the blocking pool: open_reply_popup, with a failure
// of the work itself answered as a text.
Status open_reply_window(shell::App& app, std::string_view access_code);

}  // namespace pomizell::windows
