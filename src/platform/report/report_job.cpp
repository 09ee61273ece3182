/*
 * Generates a report in short slices on the event loop, so other events are handled between them.
 * start() builds a fresh generator and runs the first slice at once; a zero-interval timer drives
 * the rest through tick(). runToEnd() instead stops the timer and blocks until the generator is
 * done.
 */
#include "report_job.h"

#include <QElapsedTimer>

namespace talmo::report {

ReportJob::ReportJob(Report& report, QObject* parent) : QObject(parent), report_(report) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &ReportJob::tick);
}

ReportJob::~ReportJob() = default;

void ReportJob::start() {
    timer_.stop();
    gen_ = std::make_unique<ReportGenerator>(report_);
    gen_->setProgress([this](int pages) { emit progress(pages); });
    // No page count equals -1, so the first publish() emits both signals even at zero pages.
    published_ = -1;
    laidOut_ = -1;
    running_ = true;
    // The first page is laid out right away: nothing to wait for.
    tick();
    if (running_)
        timer_.start();
}

void ReportJob::tick() {
    if (!gen_)
        return;
    QElapsedTimer t;
    t.start();
    bool more = true;
    try {
        // One step runs before the clock is checked, so a step longer than the slice still makes
        // progress.
        do {
            more = gen_->step();
        } while (more && t.elapsed() < sliceMs_);
    } catch (...) {
        timer_.stop();
        running_ = false;
        publish();
        emit failed(std::current_exception());
        return;
    }
    publish();
    if (!more) {
        timer_.stop();
        running_ = false;
        emit finished(gen_->isCancelled());
    }
}

void ReportJob::publish() {
    const int pages = gen_->document().pageCount();
    if (pages != laidOut_) {
        laidOut_ = pages;
        emit pagesLaidOut(pages);
    }
    const int ready = gen_->document().readyPageCount();
    if (ready != published_) {
        published_ = ready;
        emit pagesReady(ready);
    }
}

void ReportJob::runToEnd() {
    if (!gen_)
        start();
    // start() may already have ended a short report within its first slice.
    if (!running_)
        return;
    timer_.stop();
    try {
        gen_->run();
    } catch (...) {
        // The caller takes the failure; the job is over either way.
        running_ = false;
        publish();
        throw;
    }
    publish();
    running_ = false;
    emit finished(gen_->isCancelled());
}

void ReportJob::cancel() {
    if (gen_ && running_) {
        gen_->cancel();
        tick();
    }
}

const PreparedDocument& ReportJob::document() const {
    // Gives callers a valid reference before the first start().
    static const PreparedDocument empty;
    return gen_ ? gen_->document() : empty;
}

} // namespace talmo::report
