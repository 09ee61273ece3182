/*
 * Keeps the demo windows in one list shared by the whole process, filled by one registration
 * function per family; registering a known name replaces its entry in place.
 */
#include "demo_windows.h"

namespace talmo::module {

namespace {
std::vector<DemoWindow>& registry() {
    static std::vector<DemoWindow> windows;
    return windows;
}
} // namespace

void registerDemoWindow(const QString& name, const QString& description, std::function<void()> open) {
    for (DemoWindow& w : registry())
        if (w.name == name) {
            w = {name, description, std::move(open)};
            return;
        }
    // Growing the vector may move its entries, so pointers into demoWindows() do not survive a
    // registration.
    registry().push_back({name, description, std::move(open)});
}

const std::vector<DemoWindow>& demoWindows() { return registry(); }

void registerDemoWindows() {
    registerDemoWindowsForms();
    registerDemoWindowsErrors();
    registerDemoWindowsSearch();
    registerDemoWindowsIncome();
}

} // namespace talmo::module
