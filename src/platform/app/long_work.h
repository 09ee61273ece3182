#pragma once
// Long work on the user interface thread (a walk over rows, an export, a
// layout): past one second a progress window with a cancel button shows over
// the window the work belongs to, modal to it alone; every step keeps the
// program painting, and a step after the user cancelled throws Cancelled, so
// the work unwinds through its own clean-up.
#include "exceptions.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace talmo::app {

// The user cancelled: nothing to report, the work left things as they were.
class Cancelled : public SilentAbort {
public:
    QString className() const override { return QStringLiteral("Cancelled"); }
};

class LongWork {
public:
    // total: the steps expected (0: unknown, a busy bar).
    LongWork(QWidget* window, QString text, qint64 total = 0);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // One step done; cheap enough to call per row. Throws Cancelled.
    void step(qint64 done);
    void setText(const QString& text);
    void setTotal(qint64 total);
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    bool shown() const { return dialog_ != nullptr; }

    // Seen at every step (tests cancel a walk at a given row with it).
    using StepHook = std::function<void(LongWork& work, qint64 done)>;
    static void setStepHook(StepHook hook);

    static constexpr int kShowAfterMs = 1000;

private:
    void show();

    QPointer<QWidget> window_;
    QString text_;
    qint64 total_;
    QElapsedTimer clock_;
    qint64 lastPaint_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
    bool cancelled_ = false;
};

} // namespace talmo::app
