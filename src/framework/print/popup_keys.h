#pragma once
// Keys go to an open popup first.
//
// A window's shortcut (Esc of a context menu, Ctrl+P...) would otherwise fire
// while one of its drop-down lists, calendars or menus is open, and Esc would
// close the window instead of the list. A window that calls
// keysGoToOpenPopupsFirst(this) lets its open popups take every key before
// its shortcuts; other windows of the process are left alone.
class QWidget;

namespace talmo::framework {

void keysGoToOpenPopupsFirst(QWidget* window);

} // namespace talmo::framework
