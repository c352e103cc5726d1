#include "plugins/draftsrc/source/CadTable.h"

#include <filesystem>
#include <system_error>

#include "platform/sys/FileSystemPath.h"
#include "plugins/draftsrc/source/CadDataSource.h"
#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadRecordSet.h"
#include "plugins/draftsrc/source/CadValues.h"
#include "plugins/framework/Exceptions.h"
#include "plugins/framework/TextCompare.h"

namespace draftsrc {

E_IMPLEMENT_RUNTIME_CLASS(CadTable, EFeatureTable)

namespace {

std::string JoinPath(const std::string& folder, const std::string& name) {
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return folder + (separated ? "" : "\\") + name;
}

std::string TrimRight(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// An index older than its drawing describes another drawing.
bool OlderThan(const std::string& path, const std::string& other) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) {
        return true;
    }
    const auto otherTime = std::filesystem::last_write_time(other, error);
    return !error && time < otherTime;
}

}  // namespace

CadTable::CadTable(EDataSource* dataSource, std::string folder, std::string name,
                   int32_t featureKind, DrawingCache& cache)
    : EFeatureTable(name),
      m_folder(std::move(folder)),
      m_featureKind(featureKind),
      m_userData(dataSource, name + ".META", name),
      m_cache(cache),
      m_dataSource(dataSource) {
    // The one look at the file a table takes: it also tells the cache
    // whether the drawing it holds is still the file's.
    std::optional<FileStamp> stamp;
    m_filePath = tractview::sys::toFileSystemPath(JoinPath(m_folder, name), stamp);
    m_fileExists = stamp && stamp->regularFile;
    if (!m_fileExists) {
        return;
    }
    const int32_t source = SourceKindOfPath(m_filePath);
    if (source == kCadSourceByContent) {
        throw EFileException(EFileException::accessDenied, -1, m_filePath);
    }
    const auto* cadSource = dynamic_cast<const CadDataSource*>(dataSource);
    const CadReadOptions options{cadSource != nullptr && cadSource->ReadsWhole()};
    m_featureSet =
        std::make_unique<CadFeatureSet>(m_filePath, source, m_featureKind, m_cache, options, stamp);
}

CadTable::~CadTable() {
    std::lock_guard lock(m_lock);
    m_index.Close();
    m_featureSet.reset();
}

CadFeatureSet* CadTable::GetFeatureSet() {
    EnsureLoaded();
    return m_featureSet && m_featureSet->Drawing() != nullptr ? m_featureSet.get() : nullptr;
}

long CadTable::GetFeatureCount() {
    CadFeatureSet* features = GetFeatureSet();
    return features != nullptr ? features->Count() : 0;
}

void CadTable::EnsureLoaded() {
    std::lock_guard lock(m_lock);
    if (!m_fileExists || !m_loadPending) {
        return;
    }
    // A drawing that cannot be read leaves the table without fields and
    // features; the load is not tried again.
    m_loadPending = false;
    if (m_featureSet && m_featureSet->Load()) {
        m_fields = m_featureSet->Fields().Fields();
    } else {
        m_fields.clear();
    }
    m_ownFieldCount = m_fields.size();
}

bool CadTable::CanEdit() {
    return false;
}

bool CadTable::IsFieldIndexed(const std::string&) {
    return false;
}

bool CadTable::BuildIndex(const std::string&, bool) {
    return false;
}

bool CadTable::RemoveIndex(const std::string&) {
    return false;
}

bool CadTable::UpdateIndices() {
    return false;
}

bool CadTable::CanModifyIndex() {
    return false;
}

long CadTable::GetNumRecords() {
    return m_fileExists ? GetFeatureCount() : 0;
}

std::string CadTable::GetWorkingDirectory() {
    return m_folder;
}

int CadTable::GetCodePage() {
    return 0;
}

void CadTable::SetCodePage(int) {}

std::unique_ptr<ERecordSet> CadTable::CreateRecordSet(const std::string& where,
                                                      const std::vector<std::string>* columns) {
    if (GetFilterShape() != nullptr) {
        const RecNumSet candidates = StartingSet();
        return NewRecordSet(where, columns, &candidates);
    }
    return NewRecordSet(where, columns, nullptr);
}

std::unique_ptr<EShape> CadTable::GetShape(long featureId) {
    std::unique_ptr<EShape> shape = MakeShapeOfType(GetShapeType());
    if (!shape || !QueryShape(featureId, *shape)) {
        return nullptr;
    }
    return shape;
}

bool CadTable::QueryShape(long featureId, EShape& shape) {
    std::lock_guard lock(m_lock);
    CadFeatureSet* features = GetFeatureSet();
    if (features == nullptr) {
        if (auto* multi = dynamic_cast<EMultiShape*>(&shape)) {
            multi->SetEmpty();
        }
        return false;
    }
    return features->QueryShape(featureId, shape);
}

void CadTable::Close() {
    m_isOpen = false;
    m_openCount = 0;
}

void CadTable::ClearCache() {}

bool CadTable::Open() {
    if (!m_fileExists) {
        throw EFileException(EFileException::fileNotFound, -1, m_filePath);
    }
    EnsureLoaded();
    // A drawing that cannot be read is not shown as an empty table.
    if (m_featureSet && m_featureSet->Drawing() == nullptr) {
        if (auto* source = dynamic_cast<CadDataSource*>(m_dataSource)) {
            source->RecordError(m_featureSet->LoadError());
        }
        return false;
    }
    m_isOpen = true;
    ++m_openCount;
    return true;
}

bool CadTable::OpenWithMode(int mode) {
    return mode == 0 && Open();
}

ERectangle CadTable::GetExtent() {
    if (!m_fileExists) {
        return {};
    }
    CadFeatureSet* features = GetFeatureSet();
    return features != nullptr ? features->Extent() : ERectangle();
}

int CadTable::GetShapeType() {
    if (!m_fileExists) {
        return -2;
    }
    EnsureLoaded();
    return ShapeTypeOfFeatureKind(m_featureKind);
}

bool CadTable::OpenIndex() {
    std::lock_guard lock(m_lock);
    if (m_index.IsOpen()) {
        return true;
    }
    CadFeatureSet* features = GetFeatureSet();
    if (features == nullptr) {
        return false;
    }
    const std::string& path = features->IndexPath();
    if (!BinIndex::IndexExists(path) || OlderThan(path, m_filePath) ||
        OlderThan(BinIndex::CompanionPath(path), m_filePath)) {
        return false;
    }
    if (!m_index.Open(path) || m_index.GetRecordCount() != features->Count()) {
        m_index.Close();
        return false;
    }
    return true;
}

bool CadTable::HasSpatialIndex() {
    return OpenIndex();
}

bool CadTable::BuildSpatialIndex(bool force) {
    std::lock_guard lock(m_lock);
    if (!force && HasSpatialIndex()) {
        return true;
    }
    m_index.Close();
    CadFeatureSet* features = GetFeatureSet();
    if (features == nullptr) {
        return false;
    }
    const std::string& path = features->IndexPath();
    BinIndex::RemoveFiles(path);
    if (features->Count() == 0) {
        return false;
    }
    BinIndexBuilder builder(features->Count(), features->Extent());
    for (long id = 1; id <= features->Count(); ++id) {
        ERectangle bounds;
        if (features->FeatureBounds(id, bounds) && !builder.Add(id, bounds)) {
            BinIndex::RemoveFiles(path);
            return false;
        }
    }
    return builder.Finish(path);
}

long CadTable::SpatialCandidates(const ERectangle& rect, RecNumSet& set) {
    std::lock_guard lock(m_lock);
    if (OpenIndex()) {
        RecNumSet found;
        if (m_index.Search(rect, found)) {
            set.And(found);
        }
    }
    return set.GetCount();
}

RecNumSet CadTable::NewRecNumSet() {
    return RecNumSet(GetFeatureCount());
}

RecNumSet CadTable::StartingSet() {
    RecNumSet set(GetFeatureCount(), true);
    if (const EShape* filter = GetFilterShape()) {
        SearchFeatures(*filter, GetFilterMethod(), set);
    }
    return set;
}

std::unique_ptr<ERecordSet> CadTable::NewRecordSet(const std::string& where,
                                                   const std::vector<std::string>* columns,
                                                   const RecNumSet* candidates) {
    auto recordSet = std::make_unique<CadRecordSet>(this, columns);
    recordSet->Query(JoinWhereClauseWithAnd(GetFilterExpression(), where), candidates);
    return recordSet;
}

std::unique_ptr<ERecordSet> CadTable::SearchByShape(const EShape& shape, int method, bool flag,
                                                    const std::string& where,
                                                    const std::vector<std::string>* columns) {
    RecNumSet set = StartingSet();
    if (!SearchFeatures(shape, method, set, flag)) {
        return nullptr;
    }
    return NewRecordSet(where, columns, &set);
}

std::unique_ptr<ERecordSet> CadTable::SearchWithinDistance(
    const EShape& shape, double distance, const std::string& where,
    const std::vector<std::string>* columns) {
    RecNumSet set = StartingSet();
    if (!FindFeaturesWithinDistance(shape, distance, set)) {
        return nullptr;
    }
    return NewRecordSet(where, columns, &set);
}

template <class Search>
std::unique_ptr<ERecordSet> CadTable::SearchEachShape(ERecordSet& source, const std::string& where,
                                                      const std::vector<std::string>* columns,
                                                      Search search) {
    const RecNumSet start = StartingSet();
    RecNumSet result(start.GetSize());
    for (bool more = source.MoveFirst(); more && !source.IsEOF(); more = source.MoveNext()) {
        std::unique_ptr<EShape> shape = source.GetShape();
        if (!shape) {
            continue;
        }
        RecNumSet found = start;
        if (search(*shape, found) && !found.IsEmpty()) {
            result.Or(found);
        }
    }
    source.MoveFirst();
    return NewRecordSet(where, columns, &result);
}

std::unique_ptr<ERecordSet> CadTable::SearchByRecordSetShapes(
    ERecordSet& source, int method, bool flag, const std::string& where,
    const std::vector<std::string>* columns) {
    if (method < kExtentOverlap || method > kIdentical) {
        return nullptr;
    }
    return SearchEachShape(source, where, columns, [&](const EShape& shape, RecNumSet& set) {
        return SearchFeatures(shape, method, set, flag);
    });
}

std::unique_ptr<ERecordSet> CadTable::SearchRecordSetWithinDistance(
    ERecordSet& source, double distance, const std::string& where,
    const std::vector<std::string>* columns) {
    if (!(distance >= 0)) {
        return nullptr;
    }
    return SearchEachShape(source, where, columns, [&](const EShape& shape, RecNumSet& set) {
        return FindFeaturesWithinDistance(shape, distance, set);
    });
}

bool CadTable::QueryFeatureValue(const std::string& field, const EDBValue& featureId,
                                 EDBValue& value) {
    value.SetNull();
    if (!m_fileExists) {
        return false;
    }
    if (EqualsIgnoreCase(field, "Shape")) {
        value = featureId;
        return true;
    }
    std::lock_guard lock(m_lock);
    if (EqualsIgnoreCase(field, "FeatureId")) {
        // The feature's own number, not a value of its record.
        if (GetFeatureSet() == nullptr ||
            GetFeatureSet()->Feature(featureId.GetInteger()) == nullptr) {
            return false;
        }
        value.SetInteger(featureId.GetInteger());
        return true;
    }
    CadFeatureSet* features = GetFeatureSet();
    const int index = FindField(field);
    const long id = featureId.GetInteger();
    if (features == nullptr || index < 0 || static_cast<std::size_t>(index) >= m_ownFieldCount ||
        features->Feature(id) == nullptr) {
        return false;
    }
    const ETableField& definition = m_fields[static_cast<std::size_t>(index)];
    switch (definition.m_type) {
        case eFieldTypeUnknown:
            return false;
        case eFieldTypeNumeric:
        case eFieldTypeSingle:
        case eFieldTypeDouble:
            value.SetReal(features->NumericValue(id, definition.m_name), definition.m_scale);
            return true;
        case eFieldTypeInteger:
        case eFieldTypeSmallInteger:
            value.SetInteger(TruncatedInteger(features->NumericValue(id, definition.m_name)));
            return true;
        default:
            value.SetString(TrimRight(features->TextValue(id, definition.m_name)));
            return true;
    }
}

}  // namespace draftsrc
