// The program may have been started from a folder that is not a card (a download folder, the
// package's own folder): a whole card image written there helps nobody and hides the real
// card's state. Update worker thread.
#pragma once

#include <cstddef>
#include <vector>

#include "app/worker_job.h"
#include "update/list/update_file_record.h"

namespace zem::update {

// A folder with more missing listed files than this and neither card file is asked about.
inline constexpr std::size_t kFewFiles = 3;

// True when the working folder holds pass.ini or ver.dat.
bool LooksLikeCard();

// How many of the listed files are not in the working folder.
std::size_t CountMissingFiles(const std::vector<UpdateFileRecord>& records);

// True when the run may write the listed files into the working folder: it looks like a card,
// the list adds few files, or the user said so. A batch run asks nobody and refuses; a refusal
// is in the status text.
bool ConfirmCardFolder(const app::WorkerJob& job, const std::vector<UpdateFileRecord>& records);

}  // namespace zem::update
