#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class EDataSource;
class EDataSourceFactory;
class ETable;
class EWorkspace;

namespace mapcomponent {

// The four strings a data-source plug-in's factory takes.
struct ConnectionStrings {
    std::string server;
    std::string user;
    std::string password;
    std::string database;
};

// Reads a data-source name as a data connection stores it. Two forms:
//   "<Type>:host=H port=P dbname=D user=U"  a server: server "<Type>:H", database "P:D",
//                                          user U (the password never travels in a name);
//   anything else                          the database string as it is ("[CADLine]/dxf").
// Nothing, with the reason, when the server form names a password or an unknown keyword.
std::optional<ConnectionStrings> parseDataSourceName(const QString& name, QString* error = nullptr);

// One open data source of a registered plug-in and its first workspace. Tables opened
// through it keep it alive.
class DataSourceLink : public std::enable_shared_from_this<DataSourceLink> {
  public:
    // The data source of the first registered plug-in that accepts the name; nothing
    // when no plug-in accepts it. `error` tells why a plug-in that accepted it could not
    // connect (empty when none accepted).
    static std::shared_ptr<DataSourceLink> open(const QString& name, QString* error = nullptr);
    ~DataSourceLink();
    DataSourceLink(const DataSourceLink&) = delete;
    DataSourceLink& operator=(const DataSourceLink&) = delete;

    const QString& name() const { return name_; }
    const QString& typeName() const { return typeName_; }
    // True when the name is a server's ("<Type>:host=... user=..."): its tables live on
    // the server and are read a window at a time.
    bool isServer() const { return server_; }
    QStringList tableNames() const;
    // The open table, or nothing when it does not exist or does not open.
    std::shared_ptr<ETable> openTable(const QString& table) const;
    // The source's last error text, for messages.
    QString lastError() const;

    // Asks the user for the password of a server connection that libpq's own sources
    // (password file, environment) could not log in with; nothing when cancelled.
    using PasswordPrompt = std::function<std::optional<std::string>(const QString& connection)>;
    // Without a prompt (the default) a refused login is reported, never asked about.
    static void setPasswordPrompt(PasswordPrompt prompt);

  private:
    DataSourceLink() = default;

    QString name_;
    QString typeName_;
    bool server_ = false;
    std::unique_ptr<EDataSourceFactory> factory_;
    std::unique_ptr<EDataSource> source_;
    std::unique_ptr<EWorkspace> workspace_;
};

// The folder the data-source plug-ins are loaded from: TRACTVIEW_PLUGIN_DIR when set,
// else the running program's folder.
std::string pluginFolder();

}  // namespace mapcomponent
