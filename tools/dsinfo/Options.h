// The command line of dsinfo.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plugins/framework/Shapes.h"

// One change of the edit command.
struct DsInfoEdit {
    enum Kind { kInsert, kUpdate, kDelete } kind = kInsert;
    long id = 0;  // the record updated or deleted
    // Field values as given; no text sets the field to null.
    std::vector<std::pair<std::string, std::optional<std::string>>> values;
    std::string shape;  // well-known text or GeoJSON; empty leaves the shape
};

struct DsInfoOptions {
    std::string command;  // register, unregister, plugins, info, dump, attr, edit
    std::string library;  // register, unregister
    std::string type;
    std::string server, user, password, database, dsn;
    bool passwordPrompt = false;  // read the password from the terminal
    std::string workspace, table;
    std::string format = "csv";
    std::string where;
    std::optional<ERectangle> rect;
    int method = 5;  // edge touch or area intersect
    std::optional<EPoint> near;
    double distance = 0.0;
    long limit = -1;
    bool describe = false;           // attr: fields and record count only
    std::string keyField, keyValue;  // attr: look up one record by its key
    std::vector<DsInfoEdit> edits;   // edit: the changes, in order
    bool transaction = false;        // edit: all changes or none
    bool wholeDrawings = false;      // CAD drawings read whole for this run
};

// Fills `options` from the arguments after the program name (the program
// folder option is left to the caller); false with `error` on bad usage.
bool ParseDsInfoOptions(const std::vector<std::string>& args, DsInfoOptions& options,
                        std::string& error);

extern const char kDsInfoUsage[];
