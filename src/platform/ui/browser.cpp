/*
 * Opens an address through QDesktopServices unless a handler is set, in which case the handler
 * answers instead. The handler lives in a function-local static.
 */
#include "browser.h"

#include <QDesktopServices>

namespace ui {

namespace {
std::function<bool(const QUrl &)> &handler()
{
    static std::function<bool(const QUrl &)> h;
    return h;
}
} // namespace

bool openInBrowser(const QUrl &address)
{
    if (handler())
        return handler()(address);
    return QDesktopServices::openUrl(address);
}

void setBrowserHandler(std::function<bool(const QUrl &)> h)
{
    handler() = std::move(h);
}

} // namespace ui
