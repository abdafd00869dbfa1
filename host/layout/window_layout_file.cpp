/*
 * Reads and writes the layout store as a whole: a save loads the file, replaces one window's entry
 * and puts the new text in the old file's place. Direct saves and queued ones meet in
 * save_window_layout, which holds WindowLayoutIo from the load to the rename, so two saves cannot
 * lose each other's entry. Failures come back as a Status, while a failed load yields an empty
 * store.
 */
#include "layout/window_layout_file.h"

#include <algorithm>

#include "common/durable_file.h"
#include "common/private_folder.h"
#include "layout/layout_store_reader.h"
#include "layout/layout_store_writer.h"

namespace pomizell::layout {

namespace {

namespace fs = std::filesystem;

constexpr char kNoLocationText[] = "창 배치 저장 위치를 찾지 못했어요.";
constexpr char kNoFolderText[] = "창 배치 저장 폴더를 만들지 못했어요.";
constexpr char kLockBrokenText[] = "창 배치 저장소를 잠금 수 없어요.";
constexpr char kSaveFailedText[] = "창 배치를 저장하지 못했어요.";

// Far above any real store (a few hundred bytes), far below what could exhaust memory.
constexpr std::size_t kMaxLayoutFileBytes = std::size_t{16} << 20;

// For example, a width of 100 and a height of 500 without an always-on-top value, for a label
// stored as on top, give 220 x 500, still on top.
WindowLayout merged_entry(const WindowLayoutStore& store, const std::string& label, int32_t x,
                          int32_t y, uint32_t width, uint32_t height, bool open,
                          std::optional<bool> always_on_top) {
  auto stored = store.windows.find(label);
  const bool stored_on_top = stored != store.windows.end() && stored->second.always_on_top;
  return WindowLayout{x,
                      y,
                      std::max(width, kMinLayoutWidth),
                      std::max(height, kMinLayoutHeight),
                      open,
                      always_on_top.value_or(stored_on_top)};
}

// The save itself; the caller holds WindowLayoutIo.
Status merge_and_write(shell::App& app, const WindowLayoutIo& io, const std::string& label,
                       int32_t x, int32_t y, uint32_t width, uint32_t height, bool open,
                       std::optional<bool> always_on_top) {
  WindowLayoutStore store = load_layout_store(app);
  store.windows.insert_or_assign(
      label, merged_entry(store, label, x, y, width, height, open, always_on_top));
  // Set whatever version the loaded store carried, so the file written names the current one.
  store.version = kLayoutStoreVersion;

  Result<std::string> text = layout_store_text(store);
  if (!text) return text.failure();
  Result<fs::path> file = layout_file_path(app);
  if (!file) return file.failure();
  ReplaceOptions options;
  options.sync = io.sync();
  // A folder whose flush failed may lose the rename to a power loss: that is no landed save.
  if (replace_file_durably(*file, kLayoutTempFilePrefix, *text, options) !=
      ReplaceResult::kReplaced) {
    return fail(kSaveFailedText);
  }
  return {};
}

}  // namespace

Result<fs::path> layout_file_path(shell::App& app) {
  Result<fs::path> dir = app.app_data_dir();
  if (!dir) return fail(kNoLocationText);
  if (!create_private_folders(*dir)) return fail(kNoFolderText);
  // Checked even after a successful creation, because the folder may have existed before with
  // another owner or wider rights.
  if (!is_own_private_folder(*dir)) return fail(kFolderNotOwnText);
  return *dir / kLayoutFileName;
}

void remove_stale_layout_temp_files(shell::App& app) {
  WindowLayoutIo* io = app.state().try_get<WindowLayoutIo>();
  if (io == nullptr) return;
  // A sweep that fails leaves the files for the next start.
  io->writes().push(
      [&app, io]() -> Status {
        // Under the lock no save is between writing its temporary file and renaming it, so the
        // sweep cannot remove one still in use.
        auto held = io->lock();
        if (!held) return fail(kLockBrokenText);
        Result<fs::path> file = layout_file_path(app);
        if (file) (void)remove_stale_temp_files(file->parent_path(), kLayoutTempFilePrefix);
        return {};
      },
      {});
}

WindowLayoutStore load_layout_store(shell::App& app) {
  // An exception ends like a missing file, so callers cannot tell a failed load from a store
  // without windows.
  try {
    Result<fs::path> file = layout_file_path(app);
    if (!file) return {};
    std::optional<std::string> text = read_regular_file(*file, kMaxLayoutFileBytes);
    if (!text) return {};
    return read_layout_store(*text);
  } catch (...) {
    return {};
  }
}

Status save_window_layout(shell::App& app, const std::string& label, int32_t x, int32_t y,
                          uint32_t width, uint32_t height, bool open,
                          std::optional<bool> always_on_top) {
  WindowLayoutIo* io = app.state().try_get<WindowLayoutIo>();
  if (io == nullptr) return fail(kLockBrokenText);
  try {
    // Declared inside the try, so an exception destroys the guard before the handler runs. A
    // failure that merge_and_write returns leaves normally, and later saves can still take the
    // lock.
    auto held = io->lock();
    if (!held) return fail(kLockBrokenText);
    return merge_and_write(app, *io, label, x, y, width, height, open, always_on_top);
  } catch (...) {
    // The guard has marked the lock broken on the way out.
    return fail(kSaveFailedText);
  }
}

void queue_window_layout_save(shell::App& app, LayoutSave save, LayoutWriteQueue::Done done) {
  WindowLayoutIo* io = app.state().try_get<WindowLayoutIo>();
  if (io == nullptr) {
    // Without a WindowLayoutIo there is no queue, so done runs on the caller's own thread before
    // this returns, under any lock the caller holds.
    if (done) done(fail(kLockBrokenText));
    return;
  }
  io->writes().push(
      [&app, save = std::move(save)] {
        return save_window_layout(app, save.label, save.x, save.y, save.width, save.height,
                                  save.open, save.always_on_top);
      },
      std::move(done));
}

bool wait_for_queued_layout_saves(shell::App& app, std::chrono::milliseconds limit) {
  WindowLayoutIo* io = app.state().try_get<WindowLayoutIo>();
  // Without a WindowLayoutIo nothing can have been queued, which counts as written.
  return io == nullptr || io->writes().wait_until_idle(limit);
}

}  // namespace pomizell::layout
