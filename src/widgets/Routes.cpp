/*
 * Holds the installed WindowRoutes in a function-local static; Routes throws until InstallRoutes
 * sets it, and reinstalling destroys the previous one.
 */
#include "Routes.h"

#include <stdexcept>

namespace {

std::unique_ptr<WindowRoutes> &installed()
{
    static std::unique_ptr<WindowRoutes> routes;
    return routes;
}

} // namespace

WindowRoutes &Routes()
{
    if (!installed())
        throw std::logic_error("no window routes are installed");
    return *installed();
}

void InstallRoutes(std::unique_ptr<WindowRoutes> routes)
{
    installed() = std::move(routes);
}
