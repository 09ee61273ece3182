#pragma once
class QApplication;

namespace talmo::programs {

// Runs the event loop until no top-level window is shown any more. Qt's own
// rule misses windows that belong to a hidden main window (every window of
// the module does), so it never quits on its own.
int execUntilLastWindowCloses(QApplication& app);

} // namespace talmo::programs
