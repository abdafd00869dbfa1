// Restarting the program in place: the same process runs the executable file anew, which after
// an install is the new build. Called on the UI thread while the program runs, once its background
// writes are done; when the file cannot be run, nothing has changed and the program goes on.
#pragma once

#include <filesystem>

#include "common/result.h"
#include "update/update_texts.h"

namespace pomizell::update {

// Whether `executable` can be started now.
Status check_restartable(const std::filesystem::path& executable);

// Replaces the process image with `executable` (no arguments; the environment is kept). Every
// descriptor but the standard streams is closed on the way, whoever opened it (libcurl's own
// wake-up and resolver pairs, say): the new image opens its own. Returns only when that fails,
// with the process as it was.
Status replace_process_image(const std::filesystem::path& executable);

}  // namespace pomizell::update
