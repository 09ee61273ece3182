/*
 * Runs a report's layout job and presents the resulting pages one at a time, next to thumbnails,
 * an outline and a search bar. printToDevices() creates the job; as pages are laid out,
 * pagesArrived() passes them to the side views, and stepsFinished() settles a waiting page jump
 * and the status at the end. Page moves from the paging calls, thumbnails, outline and search go
 * through setCurrent(), while changes of zoom, gap or box size go through relayout(). Private
 * holds the state these share. The job owns the document, so replacing the job is followed by
 * resetPages() before new pages are shown.
 */
#include "report_viewer.h"

#include "report_devices.h"
#include "report_job.h"
#include "report_template.h"
#include "viewer_outline.h"
#include "viewer_page_view.h"
#include "viewer_search.h"
#include "viewer_thumbnails.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <exception>
#include <cmath>
#include <list>
#include <optional>
#include <utility>

namespace talmo::report {

namespace {

// Bound over pages and resolutions together: one page at two zooms takes two places, and a seventh
// image pushes out the one used longest ago.
constexpr int kCachedImages = 6;

} // namespace

struct ReportViewer::Private {
    ReportViewer* q;

    Report* report = nullptr;
    // Null until the first printToDevices() and again after setReport(), so code reaching for the
    // document checks it first.
    std::unique_ptr<ReportJob> job;
    int generations = 0;
    int sliceMs = 30;
    int shown = 0;    // pages handed to the views
    int current = -1; // page index
    int pending = -1; // page index to go to when it arrives; INT_MAX: the last
    // Limits the page-count refresh in stepsFinished() to once per generation; printToDevices()
    // clears it.
    bool completeSeen = false;
    // A failure of the first slice, laid out while printToDevices() runs.
    bool starting = false;
    std::exception_ptr startFailure;
    ZoomSetting zoomSetting = ZoomSetting::zsPageWidth;
    int zoomPercentage = 100;
    int increment = 20;
    int gap = 30;
    // Zero until the first relayout(), which then keeps the scroll positions unscaled.
    double laidOutPpi = 0; // scale of the scroll bars' last layout
    QColor background;
    QColor pageColor;
    QString status;
    std::optional<ReportTexts> texts; // set by the caller
    FailureHandler failureHandler;
    PrintHandler printHandler;

    PageView* view = nullptr;
    QSplitter* splitter = nullptr;
    QTabWidget* side = nullptr;
    ThumbnailList* thumbs = nullptr;
    OutlineTree* outline = nullptr;
    SearchBar* search = nullptr;
    bool thumbsOn = true, outlineOn = true;

    struct CachedImage {
        int page;
        // Pixels per inch in hundredths, rounded to an integer so that lookups compare exactly:
        // 96.0 becomes 9600.
        int key;
        QImage image;
    };
    // Most recently used first; pageImage() keeps this order and drops from the back.
    std::list<CachedImage> cache;

    explicit Private(ReportViewer* viewer) : q(viewer) {}

    // The pointer is good only as long as the current job; setReport() and printToDevices()
    // destroy that job, so ask again rather than keep it.
    const PreparedDocument* document() const { return job ? &job->document() : nullptr; }
    bool generating() const { return job && job->isRunning(); }
    // The caller's texts win over the report's locale, and English serves when there is neither.
    ReportTexts words() const {
        if (texts)
            return *texts;
        return report ? report->locale().texts : ReportTexts();
    }

    // Tab numbers 0 and 1 are the order of the addTab() calls in the constructor. With both tabs
    // off the whole panel hides, leaving its width to the page.
    void updateSide() {
        side->setTabVisible(0, thumbsOn);
        side->setTabVisible(1, outlineOn);
        side->setVisible(thumbsOn || outlineOn);
    }

    // Needs the side widgets to exist, and has to run again whenever the result of words() may
    // have changed.
    void applyTexts() {
        const ReportTexts t = words();
        side->setTabText(0, t.thumbnails);
        side->setTabText(1, t.outline);
        thumbs->setPageTip(t.page);
        outline->setPageText(t.page);
        search->setTexts(t);
    }

    // Forgets the pages shown.
    void resetPages() {
        // A current of -1 is what makes the next pagesArrived() open the first page by itself.
        shown = 0;
        current = -1;
        pending = -1;
        view->resetLinks();
        // A report that opens links takes the keyboard in its page too (Tab
        // reaches the page, then its links).
        view->setFocusPolicy(report && report->linkHandler() ? Qt::StrongFocus : Qt::ClickFocus);
        // Entries are found by page index and scale alone, so images of the previous document
        // would otherwise be taken for pages of the next one.
        cache.clear();
        thumbs->clearPages();
        outline->clear();
    }

    // Handles only the pages added since the last call: with 3 shown and 5 laid out, the outline
    // receives the range 3 to 5, end excluded, and the thumbnails grow to 5.
    void pagesArrived() {
        const PreparedDocument& doc = job->document();
        const int n = doc.pageCount();
        if (n <= shown)
            return;
        const int from = shown;
        // Raised before any setCurrent() below, which clamps to this count and does nothing while
        // it is 0.
        shown = n;
        thumbs->grow(n);
        outline->addPages(doc, from, n);
        if (current < 0) {
            relayout(); // the page size is known now
            setCurrent(0, true);
        }
        // A jump waits until its own page exists: gotoPage(10) leaves index 9 here, taken once n
        // is at least 10. INT_MAX is left for stepsFinished(), as the last page is not known
        // earlier.
        if (pending >= 0 && pending != INT_MAX && pending < n) {
            setCurrent(pending);
            pending = -1;
        }
        emit q->pagesReady(n);
    }

    void stepsFinished() {
        const PreparedDocument& doc = job->document();
        if (!completeSeen) {
            completeSeen = true;
            if (doc.needsPageCount()) {
                // "Page n of ?" becomes "of N".
                cache.clear();
                thumbs->invalidate();
                view->viewport()->update();
            }
        }
        // A target beyond the end falls back to the last page: INT_MAX with 12 pages gives index
        // 11. With no pages the target is -1 and setCurrent() returns at once.
        if (pending >= 0) {
            const int target = std::min(pending, shown - 1);
            pending = -1;
            setCurrent(target, true);
        }
        // setCurrent() refreshes the status only when the page changes, so the "generating" line
        // has to be replaced here.
        updateStatus();
        emit q->generationFinished(doc.wasCancelled());
    }

    // Takes two routes. During the first slice the exception is only stored, because it must not
    // be thrown through a Qt signal; printToDevices() rethrows it after start() returns. Later
    // failures go to the status line and the handler.
    void failed(std::exception_ptr failure) {
        if (starting) {
            startFailure = failure; // printToDevices() hands it to its caller
            return;
        }
        // No caller here to take a failure: hand it on.
        setStatus(words().failed);
        if (failureHandler)
            failureHandler(failure);
    }

    void setCurrent(int index, bool emitAlways = false) {
        if (shown == 0)
            return;
        // Out-of-range requests land on the nearest page: with 5 pages, index 9 becomes 4 and -1
        // becomes 0.
        index = std::clamp(index, 0, shown - 1);
        if (index == current) {
            // Going to the page shown keeps the place on it.
            if (emitAlways)
                emit q->pageChanged(current + 1);
            return;
        }
        // Set before the views and listeners are told, so a slot on pageChanged that asks for
        // absolutePageNo() gets the new page.
        current = index;
        view->resetLinks();
        // A new page opens at its top; callers that want another place on it, such as showMatch(),
        // scroll after this call.
        view->verticalScrollBar()->setValue(0);
        view->viewport()->update();
        thumbs->showPage(index);
        outline->showPage(index);
        emit q->pageChanged(current + 1);
        updateStatus();
    }

    void setStatus(const QString& text) {
        // Repeated updates with the same wording emit nothing, so statusChanged stands for a real
        // change of text.
        if (text == status)
            return;
        status = text;
        emit q->statusChanged(status);
    }

    // The order of the cases matters: a running job comes before a cancelled one, and both before
    // the plain page line. While running, the number is the page being worked on, so 4 finished
    // pages give page 5.
    void updateStatus() {
        if (!job)
            return;
        const ReportTexts t = words();
        if (generating())
            setStatus(t.generating.arg(job->document().pageCount() + 1));
        else if (job->document().wasCancelled())
            setStatus(t.stopped.arg(current + 1).arg(shown));
        else if (shown > 0)
            setStatus(t.pageOfPages.arg(current + 1).arg(shown));
        else
            setStatus(t.noPages);
    }

    // New bars for a new scale or box size: the line of the page at the top
    // of the box (and the column at its left) stays there.
    void relayout() {
        QScrollBar* vb = view->verticalScrollBar();
        QScrollBar* hb = view->horizontalScrollBar();
        const double ppi = q->pixelsPerInch();
        const double k = laidOutPpi > 0 ? ppi / laidOutPpi : 1.0;
        // Only the part on the paper scales, as the gap is a fixed number of pixels. With a gap of
        // 30, going from 100 to 150 pixels per inch moves 230 to 200 * 1.5 + 30 = 330; a position
        // inside the gap stays as it is.
        auto scaled = [&](int value) {
            const int onPage = value - gap;
            return onPage <= 0 ? value : int(std::lround(onPage * k)) + gap;
        };
        // Both positions are read before updateBars(), since new ranges can make the bars clamp
        // their values.
        const int y = scaled(vb->value()), x = scaled(hb->value());
        view->updateBars();
        vb->setValue(y);
        hb->setValue(x);
        laidOutPpi = ppi;
        view->viewport()->update();
    }

    void showMatch() {
        const PreparedDocument::TextMatch* m = search->current();
        if (!m) {
            view->viewport()->update();
            return;
        }
        // The match takes over from a waiting jump; otherwise a page arriving later would pull the
        // view away from it.
        pending = -1;
        setCurrent(m->page);
        // Bring the match into view, a third down the box.
        const double k = q->pixelsPerInch() / kDotsPerInch;
        // Must follow setCurrent(), which scrolls a new page to its top. For a match 5 inches down
        // at 96 pixels per inch, with a gap of 30 and a box 600 high, the bar goes to 30 + 480 -
        // 200 = 310. A negative result is clamped by the bar.
        view->verticalScrollBar()->setValue(int(gap + m->rect.top() * k - q->clientHeight() / 3.0));
        const int x = int(gap + m->rect.left() * k);
        QScrollBar* hb = view->horizontalScrollBar();
        // Scrolls sideways only if the match's left edge is out of view or within 40 pixels of the
        // right border. In a box 500 wide at position 0, x = 470 passes 460 and the bar is set to
        // 470 - 166 = 304.
        if (x < hb->value() || x > hb->value() + q->clientWidth() - 40)
            hb->setValue(x - q->clientWidth() / 3);
        view->viewport()->update();
    }
};

ReportViewer::ReportViewer(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>(this)) {
    d->background = palette().color(QPalette::Dark);
    d->pageColor = palette().color(QPalette::Base);

    d->splitter = new QSplitter(Qt::Horizontal, this);
    d->side = new QTabWidget(d->splitter);
    d->side->setDocumentMode(true);
    d->side->setFocusPolicy(Qt::NoFocus);

    // The list asks for the document through this callback instead of holding a pointer, because
    // each generation brings a new one.
    d->thumbs = new ThumbnailList([this] { return d->document(); });
    d->thumbs->setPaperColor(d->pageColor);
    d->side->addTab(d->thumbs, QString());
    d->outline = new OutlineTree;
    d->side->addTab(d->outline, QString());

    auto* right = new QWidget(d->splitter);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    d->search = new SearchBar(right);
    rl->addWidget(d->search);
    d->view = new PageView(this, right);
    // The page-width and whole-page zooms depend on the viewport's size, so a resize changes the
    // scale as well as the bars.
    d->view->onResize = [this] { d->relayout(); };
    d->view->onZoomStep = [this](int step) { emit zoomStepRequested(step); };
    rl->addWidget(d->view, 1);

    d->splitter->setStretchFactor(0, 0);
    d->splitter->setStretchFactor(1, 1);
    d->splitter->setSizes({ThumbnailList::kWidth + 50, 800});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->splitter);
    d->applyTexts();

    connect(d->thumbs, &ThumbnailList::pageClicked, this, [this](int index) { gotoPage(index + 1); });
    // gotoPage() comes first because changing the page resets the bar. The gap is left out of the
    // sum, so a heading 5 inches down at 96 pixels per inch puts the bar at 480 and, with a gap of
    // 30, has 30 pixels of room above it.
    connect(d->outline, &OutlineTree::entryClicked, this, [this](int page, double top) {
        gotoPage(page + 1);
        if (top > 0)
            d->view->verticalScrollBar()->setValue(int(top * pixelsPerInch() / kDotsPerInch));
    });
    connect(d->search, &SearchBar::findRequested, this, [this](const QString& text) { find(text); });
    connect(d->search, &SearchBar::cleared, this, [this] { d->view->viewport()->update(); });
    connect(d->search, &SearchBar::stepRequested, this, [this](bool forward) {
        if (forward)
            findNext();
        else
            findPrevious();
    });
}

// The job goes first, while the state and widgets that its signals reach still exist.
ReportViewer::~ReportViewer() { d->job.reset(); }

// --- generation -----------------------------------------------------------------

void ReportViewer::setReport(Report* report) {
    // The old job was built on the old report, so it ends before the pointer changes. The new
    // pointer must be in place before resetPages() and applyTexts(), which read its link handler
    // and locale. No layout starts here.
    d->job.reset();
    d->report = report;
    d->outline->setReport(report);
    d->resetPages();
    d->search->clear(true);
    d->applyTexts();
    d->relayout();
}

Report* ReportViewer::report() const { return d->report; }

const PreparedDocument* ReportViewer::document() const { return d->document(); }

bool ReportViewer::isGenerating() const { return d->generating(); }

int ReportViewer::generationCount() const { return d->generations; }

void ReportViewer::setGenerationSlice(int ms) {
    // Remembered for later generations as well as passed to the present job.
    d->sliceMs = ms;
    if (d->job)
        d->job->setSliceMs(ms);
}

void ReportViewer::setFailureHandler(FailureHandler handler) { d->failureHandler = std::move(handler); }

void ReportViewer::printToDevices() {
    if (!d->report)
        return;
    // Ends a generation still under way, so none of its pages can arrive among the new ones.
    d->job.reset();
    ++d->generations;
    d->resetPages();
    d->completeSeen = false;
    d->search->clear(false);
    d->setStatus(d->words().generating.arg(1));

    d->job = std::make_unique<ReportJob>(*d->report);
    ReportJob* job = d->job.get();
    job->setSliceMs(d->sliceMs);
    // Connected before start(), which lays out the first slice and signals from within the call.
    // Once the job has stopped running, the status is left to the finished or failed handler.
    connect(job, &ReportJob::pagesLaidOut, this, [this] {
        d->pagesArrived();
        if (d->generating())
            d->updateStatus();
    });
    connect(job, &ReportJob::finished, this, [this] { d->stepsFinished(); });
    connect(job, &ReportJob::failed, this, [this](std::exception_ptr e) { d->failed(e); });

    // The first slice runs now: its failure goes to the caller.
    d->starting = true;
    d->startFailure = nullptr;
    job->start();
    d->starting = false;
    // The exchange empties the stored pointer, so the viewer does not keep the exception alive.
    // The status is set here because failed() returned early while starting was true.
    if (std::exception_ptr e = std::exchange(d->startFailure, nullptr)) {
        d->setStatus(d->words().failed);
        std::rethrow_exception(e);
    }
}

void ReportViewer::finishGeneration() {
    if (isGenerating())
        d->job->runToEnd();
}

void ReportViewer::cancelGeneration() {
    if (isGenerating())
        d->job->cancel();
}

// --- paging -------------------------------------------------------------------------

int ReportViewer::pageCount() const { return d->shown; }

int ReportViewer::absolutePageNo() const { return d->current + 1; }

void ReportViewer::firstPage() {
    // A direct move cancels a waiting jump, which would otherwise take the reader away again when
    // its page arrives; the other paging calls do the same.
    d->pending = -1;
    d->setCurrent(0);
}

void ReportViewer::priorPage() {
    d->pending = -1;
    d->setCurrent(d->current - 1);
}

void ReportViewer::nextPage() {
    d->pending = -1;
    d->setCurrent(d->current + 1);
}

void ReportViewer::lastPage() {
    // Shows the last page there is now and, while the job runs, leaves INT_MAX so that
    // stepsFinished() goes on to the final one.
    d->pending = isGenerating() ? INT_MAX : -1;
    d->setCurrent(d->shown - 1);
}

void ReportViewer::gotoPage(int absolutePage) {
    d->pending = -1;
    const int index = absolutePage - 1;
    // With 3 pages ready and the job running, page 7 is stored as index 6 and the view stays put
    // until it arrives. Once the job has ended, the same call goes to page 3.
    if (index >= d->shown && isGenerating()) {
        d->pending = index;
        return;
    }
    d->setCurrent(index, true);
}

// --- zoom, scroll box --------------------------------------------------------------

double ReportViewer::pixelsPerInch() const {
    const double screen = logicalDpiX() > 0 ? logicalDpiX() : 96.0;
    const QSizeF page = d->view->pageSizeDots() / kDotsPerInch;
    // The gap is taken off both sides, so the fitted page keeps its margin.
    const double vw = d->view->viewport()->width() - 2 * d->gap;
    const double vh = d->view->viewport()->height() - 2 * d->gap;
    double ppi = screen * d->zoomPercentage / 100.0;
    // Fitting divides the free pixels by the paper size in inches: a viewport 860 wide with a gap
    // of 30 leaves 800, which gives an 8-inch page 100 pixels per inch. The whole-page case takes
    // the smaller of the two ratios so that neither side overflows.
    if (d->zoomSetting == ZoomSetting::zsPageWidth)
        ppi = vw / page.width();
    else if (d->zoomSetting == ZoomSetting::zsWholePage)
        ppi = std::min(vw / page.width(), vh / page.height());
    // In a box narrower than its two gaps the fit turns negative; the floor keeps the scale
    // positive, which relayout() needs because it divides by the previous one.
    return std::max(2.0, ppi);
}

ZoomSetting ReportViewer::zoomSetting() const { return d->zoomSetting; }

void ReportViewer::setZoomSetting(ZoomSetting setting) {
    d->zoomSetting = setting;
    d->relayout();
}

int ReportViewer::zoomPercentage() const { return d->zoomPercentage; }

void ReportViewer::setZoomPercentage(int percent) {
    // Both fields are set before relayout(), which reads them through pixelsPerInch(). Zero and
    // negative percentages become 1.
    d->zoomPercentage = std::max(1, percent);
    d->zoomSetting = ZoomSetting::zsPercentage;
    d->relayout();
}

QScrollBar* ReportViewer::verticalBar() const { return d->view->verticalScrollBar(); }
QScrollBar* ReportViewer::horizontalBar() const { return d->view->horizontalScrollBar(); }
int ReportViewer::clientHeight() const { return d->view->viewport()->height(); }
int ReportViewer::clientWidth() const { return d->view->viewport()->width(); }
int ReportViewer::verticalRange() const { return std::max(d->view->contentSize().height(), clientHeight()); }
int ReportViewer::horizontalRange() const { return std::max(d->view->contentSize().width(), clientWidth()); }
int ReportViewer::scrollIncrement() const { return d->increment; }

// --- appearance ----------------------------------------------------------------------

void ReportViewer::setBackgroundColor(const QColor& c) {
    d->background = c;
    d->view->viewport()->update();
}

QColor ReportViewer::backgroundColor() const { return d->background; }

void ReportViewer::setPageColor(const QColor& c) {
    d->pageColor = c;
    // The paper colour is painted into the cached images, so they have to be rendered again.
    d->cache.clear();
    d->thumbs->setPaperColor(c);
    d->view->viewport()->update();
}

QColor ReportViewer::pageColor() const { return d->pageColor; }

void ReportViewer::setPageGap(int pixels) {
    d->gap = std::max(0, pixels);
    d->relayout();
}

int ReportViewer::pageGap() const { return d->gap; }

void ReportViewer::setThumbnailsVisible(bool visible) {
    d->thumbsOn = visible;
    d->updateSide();
}
bool ReportViewer::thumbnailsVisible() const { return d->thumbsOn; }

void ReportViewer::setOutlineVisible(bool visible) {
    d->outlineOn = visible;
    d->updateSide();
}
bool ReportViewer::outlineVisible() const { return d->outlineOn; }

void ReportViewer::setSearchVisible(bool visible) { d->search->setVisible(visible); }
// isHidden() reflects the bar's own setting; isVisible() would also be false while the window
// itself is not shown yet.
bool ReportViewer::searchVisible() const { return !d->search->isHidden(); }

QImage ReportViewer::pageImage(int index, double ppi) const {
    const int key = int(std::lround(ppi * 100));
    for (auto it = d->cache.begin(); it != d->cache.end(); ++it)
        if (it->page == index && it->key == key) {
            // Moves the hit to the front without copying the image, which is what makes the back
            // of the list the least recently used.
            d->cache.splice(d->cache.begin(), d->cache, it);
            return d->cache.front().image;
        }
    const PreparedDocument* doc = document();
    // An index without a page gives a null image, which is not cached, so the page can still be
    // rendered once it is laid out.
    if (!doc || index < 0 || index >= doc->pageCount())
        return {};
    QImage img = renderPage(*doc, index, ppi, 1.0, d->pageColor);
    d->cache.push_front({index, key, img});
    if (int(d->cache.size()) > kCachedImages)
        d->cache.pop_back();
    return img;
}

// --- search ------------------------------------------------------------------------------

int ReportViewer::find(const QString& text) {
    // Searches only as far as the pages handed to the views. showMatch() follows even when nothing
    // is found, to repaint the page without the earlier match.
    const int found = d->search->find(document(), text, d->shown, d->current);
    d->showMatch();
    return found;
}

bool ReportViewer::findNext() {
    if (!d->search->step(true))
        return false;
    d->showMatch();
    return true;
}

bool ReportViewer::findPrevious() {
    if (!d->search->step(false))
        return false;
    d->showMatch();
    return true;
}

void ReportViewer::focusSearch() {
    if (!searchVisible())
        return;
    d->search->focusBox();
}

void ReportViewer::searchAgain(bool forward) { d->search->request(forward); }

int ReportViewer::currentMatchPage() const {
    const PreparedDocument::TextMatch* m = d->search->current();
    return m ? m->page : -1;
}

QRectF ReportViewer::currentMatchRect() const {
    const PreparedDocument::TextMatch* m = d->search->current();
    return m ? m->rect : QRectF();
}

// --- words, status, print --------------------------------------------------------------------

void ReportViewer::setTexts(const ReportTexts& texts) {
    // Stays in force for reports attached later too. The status line is rebuilt at once, so it
    // does not linger in the old wording.
    d->texts = texts;
    d->applyTexts();
    d->updateStatus();
}

ReportTexts ReportViewer::texts() const { return d->words(); }

QString ReportViewer::statusText() const { return d->status; }

void ReportViewer::setPrintHandler(PrintHandler handler) { d->printHandler = std::move(handler); }

bool ReportViewer::print() { return printPages() == PrintResult::Printed; }

PrintResult ReportViewer::printPages() {
    // Without a generation yet, one is started, and a failure of its first page leaves this call
    // as an exception. With no report attached the job stays null and the result is Cancelled.
    if (!d->job)
        printToDevices();
    if (!d->job)
        return PrintResult::Cancelled;
    finishGeneration();
    const PreparedDocument& doc = d->job->document();
    if (doc.pageCount() == 0)
        return PrintResult::Cancelled;
    // A handler answers only yes or no, so a failure inside it is reported as Cancelled; the
    // engine's own printing returns its result directly.
    if (d->printHandler)
        return d->printHandler(doc, this) ? PrintResult::Printed : PrintResult::Cancelled;
    PrintOptions options;
    options.showDialog = true;
    options.parent = this;
    options.allowPrintToFile = true;
    return printDocumentResult(doc, options);
}

// --- links ------------------------------------------------------------------------

int ReportViewer::linkCount() const { return int(d->view->pageLinks().size()); }

int ReportViewer::focusedLink() const { return d->view->focusedLink(); }

void ReportViewer::setFocusedLink(int index) { d->view->setFocusedLink(index); }

QString ReportViewer::linkAt(int index) const {
    // Taken afresh on each call, because the indexes belong to the current page and change meaning
    // when the page does. An index outside the list gives an empty result here, as in linkTipAt()
    // and linkRect().
    const auto links = d->view->pageLinks();
    return index >= 0 && index < int(links.size()) ? links[size_t(index)]->link : QString();
}

QString ReportViewer::linkTipAt(int index) const {
    const auto links = d->view->pageLinks();
    return index >= 0 && index < int(links.size()) ? links[size_t(index)]->linkTip : QString();
}

QRect ReportViewer::linkRect(int index) const {
    const auto links = d->view->pageLinks();
    return index >= 0 && index < int(links.size()) ? d->view->linkRect(*links[size_t(index)]) : QRect();
}

QWidget* ReportViewer::pageBox() const { return d->view; }

QWidget* ReportViewer::pageViewport() const { return d->view->viewport(); }

} // namespace talmo::report
