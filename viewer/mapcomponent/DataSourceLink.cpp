/*
 * Opens a named data source through the first plug-in factory that accepts its connection strings,
 * and hands out its tables. parseDataSourceName turns the name into connection strings. open walks
 * the plug-ins while holding one process-wide lock on the shared PluginHost. When the first
 * attempt fails with a user and no password, it asks a prompt once and caches a password that
 * works, keyed by server, database and user. A link owns its factory, its source and the first
 * workspace. Each table it opens holds a shared reference to the link, so the link outlives its
 * tables.
 */
#include "viewer/mapcomponent/DataSourceLink.h"

#include <QRegularExpression>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "plugins/framework/DataSource.h"
#include "plugins/framework/Factory.h"
#include "plugins/framework/PluginHost.h"
#include "plugins/framework/Table.h"
#include "plugins/framework/Workspace.h"

namespace mapcomponent {

namespace {

// One host for the process: plug-in libraries stay loaded once opened.
PluginHost& host() {
    // Built on first use from pluginFolder, so the environment variable is read only once per
    // process.
    static PluginHost instance(pluginFolder());
    return instance;
}

// Guards the shared host. open holds it for its whole search.
std::mutex& hostMutex() {
    static std::mutex mutex;
    return mutex;
}

struct PasswordCache {
    std::mutex mutex;
    DataSourceLink::PasswordPrompt prompt;
    std::map<std::string, std::string> passwords;  // by server, database and user
};

PasswordCache& passwordCache() {
    static PasswordCache cache;
    return cache;
}

// Newlines separate the parts. Server "pg:h", database "5432:d" and user "u" give
// "pg:h\n5432:d\nu".
std::string passwordKey(const ConnectionStrings& strings) {
    return strings.server + '\n' + strings.database + '\n' + strings.user;
}

// Turns EDataSourceFactory's last error code into text. Any code other than 5, 7 or 8 gives the
// refusal text with the number.
QString factoryErrorText(int code) {
    switch (code) {
        case 5:
            return QStringLiteral("a connection string is missing or malformed");
        case 7:
            return QStringLiteral("the folder does not exist");
        case 8:
            return QStringLiteral("the path is not a folder");
        default:
            return QStringLiteral("the server refused the connection (error %1)").arg(code);
    }
}

}  // namespace

// A non-empty environment variable wins. Otherwise the folder of the running executable is used,
// or "." when /proc/self/exe cannot be read.
std::string pluginFolder() {
    if (const char* folder = std::getenv("TRACTVIEW_PLUGIN_DIR"); folder && *folder) {
        return folder;
    }
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}

std::optional<ConnectionStrings> parseDataSourceName(const QString& name, QString* error) {
    // The server form is a word, a colon, and a rest that contains '='. Any other name becomes the
    // database string as a whole, with server, user and password empty.
    static const QRegularExpression serverForm(QStringLiteral("^([A-Za-z][A-Za-z0-9_]*):(.*=.*)$"));
    const QRegularExpressionMatch match = serverForm.match(name.trimmed());
    if (!match.hasMatch()) {
        return ConnectionStrings{{}, {}, {}, name.trimmed().toStdString()};
    }
    QString host, instance, database, user;
    // Keys are matched in lower case, but values keep their case. A later duplicate key overrides
    // an earlier one, and a pair without '=' gives an empty value. For "pg:host=h port=5432
    // dbname=d user=u" the result is server "pg:h", user "u" and database "5432:d".
    for (const QString& pair : match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = pair.left(equals).toLower();
        const QString value = equals < 0 ? QString() : pair.mid(equals + 1);
        if (key == QLatin1String("host")) {
            host = value;
        } else if (key == QLatin1String("port") || key == QLatin1String("service")) {
            instance = value;
        } else if (key == QLatin1String("dbname")) {
            database = value;
        } else if (key == QLatin1String("user")) {
            user = value;
        } else {
            // Any other key, including password, rejects the whole name.
            if (error != nullptr) {
                *error =
                    key == QLatin1String("password")
                        ? QStringLiteral("a data-source name never holds a password")
                        : QStringLiteral("unknown keyword \"%1\" in the data-source name").arg(key);
            }
            return std::nullopt;
        }
    }
    return ConnectionStrings{(match.captured(1) + QLatin1Char(':') + host).toStdString(),
                             user.toStdString(),
                             {},
                             (instance + QLatin1Char(':') + database).toStdString()};
}

// open copies the prompt under this same mutex and calls it after releasing the lock.
void DataSourceLink::setPasswordPrompt(PasswordPrompt prompt) {
    std::lock_guard lock(passwordCache().mutex);
    passwordCache().prompt = std::move(prompt);
}

std::shared_ptr<DataSourceLink> DataSourceLink::open(const QString& name, QString* error) {
    if (error != nullptr) {
        error->clear();
    }
    std::optional<ConnectionStrings> strings = parseDataSourceName(name, error);
    if (!strings) {
        return nullptr;
    }
    std::lock_guard lock(hostMutex());
    // The first factory that can connect decides the result. If its connection fails, open returns
    // null without trying other plug-ins. If no plug-in accepts, the result is null and error
    // stays empty.
    for (const PluginEntry& entry : host().ListPlugins()) {
        if (entry.kind != PluginKind::DataSource) {
            continue;
        }
        std::unique_ptr<EDataSourceFactory> factory = host().LoadDataSourceFactory(entry.typeName);
        if (!factory || !factory->CanConnect(strings->server, strings->user, strings->password,
                                             strings->database)) {
            continue;
        }
        std::shared_ptr<DataSourceLink> link(new DataSourceLink);
        link->name_ = name;
        link->typeName_ = QString::fromStdString(entry.typeName);
        // Only a name in the server form yields a non-empty server string.
        link->server_ = !strings->server.empty();
        const std::string key = passwordKey(*strings);
        {
            std::lock_guard passwords(passwordCache().mutex);
            if (auto known = passwordCache().passwords.find(key);
                known != passwordCache().passwords.end()) {
                // Parsing never yields a password, so a cached one is the only password that
                // reaches the first attempt.
                strings->password = known->second;
            }
        }
        // m_lastError is static. Resetting it before each attempt makes the reported error belong
        // to this attempt.
        EDataSourceFactory::m_lastError = 0;
        link->source_ = factory->CreateDataSource(strings->server, strings->user, strings->password,
                                                  strings->database);
        if (!link->source_ && !strings->user.empty() && strings->password.empty()) {
            // libpq's own sources had no password: ask once, keep it for the session.
            PasswordPrompt prompt;
            {
                std::lock_guard passwords(passwordCache().mutex);
                prompt = passwordCache().prompt;
            }
            if (prompt) {
                // A missing or empty answer means there is no retry. The answer is cached only
                // when the retry connects.
                if (std::optional<std::string> asked = prompt(name); asked && !asked->empty()) {
                    EDataSourceFactory::m_lastError = 0;
                    link->source_ = factory->CreateDataSource(strings->server, strings->user,
                                                              *asked, strings->database);
                    if (link->source_) {
                        std::lock_guard passwords(passwordCache().mutex);
                        passwordCache().passwords[key] = *asked;
                    }
                }
            }
        }
        if (!link->source_) {
            if (error != nullptr) {
                *error = factoryErrorText(EDataSourceFactory::m_lastError);
            }
            return nullptr;
        }
        std::vector<std::string> workspaces;
        // Only the first workspace name is opened.
        if (link->source_->GetWorkspaceNames(workspaces) && !workspaces.empty()) {
            link->workspace_ = link->source_->OpenWorkspace(workspaces.front());
        }
        if (!link->workspace_) {
            if (error != nullptr) {
                *error = QStringLiteral("the data source offers no workspace");
            }
            return nullptr;
        }
        // The factory is kept only once the source and workspace are open.
        link->factory_ = std::move(factory);
        return link;
    }
    return nullptr;
}

DataSourceLink::~DataSourceLink() {
    // Tables are gone (they hold this link); the workspace goes before its source.
    workspace_.reset();
    source_.reset();
}

QStringList DataSourceLink::tableNames() const {
    std::vector<std::string> names;
    QStringList list;
    // When GetTableNames fails, the list is empty.
    if (workspace_->GetTableNames(names, nullptr)) {
        for (const std::string& table : names) {
            list.push_back(QString::fromStdString(table));
        }
    }
    return list;
}

std::shared_ptr<ETable> DataSourceLink::openTable(const QString& table) const {
    std::unique_ptr<ETable> opened;
    try {
        opened = workspace_->OpenTable(table.toStdString());
        // A table that is not yet open is opened here. A failed open, or any std::exception, gives
        // null.
        if (opened && !opened->IsOpen() && (!opened->Open() || !opened->IsOpen())) {
            opened.reset();
        }
    } catch (const std::exception&) {
        opened.reset();
    }
    if (!opened) {
        return nullptr;
    }
    // The table holds its link, so the source outlives every table opened on it.
    auto self = shared_from_this();
    return std::shared_ptr<ETable>(opened.release(), [self](ETable* t) { delete t; });
}

// The message and the SQL message are joined with "; ". The result is empty when the source
// reports no extended error information.
QString DataSourceLink::lastError() const {
    if (!source_->HasExtendedErrorInfo()) {
        return {};
    }
    long code = 0, extended = 0;
    std::string message, sqlMessage;
    source_->QueryExtendedErrorInfo(code, extended, message, sqlMessage);
    QString text = QString::fromStdString(message);
    if (!sqlMessage.empty()) {
        text += (text.isEmpty() ? QString() : QStringLiteral("; ")) +
                QString::fromStdString(sqlMessage);
    }
    return text;
}

}  // namespace mapcomponent
