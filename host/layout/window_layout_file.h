// The window layout file "window-layouts.json" in the application's data folder: for each window
// label, where the window stood, how large its content area was, whether it was open and whether
// it stayed on top. One writer, save_window_layout, merges one window's entry under WindowLayoutIo.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "common/durable_file.h"
#include "common/result.h"
#include "layout/breakable_lock.h"
#include "layout/layout_write_queue.h"
#include "shell/shell.h"

namespace pomizell::layout {

// One window's entry. The position is the outer frame's, the size the inner area's, both in
// physical pixels; restoring uses the same pair.
struct WindowLayout {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool open = false;
  bool always_on_top = false;
  friend bool operator==(const WindowLayout&, const WindowLayout&) = default;
};

inline constexpr uint8_t kLayoutStoreVersion = 2;

struct WindowLayoutStore {
  uint8_t version = kLayoutStoreVersion;
  std::unordered_map<std::string, WindowLayout> windows;
  friend bool operator==(const WindowLayoutStore&, const WindowLayoutStore&) = default;
};

inline constexpr char kLayoutFileName[] = "window-layouts.json";
// Each save writes a fresh temporary file whose name is this followed by a random suffix.
inline constexpr char kLayoutTempFilePrefix[] = "window-layouts.json.tmp-";

// Held for each whole save (read, merge, write, rename), so saves never interleave. It guards no
// data; once a holder failed while holding it, saving answers a failure for the rest of the run.
// Beside it, the queue of saves that the layout writer thread makes for those who must not wait
// for the disk; only that thread takes the lock for them.
class WindowLayoutIo : public BreakableLock<std::monostate> {
 public:
  WindowLayoutIo() = default;
  // Saves flush their files through `sync`; for tests that stand in for the disk.
  explicit WindowLayoutIo(SyncFile sync) : sync_(std::move(sync)) {}

  const SyncFile& sync() const { return sync_; }
  LayoutWriteQueue& writes() { return writes_; }

 private:
  SyncFile sync_ = sync_file;
  LayoutWriteQueue writes_;
};

// One window's save as save_window_layout takes it.
struct LayoutSave {
  std::string label;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool open = false;
  std::optional<bool> always_on_top;
};

inline constexpr char kFolderNotOwnText[] =
    "창 배치 저장 폴더가 내 계정의 것이 아니거나 다른 사용자도 쓸 수 있어서 쓰지 않았어요.";

// The full path of the layout file; its folder, with any missing parents, is created on the way
// (for the user alone: 0700). A folder of another user, or one that others may write in, is
// refused (kFolderNotOwnText): what others can plant there is neither read nor replaced.
Result<std::filesystem::path> layout_file_path(shell::App& app);

// Queues for the layout writer thread the removal of the temporary files that saves of a killed
// run left in the layout file's folder (see remove_stale_temp_files); returns at once. For the
// start, before the first save, which the writer then makes after it.
void remove_stale_layout_temp_files(shell::App& app);

// The stored layouts; an empty store when the file is missing or unreadable or not a valid store.
// Takes no lock: a save replaces the file by a rename, so a reader sees an old or a new file whole.
WindowLayoutStore load_layout_store(shell::App& app);

// Merges one window's entry into the file. The size is raised to at least 220 x 180; without an
// always-on-top value the stored one is kept (false for a new label). Never waits for the UI
// thread, so it may run there and while the caller holds WindowLayoutDebouncer.
Status save_window_layout(shell::App& app, const std::string& label, int32_t x, int32_t y,
                          uint32_t width, uint32_t height, bool open,
                          std::optional<bool> always_on_top);

// The same save, made on the layout writer thread after the saves queued before it; returns at
// once. `done`, when given, gets the result there. For the UI thread and for holders of
// WindowLayoutDebouncer, which must not wait for the disk.
void queue_window_layout_save(shell::App& app, LayoutSave save, LayoutWriteQueue::Done done = {});

// Waits until every save queued so far is written: true when that happened within the limit.
bool wait_for_queued_layout_saves(shell::App& app, std::chrono::milliseconds limit);

// How long a quit or a restart waits for the layout file's writes. One takes milliseconds; a disk
// that stalls for longer is not waited for without end.
inline constexpr std::chrono::milliseconds kLayoutWriteWait{5000};

}  // namespace pomizell::layout
