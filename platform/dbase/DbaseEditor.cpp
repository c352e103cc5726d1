/*
 * Carries out the editor's changes on a GDAL in-memory copy of the table's bytes. The constructor
 * checks the table, copies it and opens the copy for update. setValue and deleteRecord write
 * through the copy's layer, and a failed write marks the editor broken so that later calls refuse.
 * commit closes the copy so the driver flushes it into the memory buffer, then replaces the file
 * with those bytes. Of the code shown, only commit writes to the table on disk.
 */
#include "platform/dbase/DbaseEditor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "platform/dbase/DbaseDataset.h"
#include "platform/dbase/DbaseError.h"
#include "platform/dbase/FieldValue.h"
#include "platform/dbase/GdalErrorCapture.h"

namespace tractview::dbase {

namespace fs = std::filesystem;

// The table's bytes as a GDAL in-memory file, removed when the copy goes.
class DbaseEditor::MemoryCopy {
  public:
    explicit MemoryCopy(const fs::path& file) {
        static std::atomic<unsigned> counter{0};
        path_ =
            "/vsimem/tractview-dbase-" + std::to_string(counter++) + "/" + file.filename().string();
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Reading to the end sets eofbit and failbit together, which is a normal finish; only a
        // failure without end of file counts as a read error.
        if (!in.good() && !in.eof()) {
            throw DbaseError("Cannot read " + file.string());
        }
        auto* buffer = static_cast<GByte*>(VSI_MALLOC_VERBOSE(bytes.size() + 1));
        if (buffer == nullptr) {
            throw DbaseError("Not enough memory to edit " + file.string());
        }
        std::copy(bytes.begin(), bytes.end(), buffer);
        // With TRUE the memory file takes over the buffer and frees it when unlinked. The handle
        // is closed at once, since only the named file is needed.
        VSIFCloseL(VSIFileFromMemBuffer(path_.c_str(), buffer, bytes.size(), TRUE));
    }
    ~MemoryCopy() { VSIUnlink(path_.c_str()); }

    const std::string& path() const { return path_; }

    // A view into the memory file's own buffer, which FALSE leaves in the file's ownership. It is
    // valid only while the file exists and is unchanged, and it is empty once the file is gone.
    std::string_view bytes() const {
        vsi_l_offset length = 0;
        GByte* data = VSIGetMemFileBuffer(path_.c_str(), &length, FALSE);
        return data != nullptr ? std::string_view(reinterpret_cast<const char*>(data), length)
                               : std::string_view();
    }

  private:
    std::string path_;
};

namespace {

// Write permission as users mean it: the file's mode allows writing (even for
// the superuser, whom access() would let through) and the system agrees.
void requireWritable(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || (status.st_mode & 0222) == 0 ||
        ::access(file.c_str(), W_OK) != 0) {
        throw DbaseError("The table " + file.string() + " is read-only");
    }
}

}  // namespace

DbaseEditor::DbaseEditor(const fs::path& file) : file_(file) {
    // Opening the table itself first checks it and tells the code page it is read in.
    const std::string encoding = DbaseTable(file).dataset_->encoding;
    requireWritable(file);
    copy_ = std::make_unique<MemoryCopy>(file);
    table_.reset(new DbaseTable(file, copy_->path(), encoding, true));
}

DbaseEditor::~DbaseEditor() {
    table_.reset();
    copy_.reset();
}

const DbaseTable& DbaseEditor::table() const {
    requireOpen();
    return *table_;
}

void DbaseEditor::requireOpen() const {
    if (!table_ || table_->dataset_->gdal == nullptr) {
        throw DbaseError("The changes to " + file_.string() + " are already finished");
    }
    if (broken_) {
        throw DbaseError("An earlier change to " + file_.string() +
                         " failed; the table is left as it was");
    }
}

std::unique_ptr<OGRFeature> DbaseEditor::liveFeature(std::int64_t record) const {
    const DbaseTable::Dataset& d = *table_->dataset_;
    // Deleted records are refused here, so neither setValue nor deleteRecord touches one.
    if (record < 0 || record >= table_->recordCount() || d.isDeleted(record)) {
        throw DbaseError("Record " + std::to_string(record) + " of " + file_.string() +
                         " does not exist");
    }
    GdalErrorCapture errors;
    std::unique_ptr<OGRFeature> feature(d.layer->GetFeature(record));
    if (!feature || errors.failed()) {
        throw DbaseError("Cannot read record " + std::to_string(record) + " of " + file_.string() +
                         ": " + errors.messageOr("read error"));
    }
    return feature;
}

void DbaseEditor::setValue(std::int64_t record, std::size_t field, const DbaseValue& value) {
    requireOpen();
    const DbaseTable::Dataset& d = *table_->dataset_;
    if (field >= d.fields.size()) {
        throw DbaseError("Field " + std::to_string(field) + " does not exist in " + file_.string());
    }
    // Converting first means a refused value throws before anything is written, leaving both the
    // copy and broken_ alone. For example, in a Real field with 2 decimals and width 4, the text
    // "3.14159" passes because "3.14" fits.
    const DbaseValue stored = valueForField(d.fields[field], value, d.encoding);
    std::unique_ptr<OGRFeature> feature = liveFeature(record);
    const int index = static_cast<int>(field);
    if (isNull(stored)) {
        feature->SetFieldNull(index);
    } else if (const auto* whole = std::get_if<std::int64_t>(&stored)) {
        feature->SetField(index, static_cast<GIntBig>(*whole));
    } else if (const auto* real = std::get_if<double>(&stored)) {
        feature->SetField(index, *real);
    } else if (d.fields[field].type == DbaseFieldType::Date) {
        // This parse cannot fail, since a Date field's stored text comes from dateText.
        const CalendarDate date = *parseDate(std::get<std::string>(stored));
        feature->SetField(index, date.year, date.month, date.day);
    } else {
        feature->SetField(index, std::get<std::string>(stored).c_str());
    }
    GdalErrorCapture errors;
    // Any complaint means the record may not hold what was asked, so the copy
    // is not committed.
    if (d.layer->SetFeature(feature.get()) != OGRERR_NONE || !errors.message().empty()) {
        // Setting broken_ before throwing makes every later call, commit included, refuse.
        broken_ = true;
        throw DbaseError("Cannot change record " + std::to_string(record) + " of " +
                         file_.string() + ": " + errors.messageOr("write error"));
    }
}

void DbaseEditor::deleteRecord(std::int64_t record) {
    requireOpen();
    liveFeature(record);
    GdalErrorCapture errors;
    if (table_->dataset_->layer->DeleteFeature(record) != OGRERR_NONE || errors.failed()) {
        broken_ = true;
        throw DbaseError("Cannot delete record " + std::to_string(record) + " of " +
                         file_.string() + ": " + errors.messageOr("write error"));
    }
}

void DbaseEditor::commit(profile::FileOps& ops) {
    requireOpen();
    // Moving table_ out finishes the editor before anything can throw. The dataset is destroyed on
    // leaving, whatever the outcome.
    std::unique_ptr<DbaseTable> finished = std::move(table_);
    requireWritable(file_);
    // Closing flushes the driver's writes into the memory buffer, so copy_->bytes() then holds the
    // edited table. A close failure throws before the file is touched.
    finished->dataset_->close();
    try {
        profile::replaceFileAtomically(file_, copy_->bytes(), ops);
    } catch (const profile::FileWriteError& error) {
        // Rethrown so that callers catch only the dBase layer's exception type.
        throw DbaseError(error.what());
    }
}

}  // namespace tractview::dbase
