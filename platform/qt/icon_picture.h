// Icons from their drawings in res/ (resource 128, the application's). Window thread only.
#pragma once

#include <QIcon>

namespace zem::platform::qt {

// The icon for a resource id; a null icon for an id the program does not have.
QIcon IconResource(int resourceId);

}  // namespace zem::platform::qt
