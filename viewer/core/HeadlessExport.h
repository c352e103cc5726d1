// The program without windows on screen: start up as usual, open a region's map
// and a view, draw it and write the picture, or print the map page into a PDF file.
#pragma once

#include <QSize>
#include <QStringList>
#include <optional>
#include <string>

namespace tractview::core {

struct ExportOptions {
    enum class Output { Picture, Page };
    Output output = Output::Picture;
    std::string file;       // PNG (or any image format its suffix names); the PDF of a page
    std::string region;     // "Alaska", "Conus" or empty
    long viewId = 0;        // 0: the map's default view
    QSize size{1200, 800};  // of the main map, whose proportions a page keeps
    std::string title;      // of a page; empty: the view's name
    std::string database;   // the project database when the project file lets the user
                            // choose it (Multiple=Yes), as the chooser would answer it
};

// Reads "--export FILE [--region R] [--view ID] [--size WxH] [--database DB]" or "--print
// FILE.pdf [--region R] [--view ID] [--size WxH] [--title TEXT] [--database DB]" from the
// arguments (other
// arguments are left to others). Nothing when there is neither; `error` says what is
// wrong with a malformed one.
std::optional<ExportOptions> parseExportOptions(const QStringList& arguments, std::string& error);

// Runs the start-up, shows the view and writes the picture or the page. Messages go to
// stderr; questions get their refusal. Returns the process exit status: 0 when written.
int runExport(const ExportOptions& options);

}  // namespace tractview::core
