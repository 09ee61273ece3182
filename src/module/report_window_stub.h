#pragma once
// Stand-in for the income-statement window until its screen lands: the
// module's exports, the factory and the clock rule work on it already.
#include <QDialog>

namespace talmo::module {

class ReportWindowStub : public QDialog {
    Q_OBJECT
public:
    explicit ReportWindowStub(QWidget* parent = nullptr);
    void runCreateHandlers() {}
};

} // namespace talmo::module
