// Finds plug-ins through the registry, loads their libraries and obtains
// their factories. A missing or broken plug-in is reported through
// GetLastError(), never fatal.
//
// Libraries stay mapped for the life of the process once loaded, so objects a
// plug-in made remain usable whatever order the caller destroys them in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugins/framework/Factory.h"
#include "plugins/framework/PluginRegistration.h"

struct PluginEntry {
    PluginKind kind;
    std::string typeName;        // the registry value name, e.g. "Cad"
    std::string registeredFile;  // the registry value data, e.g. "draftsrc.dll"
};

class PluginHost {
  public:
    // `programDir`: the folder holding the plug-in libraries; empty for the
    // program folder (command line, TRACTVIEW_HOME or the executable's folder).
    explicit PluginHost(std::string programDir = {});
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    const std::string& GetProgramDir() const { return m_programDir; }

    // Every registered plug-in: data sources first, then attribute tables.
    std::vector<PluginEntry> ListPlugins() const;

    // Our library name for a registered file name: "draftsrc.dll" gives
    // "libdraftsrc.so"; a name already in our form is kept.
    static std::string LibraryFileName(const std::string& registeredFile);
    // The library in the program folder, else, for an installed program, in
    // <prefix>/lib/tractview; the program folder's path when neither has it.
    std::string LibraryPath(const std::string& registeredFile) const;

    // The factory of the plug-in registered under `typeName` (compared
    // without regard to case) under the key of its kind; null on failure.
    std::unique_ptr<EDataSourceFactory> LoadDataSourceFactory(const std::string& typeName);
    std::unique_ptr<EAttributeTableFactory> LoadAttributeTableFactory(const std::string& typeName);
    // Loads the library at `path` and calls its DllLoadFactory.
    std::unique_ptr<Factory> LoadFactory(const std::string& path);

    // Calls the library's DllRegisterServer or DllUnregisterServer.
    bool RegisterLibrary(const std::string& path);
    bool UnregisterLibrary(const std::string& path);

    const std::string& GetLastError() const { return m_lastError; }

  private:
    void* OpenLibrary(const std::string& path);
    void* FindExport(void* library, const std::string& path, const char* name);
    bool FindEntry(PluginKind kind, const std::string& typeName, PluginEntry& entry);
    bool CallRegistration(const std::string& path, const char* exportName);
    template <class FactoryKind>
    std::unique_ptr<FactoryKind> LoadFactoryOfKind(PluginKind kind, const std::string& typeName);

    std::string m_programDir;
    std::vector<void*> m_libraries;
    std::string m_lastError;
};
