/*
 * Holds the usage text and turns an argument list that begins with the command into DsInfoOptions.
 * register, unregister and plugins accept a fixed number of words. info, dump, attr and edit run
 * one pass over the rest, where flags stand alone and every other option takes the next word as
 * its value. Changes are collected in order into edits, with --set, --null and --shape joined to
 * the latest --insert or --update. After the pass, checks across options refuse combinations the
 * commands cannot use. The first problem ends parsing with a message in error, and options may
 * then be partly filled.
 */
#include "tools/dsinfo/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

const char kDsInfoUsage[] =
    "usage: dsinfo [--program-dir DIR] COMMAND [OPTIONS]\n"
    "       dsinfo --help | --version\n"
    "\n"
    "  register LIBRARY      register a plug-in library (runs its DllRegisterServer)\n"
    "  unregister LIBRARY    unregister a plug-in library (runs its DllUnregisterServer)\n"
    "  plugins               list the registered plug-ins and whether each loads\n"
    "  info --type TYPE CONNECTION\n"
    "                        list workspaces, tables, fields, record counts and extents\n"
    "  dump --type TYPE CONNECTION --table NAME [--workspace NAME] [SELECTION]\n"
    "                        write the table's records with their values and shapes\n"
    "  attr --type TYPE --dsn NAME --table NAME [--user U] [PASSWORD]\n"
    "       [SELECTION | --describe | --key FIELD=VALUE]\n"
    "                        write the records of an attribute table, or its fields and\n"
    "                        record count, or the record whose key FIELD holds VALUE\n"
    "  edit --type TYPE CONNECTION --table NAME [--workspace NAME] [--where CLAUSE]\n"
    "       [--transaction] CHANGE...\n"
    "                        make the changes in order, each written at once; with\n"
    "                        --transaction all are committed at the end, and any\n"
    "                        failure rolls back every one of them\n"
    "\n"
    "CONNECTION: [--server S] [--user U] [PASSWORD] [--database D] [--whole-drawings]\n"
    "PASSWORD:   --password-prompt      read it from the terminal, not shown\n"
    "            --password P           visible to every user of the machine (process\n"
    "                                   list) and kept in the shell's history: avoid\n"
    "            without either, a PostgreSQL server's password comes from PGPASSWORD\n"
    "            or the password file (~/.pgpass or PGPASSFILE)\n"
    "            --whole-drawings       CAD drawings read whole for this run: hatches,\n"
    "                                   splines, dimensions, leaders, multileaders,\n"
    "                                   multiline elements, anonymous block inserts;\n"
    "                                   DGN B-spline curves and surface edges, complex\n"
    "                                   chains and shapes joined\n"
    "SELECTION:  [--format csv|geojson] [--where CLAUSE] [--limit N]\n"
    "            [--rect MINX,MINY,MAXX,MAXY [--method N]] [--near X,Y --distance D]\n"
    "CHANGE:     --insert [VALUES]      add a record (its id is reported when the data\n"
    "                                   source tells it)\n"
    "            --update ID [VALUES]   change the record whose FeatureId is ID\n"
    "            --delete ID            delete the record whose FeatureId is ID\n"
    "            (--where narrows the records searched for ID)\n"
    "VALUES:     --set FIELD=VALUE      numbers as numbers, dates as YYYYMMDD or YYYY-MM-DD\n"
    "            --null FIELD           the field becomes null\n"
    "            --shape GEOMETRY       well-known text, e.g. 'POINT (1 2)', or GeoJSON,\n"
    "                                   e.g. '{\"type\":\"Point\",\"coordinates\":[1,2]}'\n"
    "\n"
    "example: dsinfo edit --type Kova80 --server Kova80:/run/postgresql --user me\n"
    "         --database 5432:gis --table sites.shape.Points --transaction\n"
    "         --insert --set name=Delta --shape 'POINT (5 6)' --update 2 --set depth=4.5\n"
    "         --delete 3\n";

namespace {

// Reads exactly count comma-separated finite numbers and nothing after them: with count 4,
// "1,2,3,4" gives 1, 2, 3, 4, while "1,2,3" and "1,2,3,4," are refused; strtod skips leading
// spaces, so "1, 2" passes for count 2, but a space before a comma does not.
bool ParseNumbers(const std::string& text, std::vector<double>& numbers, std::size_t count) {
    numbers.clear();
    const char* p = text.c_str();
    while (numbers.size() < count) {
        char* end = nullptr;
        errno = 0;
        double value = std::strtod(p, &end);
        // end == p means no number starts at p; an overflow and the inf and nan words are refused
        // too.
        if (end == p || errno == ERANGE || !std::isfinite(value))
            return false;
        numbers.push_back(value);
        p = end;
        // The comma is consumed only between numbers, so after the last one p must sit at the end
        // of the text.
        if (numbers.size() < count && *p++ != ',')
            return false;
    }
    return *p == '\0';
}

// The whole text must be one base-10 long: "" and "5x" fail, and so does a value beyond long's
// range; strtol accepts leading spaces and a sign, so callers check the range.
bool ParseLong(const std::string& text, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno != ERANGE;
}

// --set, --null and --shape belong to the insert or update before them.
bool AddToLastEdit(std::vector<DsInfoEdit>& edits, const std::string& option,
                   const std::string& value, std::string& error) {
    // Refused when no edit is open yet or the last one is a delete, which takes no values.
    if (edits.empty() || edits.back().kind == DsInfoEdit::kDelete) {
        error = option + " must follow --insert or --update";
        return false;
    }
    DsInfoEdit& edit = edits.back();
    if (option == "--shape") {
        // A later --shape on the same edit replaces an earlier one.
        edit.shape = value;
        return true;
    }
    // For --set the name ends at the first '='; for --null the whole value is the name. An empty
    // name is refused either way, as are "--set =5" and "--set depth".
    const std::size_t equals = option == "--set" ? value.find('=') : value.size();
    if (equals == std::string::npos || equals == 0) {
        error = "bad option or value: " + option + " " + value;
        return false;
    }
    // "--set depth=4.5" adds ("depth", "4.5") and "--null depth" adds ("depth", no text); "--set
    // depth=" adds empty text, which is not the same as null.
    edit.values.emplace_back(value.substr(0, equals), option == "--set"
                                                          ? std::optional(value.substr(equals + 1))
                                                          : std::nullopt);
    return true;
}

}  // namespace

bool ParseDsInfoOptions(const std::vector<std::string>& args, DsInfoOptions& options,
                        std::string& error) {
    if (args.empty()) {
        error = "no command given";
        return false;
    }
    options.command = args[0];
    const std::string& command = options.command;
    // Index of the next word; options start after the command.
    std::size_t i = 1;
    // These commands take their words by position and skip the option loop and the checks after
    // it.
    if (command == "register" || command == "unregister") {
        if (args.size() != 2) {
            error = command + " takes one library file";
            return false;
        }
        options.library = args[1];
        return true;
    }
    if (command == "plugins") {
        if (args.size() != 1) {
            error = "plugins takes no options";
            return false;
        }
        return true;
    }
    if (command != "info" && command != "dump" && command != "attr" && command != "edit") {
        error = "unknown command \"" + command + "\"";
        return false;
    }

    // Kept apart from the distance value so the checks after the loop can tell that --distance was
    // given.
    bool distanceGiven = false;
    for (; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Flags take no value and are handled before the value check below.
        if (option == "--describe") {
            options.describe = true;
            continue;
        }
        if (option == "--transaction") {
            options.transaction = true;
            continue;
        }
        if (option == "--whole-drawings") {
            options.wholeDrawings = true;
            continue;
        }
        if (option == "--password-prompt") {
            options.passwordPrompt = true;
            continue;
        }
        if (option == "--insert") {
            // --insert takes no value and adds an edit with no id; the --set, --null and --shape
            // after it attach to this edit.
            options.edits.push_back({});
            continue;
        }
        // Any other word, known or not, needs a following value, so an unknown word at the end is
        // reported as lacking one.
        if (i + 1 >= args.size()) {
            error = "option " + option + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        std::vector<double> numbers;
        // Options whose value is kept as plain text map to their field here; any other leaves text
        // null and goes to the chain below. A repeated text option keeps its last value.
        std::string* text = option == "--type"        ? &options.type
                            : option == "--server"    ? &options.server
                            : option == "--user"      ? &options.user
                            : option == "--password"  ? &options.password
                            : option == "--database"  ? &options.database
                            : option == "--dsn"       ? &options.dsn
                            : option == "--workspace" ? &options.workspace
                            : option == "--table"     ? &options.table
                            : option == "--format"    ? &options.format
                            : option == "--where"     ? &options.where
                                                      : nullptr;
        long number = 0;
        if (text) {
            *text = value;
        } else if (option == "--rect" && ParseNumbers(value, numbers, 4)) {
            options.rect = ERectangle(numbers[0], numbers[1], numbers[2], numbers[3]);
        } else if (option == "--near" && ParseNumbers(value, numbers, 2)) {
            options.near = EPoint(numbers[0], numbers[1]);
        } else if (option == "--distance" && ParseNumbers(value, numbers, 1) && numbers[0] >= 0) {
            options.distance = numbers[0];
            distanceGiven = true;
        } else if (option == "--method" && ParseLong(value, number) && number >= 0 &&
                   number <= 14) {
            options.method = static_cast<int>(number);
        } else if (option == "--limit" && ParseLong(value, number) && number >= 0) {
            options.limit = number;
        } else if ((option == "--update" || option == "--delete") && ParseLong(value, number) &&
                   number > 0) {
            DsInfoEdit& edit = options.edits.emplace_back();
            edit.kind = option == "--update" ? DsInfoEdit::kUpdate : DsInfoEdit::kDelete;
            edit.id = number;
        } else if (option == "--set" || option == "--null" || option == "--shape") {
            if (!AddToLastEdit(options.edits, option, value, error))
                return false;
        } else if (option == "--key" && value.find('=') != std::string::npos &&
                   value.find('=') > 0) {
            options.keyField = value.substr(0, value.find('='));
            options.keyValue = value.substr(value.find('=') + 1);
        } else {
            // A known option whose value fails its parse or range lands here too, e.g. "--limit
            // -1" or "--method 15".
            error = "bad option or value: " + option + " " + value;
            return false;
        }
    }

    // Checks run in this order, and the first one that fails sets error.
    if (options.type.empty()) {
        error = command + " needs --type";
        return false;
    }
    // info is the only one of these four commands that needs no --table.
    if (command != "info" && options.table.empty()) {
        error = command + " needs --table";
        return false;
    }
    if (command == "attr" && options.dsn.empty()) {
        error = "attr needs --dsn";
        return false;
    }
    // Holds for the format whether or not --format was given.
    if (options.format != "csv" && options.format != "geojson") {
        error = "unknown format \"" + options.format + "\" (csv or geojson)";
        return false;
    }
    // --near and --distance must be both given or both absent.
    if (options.near.has_value() != distanceGiven) {
        error = "--near and --distance go together";
        return false;
    }
    if (options.rect && options.near) {
        error = "--rect and --near cannot be combined";
        return false;
    }
    if (command == "attr" && (options.rect || options.near)) {
        error = "attribute tables have no shapes to search";
        return false;
    }
    if ((options.describe || !options.keyField.empty()) && command != "attr") {
        error = "--describe and --key go with attr";
        return false;
    }
    if (command == "edit" && options.edits.empty()) {
        error = "edit needs at least one --insert, --update or --delete";
        return false;
    }
    // Changes and --transaction are refused outside edit.
    if (command != "edit" && (!options.edits.empty() || options.transaction)) {
        error = "changes and --transaction go with edit";
        return false;
    }
    if (command == "edit" && (options.rect || options.near)) {
        error = "edit finds records by FeatureId, not by shape";
        return false;
    }
    // Only a non-empty --password value conflicts with --password-prompt.
    if (options.passwordPrompt && !options.password.empty()) {
        error = "--password and --password-prompt cannot be combined";
        return false;
    }
    if (options.describe && !options.keyField.empty()) {
        error = "--describe and --key cannot be combined";
        return false;
    }
    return true;
}
