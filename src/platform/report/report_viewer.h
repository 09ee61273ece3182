#pragma once
// ReportViewer: the screen device of the engine.
//
// Shows the pages of a report one at a time in a scroll box (page colour on
// a button-shadow background, a gap around the page), with zoom by page
// width, whole page or percentage, paging, a status text and printing
// through the engine's print dialog. Beside the page: a thumbnail strip, an
// outline of pages and group headings, and a text search bar; each can be
// hidden.
//
// printToDevices() lays out the first page at once and the rest a few pages
// per turn of the event loop, so the first page shows while the rest is
// still being laid out and the window stays responsive. Pages are rendered
// when they are on screen; a few images are cached.
#include "prepared_document.h"
#include "report_global.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class QScrollBar;

namespace talmo::report {

class Report;
class ReportGenerator;
class PageView;

enum class ZoomSetting { zsWholePage, zsPageWidth, zsPercentage };

class TALMO_REPORT_API ReportViewer : public QWidget {
    Q_OBJECT
public:
    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    // --- report ----------------------------------------------------------------
    // The report must outlive the viewer (or be detached with nullptr).
    void setReport(Report* report);
    Report* report() const { return report_; }
    // Lays out the attached report's pages into the viewer, again if it was
    // done before. The first page is laid out before this returns (its
    // failures propagate to the caller); the rest follows on the event loop.
    void printToDevices();
    // Finishes the generation now.
    void finishGeneration();
    void cancelGeneration();
    bool isGenerating() const;
    // How many generations printToDevices() started.
    int generationCount() const { return generations_; }
    // Time spent laying out per turn of the event loop (0: one page a turn).
    void setGenerationSlice(int ms) { sliceMs_ = ms; }
    // Failures of the pages laid out on the event loop go here (there is no
    // caller to take them); without a handler they are only shown in the status.
    using FailureHandler = std::function<void(std::exception_ptr)>;
    void setFailureHandler(FailureHandler handler) { failureHandler_ = std::move(handler); }
    // The pages so far; null before the first generation.
    const PreparedDocument* document() const;

    // --- paging ----------------------------------------------------------------
    // Pages that can be shown now.
    int pageCount() const;
    // Current page, 1-based; 0 while there is none.
    int absolutePageNo() const { return current_ + 1; }
    void firstPage();
    void priorPage();
    void nextPage();
    // The last page; while pages are still being laid out, the viewer
    // follows to the final one.
    void lastPage();
    // Out-of-range numbers go to the nearest page; a page not laid out yet
    // is shown when it arrives.
    void gotoPage(int absolutePage);

    // --- zoom ------------------------------------------------------------------
    ZoomSetting zoomSetting() const { return zoomSetting_; }
    void setZoomSetting(ZoomSetting setting);
    int zoomPercentage() const { return zoomPercentage_; }
    // Also switches the zoom setting to percentage.
    void setZoomPercentage(int percent);
    // Screen pixels per paper inch at the current zoom.
    double pixelsPerInch() const;

    // --- scroll box ------------------------------------------------------------
    QScrollBar* verticalBar() const;
    QScrollBar* horizontalBar() const;
    // Height and width of the visible part of the scroll box.
    int clientHeight() const;
    int clientWidth() const;
    // Extent of the scrolled content, never less than the client size, so a
    // bar's bottom position is range − client size even when the page fits.
    int verticalRange() const;
    int horizontalRange() const;
    // Step of the arrow keys.
    int scrollIncrement() const { return increment_; }

    // --- appearance ------------------------------------------------------------
    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const { return background_; }
    void setPageColor(const QColor& c);
    QColor pageColor() const { return pageColor_; }
    // Space around the page, pixels.
    void setPageGap(int pixels);
    int pageGap() const { return gap_; }

    void setThumbnailsVisible(bool visible);
    bool thumbnailsVisible() const;
    void setOutlineVisible(bool visible);
    bool outlineVisible() const;
    void setSearchVisible(bool visible);
    bool searchVisible() const;

    // --- search ----------------------------------------------------------------
    // Finds text (case-insensitive) in the pages laid out so far and shows
    // the first match at or after the current page; returns the matches.
    int find(const QString& text);
    bool findNext();
    bool findPrevious();
    // The match shown, as page index and rectangle in dots; page -1: none.
    int currentMatchPage() const;
    QRectF currentMatchRect() const;

    // --- status, print -------------------------------------------------------------
    QString statusText() const { return status_; }
    // Prints every page through the engine's print dialog (finishing the
    // generation first). Returns false when nothing was printed.
    bool print();
    // Replaces the print dialog and printer (tests, scripts).
    using PrintHandler = std::function<bool(const PreparedDocument&, QWidget* parent)>;
    void setPrintHandler(PrintHandler handler) { printHandler_ = std::move(handler); }

    // An image of a page as the viewer shows it (rendered on demand, cached).
    QImage pageImage(int index, double pixelsPerInch) const;

signals:
    void pageChanged(int absolutePage);
    void statusChanged(const QString& text);
    // Pages that can be shown (count).
    void pagesReady(int count);
    void generationFinished(bool cancelled);

private:
    friend class PageView;
    struct Private;
    std::unique_ptr<Private> d;

    void tick();
    void stepsFinished();
    void pagesArrived();
    void setCurrent(int index, bool emitAlways = false);
    void setStatus(const QString& text);
    void updateStatus();
    void relayout();
    void showMatch();

    Report* report_ = nullptr;
    std::unique_ptr<ReportGenerator> gen_;
    int generations_ = 0;
    int sliceMs_ = 30;
    int shown_ = 0;    // pages handed to the views
    int current_ = -1; // page index
    int pending_ = -1; // page index to go to when it arrives; INT_MAX: the last
    bool completeSeen_ = false;
    ZoomSetting zoomSetting_ = ZoomSetting::zsPageWidth;
    int zoomPercentage_ = 100;
    int increment_ = 20;
    int gap_ = 30;
    QColor background_;
    QColor pageColor_;
    QString status_;
    FailureHandler failureHandler_;
    PrintHandler printHandler_;
};

} // namespace talmo::report
