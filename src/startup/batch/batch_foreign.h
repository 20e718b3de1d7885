#pragma once
// A batch never replaces unasked a file it did not make at a picture's path
// or at the path of the record beside it.
#include <optional>
#include <string>

#include "startup/batch/batch_files.h"
#include "startup/batch/batch_options.h"

namespace stillreel {

// The failure line's reason when the item's picture (or, with --json, its
// record) path holds a file of another program and --overwrite was not
// given; nothing otherwise.
std::optional<std::string> RefuseForeignFiles(const BatchOptions& options, const BatchItem& item);

}  // namespace stillreel
