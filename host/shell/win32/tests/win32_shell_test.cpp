// The Win32 shell forms on a real Win32 window, registry and shell: run under Wine in CI.
#include <windows.h>

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "build_settings.h"
#include "check_list.h"
#include "shell/win32/app_data_folder.h"
#include "shell/win32/process_identity.h"
#include "shell/win32/run_at_login.h"
#include "shell/win32/url_opener.h"
#include "shell/win32/wide_text.h"
#include "shell/win32/win32_handles.h"
#include "shell/win32/win32_layered_window.h"
#include "windows/window_opacity.h"

namespace {

namespace fs = std::filesystem;
namespace win32 = pomizell::shell::win32;
namespace windows = pomizell::windows;
using pomizell::build_settings::kApplicationIdentifier;
using pomizell::shell::win32::testing::CheckList;

constexpr wchar_t kWindowClass[] = L"PomizellOpacityTestWindow";
// The first argument after the program name when this executable runs as the link handler:
// RecordingLinkHandler writes it into the registered command, and main looks for it before it
// starts any check.
constexpr wchar_t kRecordLinkFlag[] = L"--record-link";
// A style with bits of its own, so that a restore to the wrong word shows.
constexpr DWORD kTestWindowExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

// DestroyWindow works only on the thread that created the window, so an OwnedWindow has to end on
// the thread that made it.
struct WindowDestroyer {
  void operator()(HWND window) const { DestroyWindow(window); }
};
using OwnedWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

// CommandLineToArgvW returns its array and strings as one block, which a single LocalFree
// releases.
struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};

// The text takes ten characters and the closing null, 11 of the 16 bytes. The cast matches the l
// in the format.
std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
  return text;
}

// Text that does not convert becomes "?", so a failed conversion shows in a message or a recorded
// link instead of throwing.
std::string utf8(const std::wstring& text) { return win32::narrow(text).value_or("?"); }

// Handles what is already queued for this thread and returns as soon as the queue is empty; it
// does not wait for new messages.
void pump_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Has to succeed once before make_window, which creates its windows by this class name.
// DefWindowProcW answers all messages, so no code of the test's own touches the style or the
// alpha.
bool register_window_class() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kWindowClass;
  return RegisterClassExW(&window_class) != 0;
}

// Empty when creation fails, which callers check before using the handle. The window is shown
// without being activated, so a run does not take the keyboard focus, and its first messages are
// handled before the caller reads the style.
OwnedWindow make_window() {
  HWND window = CreateWindowExW(kTestWindowExStyle, kWindowClass, L"포미젤 opacity", WS_POPUP, 40,
                                40, 240, 180, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window != nullptr) ShowWindow(window, SW_SHOWNOACTIVATE);
  pump_messages();
  return OwnedWindow(window);
}

// Reads the style straight from the system and not through Win32LayeredWindow, so the checks do
// not rest on the class they test.
std::uint32_t style_of(HWND window) {
  return static_cast<std::uint32_t>(GetWindowLongW(window, GWL_EXSTYLE));
}

bool is_layered(HWND window) { return (style_of(window) & WS_EX_LAYERED) != 0; }

// The alpha that the window shows, when it is a layered window in alpha mode.
std::optional<int> layered_alpha(HWND window) {
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  // Fails for a window that is not layered, and for a layered one whose attributes were not set
  // yet; both give no alpha.
  if (!GetLayeredWindowAttributes(window, &key, &alpha, &flags)) return std::nullopt;
  // Without LWA_ALPHA the window is layered by colour key alone, and the alpha byte says nothing
  // about what it shows.
  if ((flags & LWA_ALPHA) == 0) return std::nullopt;
  return alpha;
}

// The same conversion as in Win32LayeredWindow::native_handle, so that a look-up here uses the key
// under which the opacity routine files the window.
pomizell::shell::NativeWindowHandle handle_of(HWND window) {
  return reinterpret_cast<pomizell::shell::NativeWindowHandle>(window);
}

// Copies the style out while the guard is held. Nothing comes back both when there is no entry and
// when the lock gives no guard.
std::optional<std::uint32_t> remembered_style(windows::WindowOpacityStyles& styles, HWND window) {
  auto guard = styles.lock();
  if (!guard) return std::nullopt;
  auto entry = (*guard)->find(handle_of(window));
  if (entry == (*guard)->end()) return std::nullopt;
  return entry->second;
}

// Answers 0 also when the lock gives no guard.
std::size_t entry_count(windows::WindowOpacityStyles& styles) {
  auto guard = styles.lock();
  return guard ? (*guard)->size() : 0;
}

// Wraps the handle anew for each call, so between calls only the window itself and the caller's
// styles carry state. That is what lets a sequence of calls test what the styles remember.
pomizell::Status set_opacity(HWND window, windows::WindowOpacityStyles& styles, double opacity) {
  win32::Win32LayeredWindow layered(window);
  pomizell::Status status = windows::set_window_opacity(layered, styles, opacity);
  pump_messages();
  return status;
}

// The order of the steps is the test: the first translucent value files the style, the second must
// leave that entry alone, and full opacity must put the style back and drop the entry. Each step
// starts from the window as the step before left it.
void check_opacity_sequence(CheckList& checks) {
  checks.section("opacity 0.5, 0.6, 1.0 on one window");
  OwnedWindow window = make_window();
  if (!checks.check(window != nullptr, "the test window is created")) return;
  HWND hwnd = window.get();
  windows::WindowOpacityStyles styles;
  // Taken before the first opacity call, because it is the reference for each later comparison.
  const std::uint32_t original = style_of(hwnd);
  checks.check((original & WS_EX_LAYERED) == 0 && (original & kTestWindowExStyle) != 0,
               "the window starts with its own style, not layered", hex(original));

  checks.check(set_opacity(hwnd, styles, 0.5).ok(), "0.5 is accepted");
  checks.check(remembered_style(styles, hwnd) == original, "0.5 remembers the original style");
  checks.check(style_of(hwnd) == (original | WS_EX_LAYERED), "0.5 adds the layered style",
               hex(style_of(hwnd)));
  // 0.5 of 255 is 127.5, which rounds up to 128.
  checks.check(layered_alpha(hwnd) == 128, "0.5 shows alpha 128");

  checks.check(set_opacity(hwnd, styles, 0.6).ok(), "0.6 is accepted");
  // By now the window's current style includes WS_EX_LAYERED. Filing it again would make 1.0
  // restore a layered window.
  checks.check(remembered_style(styles, hwnd) == original,
               "0.6 keeps the original style, not the layered one");
  // 0.6 of 255 is exactly 153.
  checks.check(layered_alpha(hwnd) == 153, "0.6 shows alpha 153");

  checks.check(set_opacity(hwnd, styles, 1.0).ok(), "1.0 is accepted");
  checks.check(style_of(hwnd) == original, "1.0 restores the original style", hex(style_of(hwnd)));
  checks.check(!is_layered(hwnd), "1.0 leaves no layered style");
  checks.check(entry_count(styles) == 0, "1.0 removes the entry");

  // Here no entry is left to restore from, so the call has to succeed without touching the style
  // or adding an entry.
  checks.check(
      set_opacity(hwnd, styles, 1.0).ok() && style_of(hwnd) == original && entry_count(styles) == 0,
      "1.0 on an opaque window changes nothing");
}

// Each row is tried twice: on the pure calculation and on a real window. All rows share one window
// and are followed by a return to 1.0, so a row starts opaque and without an entry whatever the
// row before did.
void check_alpha_table(CheckList& checks) {
  checks.section("alpha of each opacity, read back from the window");
  struct Row {
    double opacity;
    int alpha;
  };
  // Expected values are 255 times the opacity, rounded: 0.35 gives 89.25 and so 89, 0.7 gives
  // 178.5 and so 179. 0 and -3 are raised to the lowest opacity, 0.35, and 2.0 is lowered to 1.0.
  // 0.999 gives 254.7, which rounds to 255 and therefore counts as fully opaque.
  const Row rows[] = {{0.35, 89}, {0.5, 128}, {0.7, 179}, {0.95, 242}, {0, 89},
                      {-3, 89},   {1.0, 255}, {2.0, 255}, {0.999, 255}};
  OwnedWindow window = make_window();
  if (!checks.check(window != nullptr, "the test window is created")) return;
  HWND hwnd = window.get();
  const std::uint32_t original = style_of(hwnd);
  windows::WindowOpacityStyles styles;
  for (const Row& row : rows) {
    char name[96];
    std::snprintf(name, sizeof name, "opacity %g gives alpha %d", row.opacity, row.alpha);
    bool held = windows::opacity_alpha(row.opacity) == row.alpha;
    // Below 255 the window stays layered and its alpha can be read back. At 255 there is no
    // layered alpha to read, so the other branch compares the style and the entries instead.
    if (row.alpha < 255) {
      held =
          held && set_opacity(hwnd, styles, row.opacity).ok() && layered_alpha(hwnd) == row.alpha;
    } else {
      // Full opacity shows as the layered style gone: make the window translucent first.
      held = held && set_opacity(hwnd, styles, 0.5).ok() &&
             set_opacity(hwnd, styles, row.opacity).ok() && style_of(hwnd) == original &&
             entry_count(styles) == 0;
    }
    checks.check(held, name);
    (void)set_opacity(hwnd, styles, 1.0);
  }
}

// Two windows share one set of styles, to show that restoring one does not disturb the other and
// that a dead handle leaves no trace.
void check_entries_by_window(CheckList& checks) {
  checks.section("entries are kept per window handle");
  OwnedWindow first = make_window();
  OwnedWindow second = make_window();
  if (!checks.check(first && second, "two test windows are created")) return;
  windows::WindowOpacityStyles styles;
  // Read before the window turns translucent; the entry must still hold this value after the first
  // window is restored.
  const std::uint32_t second_original = style_of(second.get());
  (void)set_opacity(first.get(), styles, 0.5);
  (void)set_opacity(second.get(), styles, 0.7);
  checks.check(entry_count(styles) == 2, "two translucent windows have two entries");
  (void)set_opacity(first.get(), styles, 1.0);
  // The count alone would not tell which entry went, so the second window's remembered style is
  // looked up too.
  checks.check(
      entry_count(styles) == 1 && remembered_style(styles, second.get()) == second_original,
      "making one opaque leaves the other's entry");
  checks.check(layered_alpha(second.get()) == 179, "the other window keeps its alpha");

  // Ownership is given up before the window is destroyed by hand; otherwise the OwnedWindow would
  // destroy the same handle again at the end.
  HWND gone = first.release();
  DestroyWindow(gone);
  // The handle value is still there but no longer names a window, so native_handle answers nothing
  // and the change has to fail.
  pomizell::Status status = set_opacity(gone, styles, 0.5);
  checks.check(!status.ok() && status.error() == windows::kOpacityChangeFailedText,
               "a destroyed window answers the change failure", status.ok() ? "" : status.error());
  // The one entry is that of the second window, which is still translucent.
  checks.check(entry_count(styles) == 1, "a destroyed window adds no entry");
}

void check_process_identity(CheckList& checks) {
  checks.section("process identity");
  pomizell::Status status = win32::set_app_user_model_id(kApplicationIdentifier);
  checks.check(status.ok(), "SetCurrentProcessExplicitAppUserModelID answers S_OK",
               status.ok() ? "" : status.error());
  PWSTR raw = nullptr;
  HRESULT read = GetCurrentProcessExplicitAppUserModelID(&raw);
  // Takes the buffer before the result is looked at, so it is freed on both paths; a null pointer
  // just leaves the owner empty.
  win32::CoTaskText identifier(raw);
  // Setting the identifier is a check, but reading it back is one only where the system supports
  // it. Elsewhere a note is printed and neither total changes.
  if (read == S_OK && identifier) {
    // narrow gives an optional, so text that does not convert compares unequal and fails the
    // check.
    checks.check(win32::narrow(identifier.get()) == std::string(kApplicationIdentifier),
                 "the process reads back the application identifier");
  } else {
    std::printf("  note  this system does not read the identifier back (0x%08lx)\n",
                static_cast<unsigned long>(read));
  }
  checks.check(!win32::set_app_user_model_id("").ok(), "an empty identifier is refused");
}

// Asks the shell directly, which gives check_data_folder an expected path that does not come from
// app_data_dir.
std::optional<fs::path> known_roaming_folder() {
  PWSTR raw = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw);
  // The buffer has to be released even when the call fails, so it gets its owner before the result
  // is tested.
  win32::CoTaskText folder(raw);
  if (FAILED(result) || !folder) return std::nullopt;
  return fs::path(folder.get());
}

// Resolves the folder, resolves it again once it exists, and then tries a name whose place is
// taken by a file.
void check_data_folder(CheckList& checks) {
  checks.section("application data folder");
  std::optional<fs::path> roaming = known_roaming_folder();
  if (!checks.check(roaming.has_value(), "the RoamingAppData folder is known")) return;
  const fs::path expected = *roaming / win32::widen(kApplicationIdentifier).value();
  std::error_code error;
  fs::remove(expected, error);  // only when empty: a fresh prefix shows that the call creates it
  // Only chooses the wording of the later check: a folder that held files survived the removal, so
  // the call cannot be said to have created it.
  const bool existed = fs::exists(expected, error);

  pomizell::Result<fs::path> dir = win32::app_data_dir(kApplicationIdentifier);
  if (!checks.check(dir.ok(), "the folder resolves", dir.ok() ? "" : dir.error())) return;
  checks.check(*dir == expected, "it is the roaming folder followed by the identifier",
               dir->string());
  checks.check(dir->parent_path() == *roaming && dir->filename() == expected.filename(),
               "it lies directly under the roaming folder");
  checks.check(fs::is_directory(*dir, error),
               existed ? "the folder exists" : "the folder is created");
  pomizell::Result<fs::path> again = win32::app_data_dir(kApplicationIdentifier);
  checks.check(again.ok() && *again == *dir, "resolving it again gives the same folder");

  // A plain file is put under this name. Its stream is a temporary that closes at once, so the
  // file is on disk before app_data_dir meets it.
  const std::string blocked_name = "pomizell-win32-test-blocked";
  const fs::path blocked = *roaming / blocked_name;
  { std::ofstream(blocked) << "a file where the folder belongs"; }
  pomizell::Result<fs::path> refused = win32::app_data_dir(blocked_name);
  checks.check(!refused.ok() && refused.error() == win32::kDataFolderNotCreatedText,
               "a file in the folder's place answers the creation failure");
  // Removed again, so that the test leaves no stray file in the user's roaming folder.
  fs::remove(blocked, error);
}

// The buffer holds the longest path that Windows can give, so the path is not cut off.
// GetModuleFileNameW returns the length without the closing null, and 0 on failure, which leaves
// an empty string.
std::wstring module_path() {
  std::wstring buffer(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(length);
  return buffer;
}

// The Run value's text, when there is one.
std::optional<std::wstring> read_run_value(const std::wstring& name) {
  // The first call gets only the size in bytes, the second fills the buffer. RRF_RT_REG_SZ makes a
  // value of another type fail, so it reads as no value at all.
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, win32::kRunKeyPath, name.c_str(), RRF_RT_REG_SZ, nullptr,
                   nullptr, &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The size is in bytes and includes the closing null: a value of three characters reports 8
  // bytes, so four wchar_t are allocated and the null is stripped below, leaving three.
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, win32::kRunKeyPath, name.c_str(), RRF_RT_REG_SZ, nullptr,
                   text.data(), &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The second call writes the size it really used into bytes, so the text is cut to that and not
  // to the first answer.
  text.resize(bytes / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

// Follows one entry from absent to present to absent, and reads the registry itself between the
// calls so that the module's own query is not the only witness. It disables first and ignores the
// result, so an entry left by an interrupted run does not spoil the first check.
void check_run_at_login(CheckList& checks) {
  checks.section("start at login");
  // A name of its own, so that a run on a real desktop leaves the program's entry alone.
  const std::string product = "포미젤 시험";
  const std::wstring value_name = win32::widen(product).value();
  (void)win32::run_at_login_disable(product);

  pomizell::Result<bool> before = win32::run_at_login_is_enabled(product);
  checks.check(before.ok() && !*before, "without an entry it is not enabled");
  pomizell::Status enabled = win32::run_at_login_enable(product);
  checks.check(enabled.ok(), "enabling writes the entry", enabled.ok() ? "" : enabled.error());
  std::optional<std::wstring> value = read_run_value(value_name);
  // The quotes keep a path with spaces in one piece: C:\a b\t.exe has to be stored as "C:\a
  // b\t.exe".
  const std::wstring expected = L"\"" + module_path() + L"\"";
  // A missing value compares unequal to the expected text, so it fails here and the detail says
  // so.
  checks.check(value == expected, "the entry is the executable's quoted path, without arguments",
               value ? utf8(*value) : "no value");
  pomizell::Result<bool> after = win32::run_at_login_is_enabled(product);
  checks.check(after.ok() && *after, "with the entry it is enabled");

  pomizell::Status disabled = win32::run_at_login_disable(product);
  checks.check(disabled.ok() && !read_run_value(value_name), "disabling removes the entry");
  pomizell::Result<bool> gone = win32::run_at_login_is_enabled(product);
  checks.check(gone.ok() && !*gone, "after disabling it is not enabled");
  // The entry is already gone at this point, which has to count as success.
  checks.check(win32::run_at_login_disable(product).ok(), "disabling twice succeeds");
}

// A handler for the "tel" scheme that records the link it is given, registered for the run and
// only where the system has none: under Wine the classes root shows no per-user classes, so it is
// registered there directly (on Windows that needs an administrator, and the check is left out).
class RecordingLinkHandler {
 public:
  static constexpr wchar_t kScheme[] = L"tel";

  explicit RecordingLinkHandler(const fs::path& record) {
    HKEY existing = nullptr;
    // An existing key means that the system has a handler. Both flags then stay false, so nothing
    // is written and the destructor deletes nothing.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kScheme, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
      RegCloseKey(existing);
      return;
    }
    // Gives "program" --record-link "record file" "%1". The shell puts the link in place of %1, so
    // the started process sees four arguments, the count that main tests for.
    const std::wstring command =
        L"\"" + module_path() + L"\" " + kRecordLinkFlag + L" \"" + record.wstring() + L"\" \"%1\"";
    const std::wstring scheme = kScheme;
    // Kept apart from installed_: once this first write has made the key, the destructor must
    // remove the tree even if one of the next writes fails.
    created_ = set_text(scheme, L"", L"URL:tel");
    // The presence of a value named "URL Protocol" marks the key as a URL scheme, so its text can
    // stay empty. The command goes into the default value of the open verb's subkey.
    installed_ = created_ && set_text(scheme, L"URL Protocol", L"") &&
                 set_text(scheme + L"\\shell\\open\\command", L"", command);
  }
  ~RecordingLinkHandler() {
    if (created_) RegDeleteTreeW(HKEY_CLASSES_ROOT, kScheme);
  }
  bool installed() const { return installed_; }

 private:
  // An empty name addresses the key's default value. The size is in bytes and counts the closing
  // null: "URL:tel" has 7 characters, so 16 bytes are written.
  static bool set_text(const std::wstring& key, const wchar_t* name, const std::wstring& text) {
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), name, REG_SZ, text.c_str(), bytes) ==
           ERROR_SUCCESS;
  }
  bool created_ = false;
  bool installed_ = false;
};

// Looks every 50 ms and reads the file as soon as it exists. This gives whole contents only
// because record_link moves a finished file into place. The steady clock keeps the limit right
// when the system time changes.
std::optional<std::string> wait_for_file(const fs::path& path, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::error_code error;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(path, error)) {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

// First the decision on its own, which opens nothing, then a refused call, then one real
// hand-over: the shell starts this same executable through the temporary "tel" handler, and the
// link comes back in a file.
void check_url_opener(CheckList& checks) {
  checks.section("URL opener");
  struct Row {
    const char* url;
    bool openable;
  };
  // The scheme is the text before the first colon, compared in lower case.
  // "C:\windows\notepad.exe" therefore has the scheme "c" and is refused, while "notepad.exe" and
  // the empty text have no colon at all.
  const Row rows[] = {{"https://orilune.example/pomizell", true},
                      {"HTTPS://orilune.example/", true},
                      {"http://orilune.example/", true},
                      {"mailto:pomi@orilune.example", true},
                      {"tel:+82-2-000-0000", true},
                      {"file:///C:/windows/notepad.exe", false},
                      {"C:\\windows\\notepad.exe", false},
                      {"notepad.exe", false},
                      {"javascript:alert(1)", false},
                      {"", false}};
  for (const Row& row : rows) {
    std::string name = std::string(row.openable ? "hands on " : "refuses ") + "\"" + row.url + "\"";
    checks.check(win32::is_openable_link(row.url) == row.openable, name);
  }
  pomizell::Status refused = win32::open_url("C:\\windows\\notepad.exe");
  checks.check(!refused.ok() && refused.error() == win32::kNotALinkText,
               "a program path is not run");

  // GetTempPathW needs at most MAX_PATH + 1 characters and returns the length, which the string is
  // built from after the call has filled the buffer. The process id keeps parallel runs from
  // sharing a record file.
  wchar_t temp[MAX_PATH + 1];
  const fs::path record = fs::path(std::wstring(temp, GetTempPathW(MAX_PATH + 1, temp))) /
                          ("pomizell-link-" + std::to_string(GetCurrentProcessId()) + ".txt");
  std::error_code error;
  // A file left by an earlier process with the same id would otherwise be read as this run's
  // answer.
  fs::remove(record, error);
  // Has to live until the record has arrived, since its destructor removes the registration that
  // the shell looks up.
  RecordingLinkHandler handler(record);
  if (!handler.installed()) {
    std::printf(
        "  note  no handler of the test's own for \"tel\" here; the hand-over is not run\n");
    return;
  }
  const std::string link = "tel:+82-2-000-0000";
  pomizell::Status opened = win32::open_url(link);
  checks.check(opened.ok(), "the link goes to the scheme's registered handler",
               opened.ok() ? "" : opened.error());
  // The handler is a separate process that writes after open_url has returned, so the result has
  // to be waited for.
  std::optional<std::string> received = wait_for_file(record, std::chrono::seconds(20));
  checks.check(received == link, "the handler receives the link as written",
               received ? *received : "nothing arrived");
  fs::remove(record, error);
}

// The registered handler's side of the URL opener check: writes the link to the record file.
int record_link(const std::wstring& record, const std::wstring& link) {
  const fs::path path(record);
  // The link goes into a ".part" file in the same folder first, so that the waiting process does
  // not find the record half written.
  fs::path partial = path;
  partial += L".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << utf8(link);
    // Flushing here brings a write error out while it can still be answered; the record then never
    // appears and the waiting side times out.
    if (!out.flush()) return 1;
  }
  // Runs after the block has closed the stream, because Windows does not normally move a file that
  // is still open for writing.
  return MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}

// Parses the wide command line, since the arguments of a plain main come in the process code page
// and could lose characters of a path. If parsing fails the list is empty, and main goes on to the
// checks.
std::vector<std::wstring> command_line_arguments() {
  int count = 0;
  std::unique_ptr<LPWSTR, LocalFreer> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::wstring> list;
  for (int i = 0; arguments && i < count; ++i) list.emplace_back(arguments.get()[i]);
  return list;
}

}  // namespace

int main() {
  std::vector<std::wstring> arguments = command_line_arguments();
  // This process was started by the shell as the link handler. It must write the record and leave;
  // running the checks here would start them a second time.
  if (arguments.size() == 4 && arguments[1] == kRecordLinkFlag) {
    return record_link(arguments[2], arguments[3]);
  }

  CheckList checks;
  // The window checks cannot work without the class, so the run ends here and finish gives 1.
  if (!checks.check(register_window_class(), "the test window class is registered")) {
    return checks.finish();
  }
  // The groups return nothing, so a failure in one does not stop the next; it shows in the exit
  // code at the end.
  check_opacity_sequence(checks);
  check_alpha_table(checks);
  check_entries_by_window(checks);
  check_process_identity(checks);
  check_data_folder(checks);
  check_run_at_login(checks);
  check_url_opener(checks);
  return checks.finish();
}
