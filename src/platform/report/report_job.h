#pragma once
// Generation in the background of the event loop, for viewers: a few pages
// per timer tick, so the window stays responsive and page 1 shows at once.
// The one generation loop of the engine; ReportViewer runs on it.
#include "prepared_document.h"
#include "report_generator.h"
#include "report_global.h"

#include <QObject>
#include <QTimer>
#include <exception>
#include <memory>

namespace talmo::report {

class TALMO_REPORT_API ReportJob : public QObject {
    Q_OBJECT
public:
    // The report must outlive the job.
    explicit ReportJob(Report& report, QObject* parent = nullptr);
    ~ReportJob() override;

    // Starts (or restarts) generation; returns at once.
    void start();
    // Finishes the generation now (a print from the viewer needs every page).
    void runToEnd();
    void cancel();
    bool isRunning() const { return running_; }

    // Pages laid out so far; pages a viewer may show are readyPageCount().
    const PreparedDocument& document() const;

    // Time spent per tick before control goes back to the event loop.
    void setSliceMs(int ms) { sliceMs_ = ms; }

signals:
    // More pages can be shown (count of ready pages).
    void pagesReady(int readyPages);
    // More pages are laid out (count), once per tick; with "page N of M"
    // before they are ready (their count shows as unknown until the end).
    void pagesLaidOut(int pages);
    // Pages laid out so far.
    void progress(int pages);
    void finished(bool cancelled);
    // Generation stopped with a failure; it never crosses the event loop.
    void failed(std::exception_ptr failure);

private:
    void tick();
    void publish();

    Report& report_;
    std::unique_ptr<ReportGenerator> gen_;
    QTimer timer_;
    int sliceMs_ = 30;
    int published_ = -1;
    int laidOut_ = -1;
    bool running_ = false;
};

} // namespace talmo::report
