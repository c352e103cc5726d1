/*
 * Turns tvproject's command line into calls to the project functions and maps their results to
 * exit codes. runTvProject answers an empty command line, help and --version itself, and it uses
 * commandHelp both for per-command help and as the list of known commands. Everything else is
 * split by parse into positional arguments, valued options and flags, and runCommand hands them to
 * the matching project function. Each branch takes the options it knows out of its Arguments copy,
 * then refuseLeftOptions rejects whatever is left, so every take must come before that check. Any
 * exception becomes a message on err and exit 2.
 */
#include "tools/tvproject/CommandLine.h"

#include <strings.h>

#include <functional>
#include <map>
#include <optional>

#include "tools/tvproject/MdbImport.h"
#include "tools/tvproject/ProjectCheck.h"
#include "tools/tvproject/ProjectEdits.h"
#include "tools/tvproject/ProjectError.h"
#include "tools/tvproject/ProjectListing.h"
#include "tools/tvproject/ProjectSchema.h"

#ifndef TVPROJECT_VERSION
// Printed by --version when the build defines no version.
#define TVPROJECT_VERSION "0"
#endif

namespace tractview::tvproject {

namespace {

// Exit statuses as kUsage lists them: 0 done, 1 only from check finding faults, 2 for bad usage
// and every failure.
constexpr int kDone = 0;
constexpr int kFaultsFound = 1;
constexpr int kFailure = 2;

const char kUsage[] =
    "usage: tvproject COMMAND ARGUMENTS   (tvproject COMMAND --help for each)\n"
    "\n"
    "Creates, changes, checks and imports the projects tractview opens; DIR is the\n"
    "folder that holds the project file tractview.qop (the viewer's program folder).\n"
    "\n"
    "  new DIR                               a project file, an empty project database,\n"
    "                                        the data folder and a print logo\n"
    "  add-map DIR --name NAME [--region Alaska|Conus] [--html PAGE]\n"
    "  add-view DIR --map MAP --name NAME [--parent VIEW] [--html PAGE] [--default]\n"
    "  add-layer DIR --map MAP FILE [OPTIONS]  a shapefile, a georeferenced image or a\n"
    "                                        drawing; with --server, a server layer\n"
    "  set DIR (--map MAP | --view VIEW | --layer LAYER | --view VIEW --layer LAYER)\n"
    "      COLUMN=VALUE...                   change columns of one row\n"
    "  list DIR                              the maps, views and layers\n"
    "  check DIR                             what would fail or draw wrongly; exit 0\n"
    "                                        only when nothing is wrong\n"
    "  import-mdb OLD.mdb NEW.db             an Access project database (Jet 3, Jet 4,\n"
    "                                        ACE) as a project database of ours\n"
    "\n"
    "  --help, -h     this text            --version     the version\n"
    "\n"
    "Exit status: 0 done, 1 check found faults, 2 bad usage or failure.\n";

// Built once on first use as a function-local static. Its keys double as the commands runTvProject
// accepts, so a command must have an entry here to be reachable.
const std::map<std::string, std::string>& commandHelp() {
    static const std::map<std::string, std::string> help = {
        {"new",
         "usage: tvproject new DIR\n"
         "Makes DIR (when missing) with tractview.qop (Local=Yes, DefaultDb=project.db,\n"
         "DataPath=data\\), project.db with the tables MapInfo, ViewInfo, ViewLayer and\n"
         "LayerInfo, the folders data\\images, data\\pages, data\\documentation and the\n"
         "print logo data\\images\\ferrow_print_logo.bmp. Refuses a folder that holds a\n"
         "project already.\n"},
        {"add-map",
         "usage: tvproject add-map DIR --name NAME [--region Alaska|Conus] [--html PAGE]\n"
         "Adds a map. Start-up opens map 1, or map 3 when the user picks Alaska: the\n"
         "first map without --region gets 1, --region Alaska gets 3, others the lowest\n"
         "free id past them. --html names a description page below the data folder.\n"},
        {"add-view",
         "usage: tvproject add-view DIR --map MAP --name NAME [--parent VIEW] [--html PAGE]\n"
         "                          [--default]\n"
         "Adds a view to a map (MAP and VIEW are names or ids), below VIEW when given.\n"
         "The map's first view, or --default, becomes the view the map opens with; a\n"
         "view with sub-views shows none of its own layers, so a new sub-view starts\n"
         "with its parent's layers.\n"},
        {"add-layer",
         "usage: tvproject add-layer DIR --map MAP FILE [OPTIONS]\n"
         "       tvproject add-layer DIR --map MAP --server CONNECTION LAYER [OPTIONS]\n"
         "Adds a shapefile (FILE.shp with .shx, .dbf and .prj), an image with its\n"
         "world file, a drawing (.dxf, .dgn, .dwg: its lines unless --features says)\n"
         "or a layer of a spatial database server (LAYER as the server lists it, e.g.\n"
         "deposits.geom.Points). A file outside the data folder is copied, with its\n"
         "companions, into data\\FOLDER (the name of its own folder unless --folder\n"
         "says). The layer joins every view of MAP that lists layers (a map without\n"
         "views gets the view \"All layers\"). Identifier and label fields are chosen\n"
         "from the data (the first field whose values are all different; a NAME field).\n"
         "Drawings and server layers are read through the registered plug-ins.\n"
         "\n"
         "  --name NAME        layer name (default: the file's name without extension)\n"
         "  --view VIEW        only this view (repeat for more)\n"
         "  --folder SUB       folder below the data folder for a copied file\n"
         "  --field FIELD      draw by FIELD: a value map with a palette for a text field\n"
         "                     of at most 12 values, class breaks for a numeric field; a\n"
         "                     single symbol otherwise and without --field\n"
         "  --hidden           not visible at start nor in its views\n"
         "  --features KIND    a drawing's lines, areas, points or texts (default lines)\n"
         "  --server CONNECTION  \"host=H [port=P] dbname=D user=U\": never a password,\n"
         "                     which the viewer takes from the password file, the\n"
         "                     environment or asks for once\n"
         "  --COLUMN VALUE     any LayerInfo column, e.g. --IdField SITE_ID, --Symbolcolor\n"
         "                     '#FF8000' (colours also as R,G,B or red+256*green+65536*blue),\n"
         "                     --MaxScaleFactor 0.25; an empty VALUE is null\n"
         "  --set COLUMN=VALUE the same\n"},
        {"set",
         "usage: tvproject set DIR (--map MAP | --view VIEW | --layer LAYER) COLUMN=VALUE...\n"
         "       tvproject set DIR --view VIEW --layer LAYER Visible=yes|no\n"
         "Changes columns of one MapInfo, ViewInfo or LayerInfo row (an empty VALUE is\n"
         "null); a new key (MapId, ViewId, LayerId) follows into the rows that use it.\n"
         "With a view and a layer it sets the layer's visibility in that view, adding\n"
         "the layer to the view when it is not there. A map's CoordSys (EPSG:5070, WKT\n"
         "or PROJ text; empty: its first layer's system) must be a system PROJ reads;\n"
         "setting it adds the column to a database made without it.\n"},
        {"list",
         "usage: tvproject list DIR\n"
         "Shows the maps (with the one start-up opens), their views nested, and for each\n"
         "view its layers with their files and drawing.\n"},
        {"check",
         "usage: tvproject check DIR\n"
         "Reports, with the file and the row: missing files and folders, a .shp without\n"
         ".shx or .dbf, a .shp whose records do not all read, renderer, label and key\n"
         "fields that are missing or of the wrong type, missing look-up tables, key\n"
         "fields that are not unique, images without a world file, layers in unknown\n"
         "coordinate systems, a map CoordSys PROJ cannot read, a DataPath that does not\n"
         "resolve, maps and views start-up cannot open. Exit status 0 only when nothing\n"
         "is wrong (warnings aside).\n"},
        {"import-mdb",
         "usage: tvproject import-mdb OLD.mdb NEW.db\n"
         "Copies every table of an Access database (Jet 3, Jet 4 or ACE) into a new\n"
         "SQLite project database: columns with their types, every value (dates as\n"
         "YYYY-MM-DD HH:MM:SS text, texts as UTF-8, binary as blobs) and every index.\n"
         "NEW.db must not exist.\n"},
    };
    return help;
}

// positional holds anything not starting with "--", including a bare "--". options keeps repeats
// of a name such as --view, and flags holds the names isFlag accepts.
struct Arguments {
    std::vector<std::string> positional;
    std::multimap<std::string, std::string> options;  // lower-case name without dashes
    std::vector<std::string> flags;
};

// Options of a command that take no value.
bool isFlag(const std::string& command, const std::string& name) {
    return (command == "add-layer" && name == "hidden") ||
           (command == "add-view" && name == "default");
}

// Reads args from index from on and accepts both --name=value and --name value. The name is
// lower-cased and the value kept as given, so "--IdField SITE_ID" becomes idfield with SITE_ID. A
// value may itself start with dashes ("--name --x" gives "--x"), a single-dash "-x" is positional,
// and a flag written with =value keeps its name but loses the value.
Arguments parse(const std::string& command, const std::vector<std::string>& args,
                std::size_t from) {
    Arguments parsed;
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with("--") || arg == "--") {
            parsed.positional.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> value;
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        for (char& c : name) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        if (isFlag(command, name)) {
            parsed.flags.push_back(name);
            continue;
        }
        if (!value) {
            // An option that is the last argument has no value to take.
            if (i + 1 >= args.size()) {
                throw ProjectError("--" + name + " needs a value");
            }
            value = args[++i];
        }
        parsed.options.emplace(name, *value);
    }
    return parsed;
}

// Removes one value of name and returns it. A missing option gives an empty string, which the
// requests receive the same as an explicit empty value. A repeated name leaves its other values
// behind, and refuseLeftOptions then rejects them.
std::string take(Arguments& a, const std::string& name) {
    const auto it = a.options.find(name);
    if (it == a.options.end()) {
        return {};
    }
    std::string value = it->second;
    a.options.erase(it);
    return value;
}

// Removes every value of name, so none is left for refuseLeftOptions.
std::vector<std::string> takeAll(Arguments& a, const std::string& name) {
    std::vector<std::string> values;
    for (auto it = a.options.find(name); it != a.options.end(); it = a.options.find(name)) {
        values.push_back(it->second);
        a.options.erase(it);
    }
    return values;
}

bool flag(const Arguments& a, const std::string& name) {
    return std::find(a.flags.begin(), a.flags.end(), name) != a.flags.end();
}

// Requires an exact count; with count 2 on add-layer the message reads "add-layer takes 2
// arguments besides its options".
void expectPositional(const Arguments& a, std::size_t count, const std::string& command) {
    if (a.positional.size() != count) {
        throw ProjectError(command + " takes " + std::to_string(count) + " argument" +
                           (count == 1 ? "" : "s") + " besides its options (see tvproject " +
                           command + " --help)");
    }
}

// Reports valued options before flags. Among options it names the alphabetically first one, since
// the multimap is sorted by name.
void refuseLeftOptions(const Arguments& a, const std::string& command) {
    if (!a.options.empty()) {
        throw ProjectError("unknown option --" + a.options.begin()->first + " for " + command);
    }
    if (!a.flags.empty()) {
        throw ProjectError("unknown option --" + a.flags.front() + " for " + command);
    }
}

// Splits at the first '=', so the value may contain more: "Label=a=b" gives Label and "a=b", and
// "Name=" gives an empty value. A text without '=' or one starting with it is refused.
std::pair<std::string, std::string> columnSetting(const std::string& text) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        throw ProjectError("'" + text + "' is not COLUMN=VALUE");
    }
    return {text.substr(0, eq), text.substr(eq + 1)};
}

// a is taken by value, so the takes below consume a private copy.
int runCommand(const std::string& command, Arguments a, std::ostream& out) {
    if (command == "new") {
        expectPositional(a, 1, command);
        refuseLeftOptions(a, command);
        out << newProject(a.positional[0]) << "\n";
        return kDone;
    }
    if (command == "add-map") {
        expectPositional(a, 1, command);
        MapRequest request{take(a, "name"), take(a, "region"), take(a, "html")};
        refuseLeftOptions(a, command);
        out << "map " << addMap(a.positional[0], request) << " " << request.name << "\n";
        return kDone;
    }
    if (command == "add-view") {
        expectPositional(a, 1, command);
        ViewRequest request{take(a, "map"), take(a, "name"), take(a, "parent"), take(a, "html"),
                            flag(a, "default")};
        // The flag is read, then dropped, so refuseLeftOptions does not report it as unknown.
        std::erase(a.flags, "default");
        refuseLeftOptions(a, command);
        out << "view " << addView(a.positional[0], request) << " " << request.name << "\n";
        return kDone;
    }
    if (command == "add-layer") {
        // positional[0] is DIR, and positional[1] is FILE or, with --server, the layer name.
        expectPositional(a, 2, command);
        LayerRequest request;
        request.map = take(a, "map");
        request.file = a.positional[1];
        request.name = take(a, "name");
        request.views = takeAll(a, "view");
        request.folder = take(a, "folder");
        request.field = take(a, "field");
        request.server = take(a, "server");
        request.features = take(a, "features");
        request.hidden = flag(a, "hidden");
        std::erase(a.flags, "hidden");
        // --set pairs go into request.columns first, followed by the --COLUMN options.
        for (const auto& setting : takeAll(a, "set")) {
            request.columns.push_back(columnSetting(setting));
        }
        // Every option left after the named takes is treated as a LayerInfo column, stored under
        // the name projectColumn returns rather than the lower-cased option name. Options are then
        // cleared, so only stray flags remain for refuseLeftOptions.
        const TableSchema& layerInfo = projectTable("LayerInfo");
        for (const auto& [name, value] : a.options) {
            request.columns.emplace_back(projectColumn(layerInfo, name).name, value);
        }
        a.options.clear();
        refuseLeftOptions(a, command);
        const LayerResult result = addLayer(a.positional[0], request);
        out << "layer " << result.layerId << " " << result.storedPath << ": " << result.drawing
            << "\n";
        return kDone;
    }
    if (command == "set") {
        // Needs DIR plus at least one setting, and every positional argument after DIR is parsed
        // as COLUMN=VALUE.
        if (a.positional.size() < 2) {
            throw ProjectError("set needs DIR and COLUMN=VALUE (see tvproject set --help)");
        }
        SetRequest request{take(a, "map"), take(a, "view"), take(a, "layer"), {}};
        refuseLeftOptions(a, command);
        for (std::size_t i = 1; i < a.positional.size(); ++i) {
            request.columns.push_back(columnSetting(a.positional[i]));
        }
        setColumns(a.positional[0], request);
        // Success prints nothing.
        return kDone;
    }
    if (command == "list") {
        expectPositional(a, 1, command);
        refuseLeftOptions(a, command);
        listProject(a.positional[0], out);
        return kDone;
    }
    if (command == "check") {
        expectPositional(a, 1, command);
        refuseLeftOptions(a, command);
        int faults = 0, warnings = 0;
        // Warnings are printed and counted but never change the status. For example, 1 fault and 2
        // warnings print "1 fault, 2 warnings" and return 1.
        for (const auto& finding : checkProject(a.positional[0])) {
            out << findingText(finding) << "\n";
            // The conditional yields the counter itself, so exactly one of the two is incremented.
            ++(finding.warning ? warnings : faults);
        }
        out << faults << (faults == 1 ? " fault" : " faults") << ", " << warnings
            << (warnings == 1 ? " warning" : " warnings") << "\n";
        return faults == 0 ? kDone : kFaultsFound;
    }
    if (command == "import-mdb") {
        expectPositional(a, 2, command);
        refuseLeftOptions(a, command);
        const ImportSummary summary = importMdb(a.positional[0], a.positional[1]);
        for (const auto& table : summary.tables) {
            out << table.name << ": " << table.rows << (table.rows == 1 ? " row" : " rows") << ", "
                << table.indexes << (table.indexes == 1 ? " index" : " indexes") << "\n";
        }
        return kDone;
    }
    throw ProjectError("unknown command " + command);
}

}  // namespace

// args[0] is the command, not the program name. With no arguments the usage goes to err with exit
// 2.
int runTvProject(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsage;
        return kFailure;
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        out << kUsage;
        return kDone;
    }
    if (command == "--version") {
        out << "tvproject " << TVPROJECT_VERSION << "\n";
        return kDone;
    }
    // A command without a help entry is unknown: the usage goes to err with exit 2.
    const auto help = commandHelp().find(command);
    if (help == commandHelp().end()) {
        err << "tvproject: unknown command " << command << "\n" << kUsage;
        return kFailure;
    }
    // --help or -h anywhere after the command wins before parsing, even where it would be an
    // option's value, as in add-map DIR --name --help.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            out << help->second;
            return kDone;
        }
    }
    try {
        // parse can throw too (an option without its value), so it runs inside the try.
        return runCommand(command, parse(command, args, 1), out);
    } catch (const std::exception& e) {
        // ProjectError, a data file GDAL cannot read, a folder the system refuses.
        err << "tvproject " << command << ": " << e.what() << "\n";
        return kFailure;
    }
}

}  // namespace tractview::tvproject
