// The program without windows on screen: start up as usual, open a region's map
// and a view, draw it and write the picture.
#pragma once

#include <QSize>
#include <QStringList>
#include <optional>
#include <string>

namespace tractview::core {

struct ExportOptions {
    std::string file;    // PNG (or any image format its suffix names)
    std::string region;  // "Alaska", "Conus" or empty
    long viewId = 0;     // 0: the map's default view
    QSize size{1200, 800};
};

// Reads "--export FILE [--region R] [--view ID] [--size WxH]" from the arguments
// (other arguments are left to others). Nothing when there is no --export; `error`
// says what is wrong with a malformed one.
std::optional<ExportOptions> parseExportOptions(const QStringList& arguments, std::string& error);

// Runs the start-up, shows the view and writes the picture. Messages go to stderr;
// questions get their refusal. Returns the process exit status: 0 when written.
int runExport(const ExportOptions& options);

}  // namespace tractview::core
