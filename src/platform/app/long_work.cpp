#include "long_work.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QWidget>

namespace talmo::app {

namespace {
LongWork::StepHook& stepHook() {
    static LongWork::StepHook hook;
    return hook;
}
// Paints at most this often: each paint costs far more than a row.
constexpr qint64 kPaintEveryMs = 50;
} // namespace

void LongWork::setStepHook(StepHook hook) { stepHook() = std::move(hook); }

LongWork::LongWork(QWidget* window, QString text, qint64 total)
    : window_(window), text_(std::move(text)), total_(total) {
    clock_.start();
}

LongWork::~LongWork() = default;

void LongWork::setText(const QString& text) {
    text_ = text;
    if (dialog_)
        dialog_->setLabelText(text);
}

void LongWork::setTotal(qint64 total) {
    total_ = total;
    if (dialog_)
        dialog_->setRange(0, total_ > 0 ? int(std::min<qint64>(total_, INT_MAX)) : 0);
}

void LongWork::show() {
    QWidget* parent = window_ ? window_->window() : nullptr;
    dialog_ = std::make_unique<QProgressDialog>(text_, QStringLiteral("Cancelar"), 0,
                                                total_ > 0 ? int(std::min<qint64>(total_, INT_MAX)) : 0, parent);
    dialog_->setWindowTitle(parent ? parent->windowTitle() : QString());
    // Modal to its window alone: the rest of the program stays usable, and
    // the window cannot start other work while this one runs.
    dialog_->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    QObject::connect(dialog_.get(), &QProgressDialog::canceled, [this] { cancelled_ = true; });
    dialog_->show();
}

void LongWork::step(qint64 done) {
    if (const StepHook& hook = stepHook())
        hook(*this, done);
    // Reading the clock costs tens of nanoseconds: fine per row.
    if (!cancelled_) {
        const qint64 now = clock_.elapsed();
        if (now - lastPaint_ >= kPaintEveryMs && now >= kShowAfterMs) {
            lastPaint_ = now;
            if (!dialog_)
                show();
            if (total_ > 0)
                dialog_->setValue(int(std::min(done, total_)));
            QCoreApplication::processEvents();
        }
    }
    if (cancelled_)
        throw Cancelled();
}

} // namespace talmo::app
