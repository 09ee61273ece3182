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
// per turn of the event loop (through ReportJob), so the first page shows
// while the rest is still being laid out and the window stays responsive.
// Pages and thumbnails are rendered by renderPage when they are on screen; a
// few images are cached. Its words come from setTexts(), else from the
// report's locale.
#include "prepared_document.h"
#include "report_devices.h"
#include "report_global.h"
#include "report_texts.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class QScrollBar;

namespace talmo::report {

class Report;

enum class ZoomSetting { zsWholePage, zsPageWidth, zsPercentage };

class TALMO_REPORT_API ReportViewer : public QWidget {
    Q_OBJECT
public:
    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    // --- report ----------------------------------------------------------------
    // The report must outlive the viewer (or be detached with nullptr).
    void setReport(Report* report);
    Report* report() const;
    // Lays out the attached report's pages into the viewer, again if it was
    // done before. The first page is laid out before this returns (its
    // failures propagate to the caller); the rest follows on the event loop.
    void printToDevices();
    // Finishes the generation now.
    void finishGeneration();
    void cancelGeneration();
    bool isGenerating() const;
    // How many generations printToDevices() started.
    int generationCount() const;
    // Time spent laying out per turn of the event loop (0: one page a turn).
    void setGenerationSlice(int ms);
    // Failures of the pages laid out on the event loop go here (there is no
    // caller to take them); without a handler they are only shown in the status.
    using FailureHandler = std::function<void(std::exception_ptr)>;
    void setFailureHandler(FailureHandler handler);
    // The pages so far; null before the first generation.
    const PreparedDocument* document() const;

    // --- paging ----------------------------------------------------------------
    // Pages that can be shown now.
    int pageCount() const;
    // Current page, 1-based; 0 while there is none.
    int absolutePageNo() const;
    void firstPage();
    void priorPage();
    void nextPage();
    // The last page; while pages are still being laid out, the viewer
    // follows to the final one.
    void lastPage();
    // Out-of-range numbers go to the nearest page; a page not laid out yet
    // is shown when it arrives. pageChanged follows every call, also when the
    // page stays, so a page box never keeps a number that is not the page shown.
    void gotoPage(int absolutePage);

    // --- zoom ------------------------------------------------------------------
    ZoomSetting zoomSetting() const;
    void setZoomSetting(ZoomSetting setting);
    int zoomPercentage() const;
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
    int scrollIncrement() const;

    // --- appearance ------------------------------------------------------------
    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const;
    void setPageColor(const QColor& c);
    QColor pageColor() const;
    // Space around the page, pixels.
    void setPageGap(int pixels);
    int pageGap() const;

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
    // The search box takes the focus (Ctrl+F of a window).
    void focusSearch();
    // As Enter in the search box: searches the typed text, or steps to the
    // next (previous) match of the text searched before (F3, Shift+F3).
    void searchAgain(bool forward);
    // The match shown, as page index and rectangle in dots; page -1: none.
    int currentMatchPage() const;
    QRectF currentMatchRect() const;

    // --- words ----------------------------------------------------------------
    // The captions and status lines; until set, the report locale's texts.
    void setTexts(const ReportTexts& texts);
    ReportTexts texts() const;

    // --- status, print -------------------------------------------------------------
    QString statusText() const;
    // Prints every page through the engine's print dialog (finishing the
    // generation first). Returns false when nothing was printed.
    bool print();
    // The same, telling a cancel from a printer or file that failed.
    PrintResult printPages();
    // Replaces the print dialog and printer (tests, scripts).
    using PrintHandler = std::function<bool(const PreparedDocument&, QWidget* parent)>;
    void setPrintHandler(PrintHandler handler);

    // An image of a page as the viewer shows it (rendered on demand, cached).
    QImage pageImage(int index, double pixelsPerInch) const;

    // --- links ------------------------------------------------------------------
    // When the report has a link handler (Report::setLinkHandler) the values
    // laid out with a link (ObjectLink) open through it: a hand and a tool
    // tip over one, a double click opens it; with the focus in the page box,
    // Tab and Shift+Tab step through the current page's links in reading
    // order (a frame shows the one reached; past the last the focus moves
    // on) and Enter opens it.
    int linkCount() const; // of the current page
    int focusedLink() const;
    void setFocusedLink(int index);
    QString linkAt(int index) const;
    QString linkTipAt(int index) const;
    // In the page box's viewport.
    QRect linkRect(int index) const;
    QWidget* pageBox() const;
    QWidget* pageViewport() const;

signals:
    void pageChanged(int absolutePage);
    void statusChanged(const QString& text);
    // Pages that can be shown (count).
    void pagesReady(int count);
    void generationFinished(bool cancelled);
    // Ctrl + wheel over the page: +1 to zoom in (a notch up), -1 to zoom out.
    void zoomStepRequested(int step);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace talmo::report
