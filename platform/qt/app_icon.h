// The application's icon (resource 128), drawn by the program itself. Window thread only.
#pragma once

#include <QIcon>

namespace zem::platform::qt {

// The icon for a resource id; a null icon for an id the program does not have.
QIcon IconResource(int resourceId);

}  // namespace zem::platform::qt
