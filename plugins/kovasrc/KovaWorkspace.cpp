/*
 * Lists the server's layers as table names and opens them as feature or attribute tables. The
 * workspace keeps its own connection hold and copies of the host and database rather than
 * referring back to its data source. Its user data is named "<name>.META".
 */
#include "plugins/kovasrc/KovaWorkspace.h"

#include "plugins/framework/FeatureTable.h"
#include "plugins/kovasrc/EKovaTable.h"
#include "plugins/kovasrc/KovaAttributeTable.h"
#include "plugins/kovasrc/KovaDataSource.h"

E_IMPLEMENT_RUNTIME_CLASS(KovaWorkspace, EWorkspace)

namespace {

// Gives one name per kind bit, and both line masks give ".Lines". For example, "owner.roads.shape"
// with the area, point and multipart bits and annotation gives ".Polygons", ".MultiPoints" and
// ".Annotations".
void AppendLayerNames(const std::string& layer, int32_t bits, bool annotated,
                      std::vector<std::string>& names) {
    if (bits & KV_AREA_TYPE_MASK)
        names.push_back(layer + ".Polygons");
    if (bits & (KV_LINE_TYPE_MASK | KV_SIMPLE_LINE_TYPE_MASK))
        names.push_back(layer + ".Lines");
    if (bits & KV_POINT_TYPE_MASK)
        names.push_back(layer + ((bits & KV_MULTIPART_TYPE_MASK) ? ".MultiPoints" : ".Points"));
    if (annotated)
        names.push_back(layer + ".Annotations");
}

}  // namespace

KovaWorkspace::KovaWorkspace(KovaDataSource& dataSource, std::string name)
    : m_name(name),
      m_userData(&dataSource, name + ".META", name),
      m_connection(dataSource.GetConnection()),
      m_host(dataSource.GetHost()),
      m_database(dataSource.GetDatabase()) {}

bool KovaWorkspace::GetTableNames(std::vector<std::string>& names, const ERuntimeClass* kind) {
    // Asking for any kind other than feature tables lists nothing but still succeeds.
    if (kind && kind != &EFeatureTable::classEFeatureTable)
        return true;
    KV_LAYERINFO* layers = nullptr;
    int32_t count = 0;
    if (m_connection->Record(KV_layer_get_info_list(m_connection.handle(), &layers, &count)) !=
        KV_SUCCESS)
        return false;
    bool listed = true;
    // Stops at the first layer whose details cannot be read. Names gathered so far stay and the
    // result is false.
    for (int32_t i = 0; i < count && listed; ++i) {
        char table[KV_QUALIFIED_TABLE_NAME_LEN] = {};
        char column[KV_MAX_NAME_LEN] = {};
        int32_t bits = 0;
        listed = m_connection->Record(KV_layerinfo_get_spatial_column(layers[i], table, column)) ==
                     KV_SUCCESS &&
                 m_connection->Record(KV_layerinfo_get_shape_types(layers[i], &bits)) == KV_SUCCESS;
        if (listed)
            AppendLayerNames(std::string(table) + "." + column, bits,
                             KV_layerinfo_has_anno(layers[i]) != 0, names);
    }
    // The list is freed on every path once it has been fetched.
    KV_layer_free_info_list(count, layers);
    return listed;
}

std::unique_ptr<ETable> KovaWorkspace::OpenTable(const std::string& name) {
    // The table gets the raw connection along with the host and database copies.
    return std::make_unique<EKovaTable>(m_connection.get(), name, m_host, m_database);
}

const ERuntimeClass* KovaWorkspace::GetDefaultTableKind() {
    return &EFeatureTable::classEFeatureTable;
}

std::unique_ptr<ETable> KovaWorkspace::OpenAttributeTable(const std::string& name) {
    return std::make_unique<KovaAttributeTable>(m_connection.get(), name);
}
