#pragma once

#include <QUrl>

#include <functional>

// Opening a page in the system's browser (the handbook). Tests record the
// address instead of starting a browser.
namespace ui {

// Opens the address; false when the system has no program for it.
bool openInBrowser(const QUrl &address);

// A handler answers instead of the system; an empty handler restores it.
void setBrowserHandler(std::function<bool(const QUrl &)> handler);

} // namespace ui
