/*
 * The hot-link tool searches the active layer near a click, flashes the first feature found, and
 * opens a photograph window on the file named by that feature's hot-link field. Each step that
 * cannot continue either tells the user or stops without a message.
 */
#include <filesystem>

#include "platform/sys/FileSystemPath.h"
#include "platform/ui/UiService.h"
#include "viewer/core/Identify.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/Resources.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/frmPhoto.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::core {

namespace {

// Returns empty text when the record set has no field of that name. The value is read from the
// record set's current record.
QString fieldText(const mapcomponent::RecordSet& records, const std::string& name) {
    const auto field = records.Fields(QString::fromStdString(name));
    return field ? field->valueAsString() : QString();
}

}  // namespace

void HotLinkToolClick(frmMain& main, double x, double y) {
    const mapcomponent::RecordSetPtr found = searchNearClick(main, x, y);
    if (!found || found->isEmpty()) {
        ui::messageBox("No match found", kProgramTitle);
        return;
    }
    found->moveFirst();
    main.MapArea()->flashShape(found->shape(), 1);
    // If there is no active layer record, or its hot-link field is empty, the tool ends without a
    // message, after the flash.
    const ThemePtr theme = main.Themes.find(main.ActiveLayerName);
    if (!theme || theme->HotLinkField.empty()) {
        return;
    }
    // The field's value is joined to DataPath by plain concatenation, with no separator added
    // between them.
    const std::string path =
        programState().DataPath + fieldText(*found, theme->HotLinkField).toStdString();
    const std::string file = sys::toFileSystemPath(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        ui::messageBox("Can't find associated photograph file\r\n" + file, kProgramTitle);
        return;
    }
    // Each click makes a new window owned by main. WA_DeleteOnClose frees the window once it is
    // closed.
    auto* photo = new frmPhoto(&main);
    photo->setAttribute(Qt::WA_DeleteOnClose);
    photo->PictureFile = file;
    photo->PictureTitle = fieldText(*found, theme->LabelField);
    photo->Load();
}

}  // namespace tractview::core
