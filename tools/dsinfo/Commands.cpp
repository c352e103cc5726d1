/*
 * Carries out the dsinfo commands against plug-ins that a PluginHost loads. RunDsInfoCommand
 * builds a Session, and its Run picks the command. register, unregister, plugins and attr work
 * from the host alone. info, dump and edit first call Connect, which loads the data source factory
 * and keeps the factory and the connected source in members that later steps read. From there,
 * workspaces and tables are opened by name, described, searched into record sets and written by
 * WriteRecords, or handed to RunEdits. Each path answers 0 or kFailure and writes its reason to
 * the error stream.
 */
#include "tools/dsinfo/Commands.h"

#include <cstdlib>
#include <memory>

#include "plugins/framework/DataSource.h"
#include "plugins/framework/Exceptions.h"
#include "plugins/framework/FeatureTable.h"
#include "plugins/framework/TextCompare.h"
#include "plugins/framework/Workspace.h"
#include "tools/dsinfo/EditCommand.h"
#include "tools/dsinfo/RecordWriter.h"

namespace {

// Exit code that these commands answer on failure; 0 means success.
constexpr int kFailure = 2;

const char* FieldTypeName(EFieldTypeEnum type) {
    static const char* const names[] = {
        "unknown", "fixed text", "numeric", "32-bit integer", "16-bit integer",
        "single",  "double",     "date",    "boolean",        "variable text",
        "binary",  "point",      "line",    "polygon",        "multipoint"};
    // Indexes names by the enum value, so the table's order must follow EFieldTypeEnum from 0 up
    // to eFieldTypeShapeMultiPoint; a value outside that range, such as a negative one, gives
    // "unknown" instead of reading past the array.
    return type >= 0 && type <= eFieldTypeShapeMultiPoint ? names[type] : "unknown";
}

// The key as the key field's type wants it: a number for numeric fields.
EDBValue KeyValueFor(const ETableField& field, const std::string& text) {
    switch (field.m_type) {
        case eFieldTypeInteger:
        case eFieldTypeSmallInteger:
            // strtol stops at the first non-digit and no error is checked here, so "12abc" becomes
            // 12 and text with no leading number becomes 0.
            return EDBValue::Integer(std::strtol(text.c_str(), nullptr, 10));
        case eFieldTypeNumeric:
        case eFieldTypeSingle:
        case eFieldTypeDouble:
            return EDBValue::Real(std::strtod(text.c_str(), nullptr));
        default:
            // Text, date and every other type get the key as the unchanged string.
            return EDBValue::String(text);
    }
}

const char* ShapeTypeName(int type) {
    switch (type) {
        case EShape::kPoint:
            return "point";
        case 2:
        case EShape::kLine:
            return "line";
        case EShape::kPolygon:
            return "polygon";
        case EShape::kMultiPoint:
            return "multipoint";
        default:
            return "unknown";
    }
}

std::string FactoryErrorText(int code) {
    switch (code) {
        // Connect clears EDataSourceFactory::m_lastError before creating the source, so 0 here
        // means the factory failed without setting a code.
        case 0:
            return "no error code";
        case 5:
            return "error 5: a connection string is missing or malformed";
        case 7:
            return "error 7: the folder does not exist";
        case 8:
            return "error 8: the path is not a folder";
        // Any other code is shown as its number, e.g. 12 gives "error 12 from the server".
        default:
            return "error " + std::to_string(code) + " from the server";
    }
}

// What a data source can tell about its last failure.
void ReportExtendedError(EDataSource& source, std::ostream& err) {
    // Writes nothing when the source keeps no extended information.
    if (!source.HasExtendedErrorInfo())
        return;
    long code = 0, extendedCode = 0;
    std::string message, sqlMessage;
    source.QueryExtendedErrorInfo(code, extendedCode, message, sqlMessage);
    // A zero code with both messages empty carries nothing to report either.
    if (code == 0 && message.empty() && sqlMessage.empty())
        return;
    // One indented line such as "  data source error 3 (database error 0): text; sql text", with
    // each message part added only when it is not empty.
    err << "  data source error " << code << " (database error " << extendedCode << ")";
    if (!message.empty())
        err << ": " << message;
    if (!sqlMessage.empty())
        err << "; " << sqlMessage;
    err << "\n";
}

// Holds one command's options, host and streams by reference, so they must outlive the Session; it
// owns the factory and source that Connect creates.
class Session {
  public:
    Session(const DsInfoOptions& options, PluginHost& host, std::ostream& out, std::ostream& err)
        : m_options(options), m_host(host), m_out(out), m_err(err) {}

    int Run() {
        const std::string& command = m_options.command;
        // Commands needing no connection return before Connect; of the rest, anything that is not
        // info or edit runs as dump, the parser having refused unknown commands.
        try {
            if (command == "register" || command == "unregister")
                return Registration(command == "register");
            if (command == "plugins")
                return ListPlugins();
            if (command == "attr")
                return DumpAttributeTable();
            if (!Connect())
                return kFailure;
            if (command == "edit")
                return Edit();
            return command == "info" ? Info() : DumpFeatures();
        } catch (const EFileException& e) {
            return Fail(std::string(e.what()) + " (file error cause " + std::to_string(e.m_cause) +
                        ")");
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
    }

  private:
    int Fail(const std::string& message) {
        m_err << "dsinfo: " << message << "\n";
        return kFailure;
    }

    int Registration(bool doRegister) {
        bool done = doRegister ? m_host.RegisterLibrary(m_options.library)
                               : m_host.UnregisterLibrary(m_options.library);
        // On failure the host's last error text becomes the message.
        if (!done)
            return Fail(m_host.GetLastError());
        m_out << (doRegister ? "registered " : "unregistered ") << m_options.library << "\n";
        return 0;
    }

    int ListPlugins() {
        std::vector<PluginEntry> entries = m_host.ListPlugins();
        if (entries.empty())
            m_out << "no plug-ins are registered\n";
        // Every entry is listed even when its factory fails to load; one broken plug-in makes the
        // command answer kFailure while the rest are still checked.
        int result = 0;
        for (const PluginEntry& entry : entries) {
            std::string path = m_host.LibraryPath(entry.registeredFile);
            // The factory is loaded only to test the library and is released at the end of each
            // pass.
            std::unique_ptr<Factory> factory = m_host.LoadFactory(path);
            m_out << (entry.kind == PluginKind::DataSource ? "data source" : "attribute table")
                  << "\t" << entry.typeName << "\t" << entry.registeredFile << "\t" << path << "\t"
                  << (factory ? "loads" : "broken") << "\n";
            if (!factory) {
                m_err << "dsinfo: plug-in \"" << entry.typeName << "\": " << m_host.GetLastError()
                      << "\n";
                result = kFailure;
            }
        }
        return result;
    }

    bool Connect() {
        m_factory = m_host.LoadDataSourceFactory(m_options.type);
        if (!m_factory)
            return Fail(m_host.GetLastError()), false;
        // m_lastError is static on the factory class, so it is cleared first; otherwise a code
        // left by an earlier failure could be shown for this one.
        EDataSourceFactory::m_lastError = 0;
        m_source = m_factory->CreateDataSource(m_options.server, m_options.user, m_options.password,
                                               m_options.database);
        if (!m_source) {
            return Fail("cannot connect to the " + m_options.type + " data source (" +
                        FactoryErrorText(EDataSourceFactory::m_lastError) + ")"),
                   false;
        }
        // From here m_source holds the connection for the rest of the session.
        return true;
    }

    // Answers null after writing the workspace name and whatever the source can tell about the
    // failure.
    std::unique_ptr<EWorkspace> OpenWorkspace(const std::string& name) {
        std::unique_ptr<EWorkspace> workspace = m_source->OpenWorkspace(name);
        if (!workspace) {
            m_err << "dsinfo: cannot open workspace \"" << name << "\"\n";
            ReportExtendedError(*m_source, m_err);
        }
        return workspace;
    }

    // Opens the table and reports why when it does not open.
    std::unique_ptr<ETable> OpenTable(EWorkspace& workspace, const std::string& name) {
        std::unique_ptr<ETable> table;
        try {
            table = workspace.OpenTable(name);
            // Some tables answer Open() without opening: their open flag tells.
            if (table && !table->IsOpen() && (!table->Open() || !table->IsOpen()))
                table.reset();
        } catch (const EFileException& e) {
            // A file exception ends the call here, so the not-open message and the extended error
            // below are skipped.
            m_err << "dsinfo: " << e.what() << " (file error cause " << e.m_cause << ")\n";
            return nullptr;
        }
        if (!table) {
            m_err << "dsinfo: cannot open table \"" << name << "\"\n";
            ReportExtendedError(*m_source, m_err);
        }
        return table;
    }

    int Info() {
        std::vector<std::string> workspaces;
        // A failed listing stops the command; a successful but empty list answers 0 with nothing
        // written.
        if (!m_source->GetWorkspaceNames(workspaces))
            return Fail("the data source lists no workspaces");
        int result = 0;
        // A workspace or table that fails is marked as a failure but the listing goes on, so the
        // other tables are still described and kFailure is answered at the end.
        for (const std::string& name : workspaces) {
            m_out << "Workspace \"" << name << "\"\n";
            std::unique_ptr<EWorkspace> workspace = OpenWorkspace(name);
            if (!workspace) {
                result = kFailure;
                continue;
            }
            std::vector<std::string> tables;
            // When the listing fails, the loop below still runs over whatever tables holds.
            if (!workspace->GetTableNames(tables, nullptr)) {
                m_err << "dsinfo: workspace \"" << name << "\" lists no tables\n";
                result = kFailure;
            }
            for (const std::string& tableName : tables) {
                std::unique_ptr<ETable> table = OpenTable(*workspace, tableName);
                if (!table) {
                    m_out << "  Table \"" << tableName << "\": cannot be opened\n";
                    result = kFailure;
                    continue;
                }
                DescribeTable(*table);
            }
        }
        return result;
    }

    void DescribeTable(ETable& table) {
        // A successful cast to EFeatureTable is what marks a feature table and adds shape type,
        // extent and coordinate system to the description.
        auto* features = dynamic_cast<EFeatureTable*>(&table);
        m_out << "  Table \"" << table.GetName()
              << "\": " << (features ? "feature table" : "attribute table") << ", "
              << table.GetNumRecords() << " records\n";
        if (features) {
            int shapeType = features->GetShapeType();
            ERectangle extent = features->GetExtent();
            m_out << "    Shape type: " << shapeType << " (" << ShapeTypeName(shapeType) << ")\n"
                  << "    Extent: " << extent.minX << " " << extent.minY << " " << extent.maxX
                  << " " << extent.maxY << "\n";
            const ECoordSys* coordSys = features->QueryCoordinateSystem();
            // With no coordinate system the line reads "none"; otherwise the system's name
            // followed by "(projected)" or "(geographic)".
            m_out << "    Coordinate system: "
                  << (coordSys ? coordSys->GetName() +
                                     (coordSys->IsProjected() ? " (projected)" : " (geographic)")
                               : std::string("none"))
                  << "\n";
        }
        // Each field shows its numeric type next to the name FieldTypeName gives it, e.g. "type 3
        // (32-bit integer)".
        for (const ETableField& field : table.GetFields()) {
            m_out << "    Field \"" << field.m_name << "\": type " << field.m_type << " ("
                  << FieldTypeName(field.m_type) << "), length " << field.m_length << ", precision "
                  << field.m_precision << ", scale " << field.m_scale << "\n";
        }
    }

    // The workspace named by the options (else the first) and its table `--table`;
    // a null table when either cannot be opened.
    std::unique_ptr<ETable> OpenChosenTable(std::unique_ptr<EWorkspace>& workspace) {
        std::string workspaceName = m_options.workspace;
        if (workspaceName.empty()) {
            std::vector<std::string> workspaces;
            // With no --workspace the first listed workspace is used; an empty list is a failure
            // here, unlike in Info.
            if (!m_source->GetWorkspaceNames(workspaces) || workspaces.empty())
                return Fail("the data source lists no workspaces"), nullptr;
            workspaceName = workspaces.front();
        }
        // The workspace goes back through the parameter, so the caller holds it while it uses the
        // table.
        workspace = OpenWorkspace(workspaceName);
        return workspace ? OpenTable(*workspace, m_options.table) : nullptr;
    }

    int Edit() {
        // workspace is declared before table, so the table is destroyed first when the function
        // returns.
        std::unique_ptr<EWorkspace> workspace;
        std::unique_ptr<ETable> table = OpenChosenTable(workspace);
        if (!table)
            return kFailure;
        // The callback lets RunEdits add the source's extended error to its failures without
        // holding the source.
        return RunEdits(*table, m_options, m_out, m_err,
                        [this] { ReportExtendedError(*m_source, m_err); });
    }

    int DumpFeatures() {
        std::unique_ptr<EWorkspace> workspace;
        std::unique_ptr<ETable> table = OpenChosenTable(workspace);
        if (!table)
            return kFailure;
        std::unique_ptr<ERecordSet> recordSet;
        // The parser lets through at most one of --rect and --near: a rectangle runs SearchByShape
        // with --method, a point runs a distance search, and both keep the where clause.
        if (m_options.rect || m_options.near) {
            auto* features = dynamic_cast<EFeatureTable*>(table.get());
            if (!features)
                return Fail("table \"" + m_options.table + "\" has no shapes to search");
            recordSet = m_options.rect
                            ? features->SearchByShape(*m_options.rect, m_options.method, true,
                                                      m_options.where, nullptr)
                            : features->SearchWithinDistance(*m_options.near, m_options.distance,
                                                             m_options.where, nullptr);
            if (!recordSet)
                return Fail("table \"" + m_options.table + "\" cannot run this search");
        } else {
            // Without a spatial option, the records matching --where are selected.
            recordSet = table->CreateRecordSet(m_options.where, nullptr);
        }
        return Dump(*table, recordSet.get());
    }

    int DumpAttributeTable() {
        // attr needs no Connect: its own factory opens the table straight from the DSN, user and
        // password.
        std::unique_ptr<EAttributeTableFactory> factory =
            m_host.LoadAttributeTableFactory(m_options.type);
        if (!factory)
            return Fail(m_host.GetLastError());
        std::unique_ptr<ETable> table = factory->OpenAttributeTable(
            m_options.user, m_options.password, m_options.dsn, m_options.table, nullptr);
        if (!table)
            return Fail("cannot open attribute table \"" + m_options.table + "\" of \"" +
                        m_options.dsn + "\"");
        // --describe is checked before --key; the parser refuses the two together.
        if (m_options.describe) {
            DescribeTable(*table);
            return 0;
        }
        if (!m_options.keyField.empty())
            return LookUpKey(*table);
        std::unique_ptr<ERecordSet> recordSet = table->CreateRecordSet(m_options.where, nullptr);
        return Dump(*table, recordSet.get());
    }

    // Writes "field=value" for every field of the record whose key field holds the
    // given value; a numeric key field is given a number.
    int LookUpKey(ETable& table) {
        // A table that refuses the key field ends the command before any lookup.
        if (!table.SetKeyField(m_options.keyField))
            return Fail("table \"" + table.GetName() + "\" cannot use \"" + m_options.keyField +
                        "\" as its key");
        const std::vector<ETableField>& fields = table.GetFields();
        EDBValue key = EDBValue::String(m_options.keyValue);
        // Names are compared ignoring case, and a matching field gives the key its type: --key
        // ID=42 on an integer ID gives Integer(42), while a text field keeps "42" as a string.
        for (const ETableField& field : fields) {
            if (EqualsIgnoreCase(field.m_name, m_options.keyField))
                key = KeyValueFor(field, m_options.keyValue);
        }
        bool found = false;
        // Fields that cannot be queried are skipped; the record counts as found when any field
        // answers, and a null value is written with an empty right side, e.g. "NAME=".
        for (const ETableField& field : fields) {
            EDBValue value;
            if (!table.QueryValue(field.m_name, key, value))
                continue;
            found = true;
            m_out << field.m_name << "=" << (value.IsNull() ? "" : value.GetString()) << "\n";
        }
        if (!found)
            return Fail("no record of table \"" + table.GetName() + "\" has " + m_options.keyField +
                        " = " + m_options.keyValue);
        return 0;
    }

    int Dump(ETable& table, ERecordSet* recordSet) {
        // Checks run from a missing record set, to a where clause the source rejected, to a failed
        // query; only after all three pass are records written in the chosen format, up to
        // --limit.
        if (!recordSet)
            return Fail("table \"" + table.GetName() + "\" made no record set");
        if (!recordSet->GetQueryError().empty())
            return Fail("bad where clause \"" + m_options.where +
                        "\": " + recordSet->GetQueryError());
        if (recordSet->HasErr())
            return Fail("the query on table \"" + table.GetName() + "\" failed");
        WriteRecords(*recordSet, table.GetFields(), m_options.format, m_options.limit, m_out);
        return 0;
    }

    const DsInfoOptions& m_options;
    PluginHost& m_host;
    std::ostream& m_out;
    std::ostream& m_err;
    std::unique_ptr<EDataSourceFactory> m_factory;
    std::unique_ptr<EDataSource> m_source;
};

}  // namespace

int RunDsInfoCommand(const DsInfoOptions& options, PluginHost& host, std::ostream& out,
                     std::ostream& err) {
    return Session(options, host, out, err).Run();
}
