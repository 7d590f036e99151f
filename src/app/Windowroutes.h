#pragma once

namespace app {

// Installs the routes between the window folders (widgets/Routes.h): the
// one place that knows every window. Start-up calls it before the first
// window opens; so do the tests and the handbook's picture tool.
void InstallWindowRoutes();

} // namespace app
