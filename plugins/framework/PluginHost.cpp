/*
 * Loads plug-in libraries with dlopen and gets factories from their DllLoadFactory export.
 * Plug-ins are found through the machine's registry, under one key per plug-in kind, whose values
 * map a type name to a registered file. That file name becomes a shared-library name, which is
 * looked for beside the program and then in an installed library folder. Each failure leaves a
 * message in m_lastError, which loading and registration clear first. Opened libraries are kept in
 * m_libraries and closed when the host is destroyed.
 */
#include "plugins/framework/PluginHost.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/sys/InstallLayout.h"
#include "platform/sys/ProgramDir.h"
#include "plugins/framework/Registry.h"
#include "plugins/framework/TextCompare.h"

PluginHost::PluginHost(std::string programDir)
    : m_programDir(programDir.empty() ? tractview::sys::programDir() : std::move(programDir)) {}

PluginHost::~PluginHost() {
    for (void* library : m_libraries)
        dlclose(library);
}

std::vector<PluginEntry> PluginHost::ListPlugins() const {
    std::vector<PluginEntry> entries;
    for (PluginKind kind : {PluginKind::DataSource, PluginKind::AttributeTable}) {
        CRegistry registry(CRegistry::Hive::LocalMachine);
        if (!registry.MoveTo(PluginKeyPath(kind), 0))
            continue;
        // Each value under the kind's key is one plug-in: the value name is its type name and the
        // data is its registered file.
        for (auto& [name, data] : registry.GetValues())
            entries.push_back({kind, name, data});
    }
    return entries;
}

std::string PluginHost::LibraryFileName(const std::string& registeredFile) {
    std::string base = registeredFile;
    // A ".dll" ending in any case is dropped, so "Roads.DLL" becomes "libRoads.so".
    if (base.size() > 4 && EqualsIgnoreCase(std::string_view(base).substr(base.size() - 4), ".dll"))
        base.resize(base.size() - 4);
    else if (base.ends_with(".so"))
        return base.starts_with("lib") ? base : "lib" + base;
    return "lib" + base + ".so";
}

std::string PluginHost::LibraryPath(const std::string& registeredFile) const {
    const std::string file = LibraryFileName(registeredFile);
    const std::string inProgramDir = m_programDir + "/" + file;
    std::error_code error;
    // The error_code overload keeps an unreadable path from throwing; such a path simply counts as
    // absent.
    if (std::filesystem::exists(inProgramDir, error))
        return inProgramDir;
    // An installed program keeps its plug-ins apart from its project.
    if (const auto libraries = tractview::sys::installedLibraryDir()) {
        const std::string installed = *libraries + "/" + file;
        if (std::filesystem::exists(installed, error))
            return installed;
    }
    // When neither place has the file, the program-directory path is returned and the load then
    // fails there.
    return inProgramDir;
}

void* PluginHost::OpenLibrary(const std::string& path) {
    // RTLD_NODELETE keeps the code mapped after dlclose, for objects that
    // outlive the host.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        // dlerror is read at once because it describes only the most recent failure.
        const char* reason = dlerror();
        m_lastError =
            "cannot load plug-in library " + path + ": " + (reason ? reason : "unknown error");
        return nullptr;
    }
    m_libraries.push_back(library);
    return library;
}

void* PluginHost::FindExport(void* library, const std::string& path, const char* name) {
    // Clears any earlier dlerror state before the lookup.
    dlerror();
    void* symbol = dlsym(library, name);
    if (!symbol)
        m_lastError = "plug-in library " + path + " has no " + name + " export";
    return symbol;
}

std::unique_ptr<Factory> PluginHost::LoadFactory(const std::string& path) {
    m_lastError.clear();
    void* library = OpenLibrary(path);
    if (!library)
        return nullptr;
    auto loadFactory =
        reinterpret_cast<DllLoadFactoryFunction>(FindExport(library, path, "DllLoadFactory"));
    if (!loadFactory)
        return nullptr;
    // The host takes ownership of whatever object the export returns.
    std::unique_ptr<Factory> factory(loadFactory());
    if (!factory)
        m_lastError = "the DllLoadFactory of " + path + " made no factory";
    return factory;
}

bool PluginHost::FindEntry(PluginKind kind, const std::string& typeName, PluginEntry& entry) {
    for (PluginEntry& candidate : ListPlugins()) {
        // The first entry whose kind matches and whose type name matches, ignoring case, wins.
        if (candidate.kind == kind && EqualsIgnoreCase(candidate.typeName, typeName)) {
            entry = std::move(candidate);
            return true;
        }
    }
    m_lastError = std::string("no ") +
                  (kind == PluginKind::DataSource ? "data source" : "attribute table") +
                  " plug-in is registered as \"" + typeName + "\"";
    return false;
}

template <class FactoryKind>
std::unique_ptr<FactoryKind> PluginHost::LoadFactoryOfKind(PluginKind kind,
                                                           const std::string& typeName) {
    PluginEntry entry;
    if (!FindEntry(kind, typeName, entry))
        return nullptr;
    std::string path = LibraryPath(entry.registeredFile);
    std::unique_ptr<Factory> factory = LoadFactory(path);
    if (!factory)
        return nullptr;
    // A factory of the wrong kind is deleted when `factory` goes out of scope.
    auto* wanted = dynamic_cast<FactoryKind*>(factory.get());
    if (!wanted) {
        m_lastError = "plug-in library " + path + " does not make " +
                      (kind == PluginKind::DataSource ? "a data-source" : "an attribute-table") +
                      " factory";
        return nullptr;
    }
    // Ownership moves from the base pointer to the derived one without deleting the object.
    factory.release();
    return std::unique_ptr<FactoryKind>(wanted);
}

std::unique_ptr<EDataSourceFactory> PluginHost::LoadDataSourceFactory(const std::string& typeName) {
    return LoadFactoryOfKind<EDataSourceFactory>(PluginKind::DataSource, typeName);
}

std::unique_ptr<EAttributeTableFactory> PluginHost::LoadAttributeTableFactory(
    const std::string& typeName) {
    return LoadFactoryOfKind<EAttributeTableFactory>(PluginKind::AttributeTable, typeName);
}

bool PluginHost::CallRegistration(const std::string& path, const char* exportName) {
    m_lastError.clear();
    void* library = OpenLibrary(path);
    if (!library)
        return false;
    auto call = reinterpret_cast<DllRegisterServerFunction>(FindExport(library, path, exportName));
    if (!call)
        return false;
    long result = call();
    // Zero means success; any other result is reported with its number.
    if (result != 0) {
        m_lastError =
            std::string(exportName) + " of " + path + " answered " + std::to_string(result);
        return false;
    }
    return true;
}

bool PluginHost::RegisterLibrary(const std::string& path) {
    return CallRegistration(path, "DllRegisterServer");
}

bool PluginHost::UnregisterLibrary(const std::string& path) {
    return CallRegistration(path, "DllUnregisterServer");
}
