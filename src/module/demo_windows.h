#pragma once
// Demo windows a person can try with talmo-host --window NAME: each window
// family registers its entries in its own file (demo_windows_<family>.cpp).
#include <QString>
#include <functional>
#include <vector>

namespace talmo::module {

struct DemoWindow {
    QString name;
    QString description;
    // Runs after DBSync, on the session's database; shows the window modally
    // and returns when it closes.
    std::function<void()> open;
};

void registerDemoWindow(const QString& name, const QString& description, std::function<void()> open);
// In registration order.
const std::vector<DemoWindow>& demoWindows();
// Registers every family's entries; called once at the module's start-up.
void registerDemoWindows();

// One per family.
void registerDemoWindowsForms();
void registerDemoWindowsErrors();
void registerDemoWindowsSearch();
void registerDemoWindowsIncome();

} // namespace talmo::module
