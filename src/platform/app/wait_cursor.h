#pragma once
// The wait cursor for the whole program while an object of this type lives,
// restored however the scope ends.
#include <QGuiApplication>

namespace talmo::app {

struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace talmo::app
